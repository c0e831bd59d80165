/*
 * Builds the Help menu on the main window's menu bar and carries out its three items. The
 * connection check window is made once and reused while it stays open. The support bundle asks for
 * a path through AskBundle, gathers the session, FBundleCheck, the history store, the chosen
 * vehicle, the options and optionally the datalog, writes the bundle and reports through
 * TellBundle. Both seams default to dialogs and message boxes. FBundleCheck is fed by Sample, so
 * the bundle's check carries data gathered during the run.
 */
#include "ui/main/THelpMenu.h"

#include "protocol/TFixedTexts.h"
#include "support/TBundleCollector.h"
#include "ui/datalog/TDatalogRecorder.h"
#include "ui/help/TAboutBox.h"
#include "ui/help/TBundleDialog.h"
#include "ui/main/THistoryMenu.h"
#include "ui/main/TMainForm.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "settings/Gettext.h"

namespace {

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

THelpMenu::THelpMenu(TMainForm& window)
    : QObject(&window), FWindow(window), FBundleCheck(window.Session())
{

    setObjectName(QStringLiteral("HelpMenu"));
    Ayuda1 = window.menuBar()->addMenu(QStringLiteral(N_("&Help")));
    Ayuda1->setObjectName(QStringLiteral("Ayuda1"));
    // The menu's own action gets the same object name as the menu, so the entry can also be found
    // by name on the menu bar.
    Ayuda1->menuAction()->setObjectName(QStringLiteral("Ayuda1"));
    ComprobarConexion1 = AddItem(Ayuda1, "ComprobarConexion1", N_("Connection check\u2026"));
    GuardarPaquete1 = AddItem(Ayuda1, "GuardarPaquete1", N_("Save support bundle\u2026"));
    Ayuda1->addSeparator()->setObjectName(QStringLiteral("N8"));
    AcercaDe1 = AddItem(Ayuda1, "AcercaDe1", N_("About Brevon"));
    connect(ComprobarConexion1, &QAction::triggered, this, &THelpMenu::ConnectionCheckClick);
    connect(GuardarPaquete1, &QAction::triggered, this, &THelpMenu::SaveBundleClick);
    connect(AcercaDe1, &QAction::triggered, this, &THelpMenu::AboutClick);

    // By default a TBundleDialog asks the question; a cancelled dialog gives nullopt.
    AskBundle = [this](const QString& proposed, const QString& datalog) -> std::optional<TBundleChoice> {
        TBundleDialog dialog(proposed, datalog, &FWindow);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return TBundleChoice { dialog.Path(), dialog.IncludeDatalog() };
    };
    TellBundle = [this](bool saved, const QString& message) {
        if (saved)
            QMessageBox::information(&FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
        else
            QMessageBox::critical(&FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
}

void THelpMenu::SaveBundleClick()
{
    // The datalog being recorded, else the last one recorded in this run.
    QString datalog;
    // Only a recorder that is a child of the window is found; without one, the datalog path stays
    // empty and the dialog is told so by the empty string.
    if (const auto* recorder = FWindow.findChild<TDatalogRecorder*>())
        datalog = recorder->Writer().Path();
    // The proposed name carries the local time to the minute, so two bundles saved in the same
    // minute get the same proposal.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("brevon-support-%1.zip")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    const std::optional<TBundleChoice> choice = AskBundle(proposed, datalog);
    // On cancel, nothing is collected, written or reported.
    if (!choice)
        return;
    TBundleCollector::TSources sources;
    sources.session = &FWindow.Session();
    sources.check = &FBundleCheck;
    sources.history = &FWindow.History().Store();
    sources.vehicleId = FWindow.History().Recorder().VehicleId();
    sources.options = &FWindow.Options();
    // With the datalog left out, an empty path keeps it from being collected.
    sources.datalogPath = choice->includeDatalog ? datalog : QString();
    QString error;
    // Write fills error when it fails, and that text is what the user is shown.
    if (TSupportBundle::Write(choice->path, TBundleCollector::Collect(sources), error))
        TellBundle(true, _("The support bundle was saved as %1.")
                             .arg(QDir::toNativeSeparators(choice->path)));
    else
        TellBundle(false, _("The support bundle was not saved: %1").arg(error));
}

TConnectionCheckForm* THelpMenu::ConnectionCheckClick()
{
    // The QPointer becomes null when the form, deleted on close, goes away, so a closed check is
    // made afresh next time and an open one is brought to the front.
    if (!FCheck) {
        FCheck = new TConnectionCheckForm(FWindow.Session(), &FWindow);
        FCheck->setAttribute(Qt::WA_DeleteOnClose);
    }
    FCheck->show();
    FCheck->raise();
    FCheck->activateWindow();
    return FCheck;
}

void THelpMenu::Sample()
{
    FBundleCheck.Sample();
}

void THelpMenu::AboutClick()
{
    TAboutBox::Show(&FWindow, FWindow.Languages().LangNames);
}

void THelpMenu::Retranslate()
{
    // Only an open check window is retranslated here.
    if (FCheck)
        FCheck->Retranslate();
}
