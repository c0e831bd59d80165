/*
 * A modal dialog that asks where the support bundle's .zip goes and whether the datalog goes in
 * with it. Captions given with N_ are translated by TranslateComponent once every widget exists.
 * Texts that depend on the arguments, and the standard buttons, are set after that with _(). Path
 * tidies what was typed, and Save closes the dialog only when Path is not empty.
 */
#include "ui/help/TBundleDialog.h"

#include "settings/TComponentTranslator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/Gettext.h"

TBundleDialog::TBundleDialog(const QString& proposedPath, const QString& datalog, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BundleDialog"));
    setWindowTitle(QStringLiteral(N_("Save support bundle")));
    auto* root = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(N_(
        "One .zip file with what your supplier needs to see what happened: the versions, the "
        "connection check, the stored options, the log, the control sets and the unsent edits, "
        "and the newest snapshots of the history. No password goes into it.")), this);
    intro->setWordWrap(true);
    root->addWidget(intro);
    auto* row = new QHBoxLayout;
    FPath = new QLineEdit(QDir::toNativeSeparators(proposedPath), this);
    FPath->setObjectName(QStringLiteral("EPath"));
    FPath->setMinimumWidth(380);
    // The path is the user's own text, so it is kept out of the component translation.
    TP_Ignore(FPath);
    auto* browse = new QPushButton(QStringLiteral(N_("Browse\u2026")), this);
    browse->setObjectName(QStringLiteral("BBrowse"));
    row->addWidget(FPath, 1);
    row->addWidget(browse);
    root->addLayout(row);
    FDatalog = new QCheckBox(this);
    FDatalog->setObjectName(QStringLiteral("CDatalog"));
    // Off by default: a datalog can be large, and it is the user's drive.
    FDatalog->setChecked(false);
    // With no datalog the box cannot be ticked, and IncludeDatalog also requires it enabled, so a
    // disabled box never counts.
    FDatalog->setEnabled(!datalog.isEmpty());
    TP_Ignore(FDatalog);
    root->addWidget(FDatalog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    // Save with an empty path leaves the dialog open rather than accepting it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!Path().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The default chooser; tests put their own ChooseFile here. A cancelled file dialog returns an
    // empty name, and the field then keeps its text.
    ChooseFile = [this](const QString& current) {
        return QFileDialog::getSaveFileName(this, _("Save support bundle"), current,
                                            _("Zip files (*.zip)"));
    };
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFile(Path());
        if (!chosen.isEmpty())
            FPath->setText(QDir::toNativeSeparators(chosen));
    });
    // This runs before the texts below are set, so the translator does not handle the button
    // captions or the checkbox text that names the datalog file.
    TranslateComponent(this);
    buttons->button(QDialogButtonBox::Save)->setText(_("Save"));
    buttons->button(QDialogButtonBox::Cancel)->setText(_("Cancel"));
    FDatalog->setText(datalog.isEmpty()
                          ? _("Add the datalog (none was recorded in this run)")
                          : _("Add the datalog %1").arg(QFileInfo(datalog).fileName()));
}

QString TBundleDialog::Path() const
{
    // A typed " C:\Temp\bundle " becomes "C:/Temp/bundle.zip". A name that already has a suffix,
    // such as "bundle.tar", is kept as typed.
    QString path = QDir::fromNativeSeparators(FPath->text().trimmed());
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".zip");
    return path;
}

bool TBundleDialog::IncludeDatalog() const
{
    return FDatalog->isEnabled() && FDatalog->isChecked();
}
