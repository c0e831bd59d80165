/*
 * The password prompt: a fixed-size modal dialog with one masked edit, prefilled from the stored
 * entered password. OK converts the text with TPasswordField::ToSingleBytes, and only a successful
 * conversion stores the bytes in the shared TPasswords and sets PasswordGiven. A caller can
 * therefore read PasswordGiven after the dialog closes to learn whether a password was given;
 * Cancel only rejects, so it stays false.
 */
#include "ui/memory/TPassForm.h"

#include "session/TPasswordField.h"
#include "session/TPasswords.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "settings/Gettext.h"

TPassForm::TPassForm(TPasswords& passwords, QWidget* parent)
    : QDialog(parent)
    , FPasswords(passwords)
{
    setObjectName(QStringLiteral("PassForm"));
    setWindowTitle(QStringLiteral(N_("PROTECTED MEMORY")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    FPasswords.PasswordGiven = false;
    ShowMessage = [this](const QString& message) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), message, QMessageBox::Ok, this);
        box.exec();
    };

    auto* label = new QLabel(QStringLiteral(N_("Password")), this);
    label->setObjectName(QStringLiteral("Label1"));
    FInActPass = new QLineEdit(this);
    FInActPass->setObjectName(QStringLiteral("InActPass"));
    // The length cap limits the characters typed, but ToSingleBytes can still refuse a text within
    // it.
    FInActPass->setMaxLength(TPasswordField::kMaxChars);
    FInActPass->setEchoMode(QLineEdit::Password);
    QFont f = FInActPass->font();
    f.setBold(true);
    f.setPixelSize(16);
    FInActPass->setFont(f);
    FInActPass->setText(TPasswordField::FromSingleBytes(FPasswords.EnteredPassword));

    auto* ok = new QPushButton(QStringLiteral(N_("Ok")), this);
    ok->setObjectName(QStringLiteral("BAceptar"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral(N_("Cancel")), this);
    cancel->setObjectName(QStringLiteral("BCancel"));
    connect(ok, &QPushButton::clicked, this, &TPassForm::BAceptarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FInActPass, 0, 1, 1, 2);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    setFixedSize(280, 100);
}

void TPassForm::showEvent(QShowEvent* event)
{
    // Reset on every showing, so a true value left by an earlier OK does not count for this
    // prompt.
    FPasswords.PasswordGiven = false;
    QDialog::showEvent(event);
    FInActPass->setFocus();
}

void TPassForm::BAceptarClick()
{
    QString problem;
    const std::optional<QByteArray> password =
        TPasswordField::ToSingleBytes(FInActPass->text(), problem);
    if (!password) {
        // Other bytes than were typed would be another password: say why, and stay open for
        // the user to type it again.
        ShowMessage(problem);
        return;
    }
    // PasswordGiven is set only after the bytes are stored, so a true value always has a password
    // behind it.
    FPasswords.EnteredPassword = *password;
    FPasswords.PasswordGiven = true;
    accept();
}
