/*
 * Carries out the main window's memory and file commands on a TControllerSession: read, write,
 * restore, load, protect, open, save and save as. Each interaction with the user goes through a
 * replaceable callback (file choosers, error and notice boxes, save choice, unsent-edit question),
 * and the constructor sets these to Qt dialogs. SetDialogs hands in the load, password and
 * protection dialogs, any of which may be null. Session signals refresh the registered control
 * refreshers and the window caption, which names the current file and marks unsent edits.
 */
#include "ui/memory/TMemoryOps.h"

#include "protocol/TFixedTexts.h"
#include "ui/dialogs/TControlRefresher.h"
#include "ui/dialogs/TMainDisplays.h"
#include "ui/memory/TFLoadProg.h"
#include "ui/memory/TMemProtForm.h"
#include "ui/memory/TPassForm.h"
#include "session/TPasswords.h"
#include "ui/memory/TSaveChoiceBox.h"
#include "ui/memory/TUnsentEditsBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QWidget>

#include "settings/Gettext.h"

namespace {

// Open mode accepts only existing files, save mode any name; both use the *.mem filter and default
// suffix. Returns an empty string when the dialog is cancelled or nothing is chosen.
QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& current)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(_("Memory files (*.mem)"));
    dialog.setDefaultSuffix(QStringLiteral("mem"));
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Example: "car" becomes "car.mem", while "car.bin" and "car.mem" stay as they are.
QString WithDefaultSuffix(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".mem") : path;
}

} // namespace

TMemoryOps::TMemoryOps(TControllerSession& session, TMainDisplays& displays, QWidget* window)
    : QObject(window)
    , FSession(session)
    , FControlSet(session.ControlSet())
    , FDisplays(displays)
    , FPasswords(session.Passwords())
    , FWindow(window)
{
    // A refreshed control set updates every refresher; a change of current file updates the
    // caption.
    connect(&FSession, &TControllerSession::ControlSetRefreshed, this,
            &TMemoryOps::RefreshControls);
    connect(&FSession, &TControllerSession::CurrentFileChanged, this, &TMemoryOps::ShowCaption);
    ChooseOpenFile = [this](const QString& current) {
        return RunFileDialog(FWindow, QFileDialog::AcceptOpen, current);
    };
    ChooseSaveFile = [this](const QString& current) {
        return RunFileDialog(FWindow, QFileDialog::AcceptSave, current);
    };
    ShowFileError = [this](const QString& message) {
        QMessageBox::critical(FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
    ShowNotice = [this](const QString& message) {
        QMessageBox::warning(FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
    ShowLoadRefused = [this](const QString& message) {
        QMessageBox::warning(FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
    // Installed on the session itself: answering yes sends the edits again, any other answer
    // discards them.
    FSession.AskUnsentEdits = [this](const std::vector<TUnsentEdit>& edits) {
        TUnsentEditsBox box(edits, FWindow);
        return box.Ask() ? TUnsentChoice::SendAgain : TUnsentChoice::Discard;
    };
    AskSaveChoice = [this]() {
        TSaveChoiceBox box(FWindow);
        return box.Ask();
    };
}

void TMemoryOps::SetRefreshers(std::vector<TControlRefresher*> refreshers)
{
    FRefreshers = std::move(refreshers);
}

void TMemoryOps::SetDialogs(TFLoadProg* loadProg, TPassForm* passForm, TMemProtForm* memProtForm)
{
    FLoadProg = loadProg;
    FPassForm = passForm;
    FMemProtForm = memProtForm;
}

// ---------------------------------------------------------------------------------------------
// Read, write, restore

bool TMemoryOps::BMemLoadClick()
{
    // Only an Ok read counts; any other result returns false without touching the caption.
    if (FSession.ReadSet() != TControllerSession::TResult::Ok)
        return false;
    ShowUnsentMarker();
    return true;
}

void TMemoryOps::RefreshControls()
{
    // Edits stay switched off while the refreshers write their values and are switched on
    // afterwards; null entries are skipped.
    FDisplays.SetEditsEnabled(false);
    for (TControlRefresher* r : FRefreshers)
        if (r)
            r->RefreshControls();
    FDisplays.SetEditsEnabled(true);
}

int TMemoryOps::WriteCtrlSet()
{
    // Sends the device form of the control set and returns the session's result unchanged.
    return FSession.SendSet(FControlSet.Device());
}

void TMemoryOps::BMemRestoreClick()
{
    // Ok updates the caption and Refused means nothing changed. NoAnswer and Failed fall through
    // to the notice that the outcome is unknown.
    switch (FSession.Restore()) {
    case TControllerSession::TResult::Ok:
        ShowUnsentMarker();
        return;
    case TControllerSession::TResult::Refused:
        ShowNotice(_("The controller refused to restore its previous control set. Nothing was "
                     "changed."));
        return;
    case TControllerSession::TResult::NoAnswer:
    case TControllerSession::TResult::Failed:
        break;
    }
    ShowNotice(_("The controller did not answer the request to restore its previous control "
                 "set. Whether it restored it is not known: the values on screen are the ones "
                 "last read."));
}

void TMemoryOps::BMemChargeClick()
{
    // A second click while the sequence waits for an answer or a password starts nothing.
    if (FCharging)
        return;
    FCharging = true;
    // Clears the flag on every return, including after a cancelled load dialog.
    const auto done = qScopeGuard([this] { FCharging = false; });
    if (FLoadProg) {
        // The progress dialog makes the first attempt when shown; a cancel there ends the whole
        // sequence.
        FLoadProg->exec();
        if (FLoadProg->Cancelled())
            return;
    }
    TLoadMemory::TOutcome outcome = TLoadMemory::TOutcome::Loaded;
    FSession.LoadMemory(
        [this]() -> std::optional<QByteArray> {
            FPasswords.PasswordGiven = false;
            if (FPassForm)
                FPassForm->exec();
            if (!FPasswords.PasswordGiven)
                return std::nullopt;
            return FPasswords.EnteredPassword;
        },
        &outcome);
    // Only the KeptRefusing outcome gets a message here.
    if (outcome == TLoadMemory::TOutcome::KeptRefusing)
        ShowLoadRefused(_("The controller refused to load its memory."));
}

void TMemoryOps::ProtegerMemClick()
{
    if (FMemProtForm)
        FMemProtForm->exec();
}

// ---------------------------------------------------------------------------------------------
// Files

void TMemoryOps::BMemOpenClick()
{
    // The chooser starts at the last used file; an empty path means the user cancelled.
    const QString path = ChooseOpenFile(FSession.LastFile());
    if (path.isEmpty())
        return;
    QString error;
    switch (FSession.OpenFile(path, error)) {
    // kCtrlSetSize is the exact number of bytes a control-set file must hold.
    case TControllerSession::TFileResult::WrongSize:
        ShowFileError(_("%1 is not a control-set file: it does not hold exactly %2 bytes.")
                          .arg(path)
                          .arg(kCtrlSetSize));
        return;
    case TControllerSession::TFileResult::Unreadable:
        ShowFileError(_("Cannot open file %1:\n%2").arg(path, error));
        return;
    case TControllerSession::TFileResult::NotAccepted:
        // The caption is refreshed before the error box, and the file does not become the current
        // one.
        ShowUnsentMarker();
        ShowFileError(_("The controller did not accept the control set "
                                                "of file %1. It was not made the current file.")
                          .arg(path));
        return;
    case TControllerSession::TFileResult::Opened:
        ShowCaption();
        return;
    }
}

void TMemoryOps::BMemSaveClick()
{
    // With no current file, Save behaves like Save As.
    if (FSession.CurrentFile().isEmpty()) {
        Guardarcomo1Click();
        return;
    }
    // Cancelling the save choice writes nothing.
    if (const std::optional<TSaveChoice> choice = SaveChoice())
        SaveTo(FSession.CurrentFile(), *choice);
}

void TMemoryOps::Guardarcomo1Click()
{
    const QString chosen = ChooseSaveFile(FSession.CurrentFile());
    if (chosen.isEmpty())
        return;
    const std::optional<TSaveChoice> choice = SaveChoice();
    if (!choice)
        return;
    SaveTo(WithDefaultSuffix(chosen), *choice);
    // A failed save as leaves the chosen file the current one, so that Save tries it again:
    // the caption names it either way.
    ShowCaption();
}

std::optional<TSaveChoice> TMemoryOps::SaveChoice()
{
    // When no choice is needed, or no chooser is set, the values on screen are saved.
    if (!FControlSet.SaveNeedsChoice() || !AskSaveChoice)
        return TSaveChoice::OnScreen;
    return AskSaveChoice();
}

bool TMemoryOps::SaveTo(const QString& path, TSaveChoice choice)
{
    QString error;
    // On failure, the session's error text appears below the path in the error box, and the method
    // returns false.
    if (FSession.SaveFile(path, choice, error))
        return true;
    ShowFileError(_("Cannot write file %1:\n%2").arg(path, error));
    return false;
}

void TMemoryOps::ShowUnsentMarker()
{
    ShowCaption();
}

void TMemoryOps::ShowCaption()
{
    // Without a window there is no title to set.
    if (!FWindow)
        return;
    // The file a save writes, else the program's version; the marker of unsent edits after it.
    const QString file = FSession.CurrentFile();
    // Example: with no file the caption is the title, a space and the version; with /x/car.mem it
    // is the title followed by " [car.mem]".
    QString caption = QString::fromLatin1(TFixedTexts::AppTitle)
        + (file.isEmpty() ? QLatin1Char(' ') + QString::fromLatin1(TFixedTexts::AppVersion)
                          : QStringLiteral(" [") + QFileInfo(file).fileName()
                    + QLatin1Char(']'));
    if (FControlSet.HasUnsentEdits())
        caption += QString::fromLatin1(TFixedTexts::UnsentMarker);
    // The title is set only when it actually changes.
    if (caption != FWindow->windowTitle())
        FWindow->setWindowTitle(caption);
}
