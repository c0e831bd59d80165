/*
 * Adds the history entries to the Tools menu and a status-bar panel that shows the chosen
 * vehicle's title, and ties the history store to a recorder that follows the controller session.
 * Start opens the store and restores the stored vehicle. After that, the recorder's signals drive
 * the rest: Recorded reloads the history window, NotLastSeen shows a non-modal notice that can
 * open a comparison, and StoreFailed goes to the window's notice. Every restore, whether from the
 * history window or from Undo, goes through RestoreSet, which puts the set on screen when offline
 * and asks before writing to a connected controller. The dialogs sit behind replaceable function
 * members.
 */
#include "ui/main/THistoryMenu.h"

#include "protocol/TCtrlSetCompare.h"
#include "protocol/TFixedTexts.h"
#include "session/TSupervision.h"
#include "settings/TComponentTranslator.h"
#include "settings/TGettext.h"
#include "settings/TOpcionesAvanzadas.h"
#include "ui/history/THistoryForm.h"
#include "ui/history/TVehicleForm.h"
#include "ui/main/TMainForm.h"
#include "ui/memory/TCompareForm.h"
#include "ui/memory/TMemoryOps.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "settings/Gettext.h"

namespace {

QAction* AddItem(QMenu& menu, const char* name, const char* caption)
{
    QAction* a = menu.addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

QString Translated(const char* text)
{
    // A null text gives an empty string; this function is the translator handed to the comparison
    // text.
    return text ? TGettext::Translate(text) : QString();
}

QString LocalTime(const QDateTime& utc)
{
    // Shown to the minute, unlike the history list, which shows seconds.
    return QLocale().toString(utc.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

THistoryMenu::THistoryMenu(TMainForm& window, QMenu& tools)
    : QObject(&window)
    , FWindow(window)
    , FRecorder(std::make_unique<THistoryRecorder>(FStore, window.Session()))
{
    setObjectName(QStringLiteral("HistoryMenu"));
    tools.addSeparator()->setObjectName(QStringLiteral("N7"));
    Historial1 = AddItem(tools, "Historial1", N_("History\u2026"));
    DeshacerEscritura1 = AddItem(tools, "DeshacerEscritura1", N_("Undo last write"));
    // A text field that has the focus keeps Ctrl+Z for its own undo.
    DeshacerEscritura1->setShortcut(QKeySequence::Undo);
    Vehiculo1 = AddItem(tools, "Vehiculo1", N_("Vehicle\u2026"));
    connect(Historial1, &QAction::triggered, this, &THistoryMenu::HistoryClick);
    connect(DeshacerEscritura1, &QAction::triggered, this, &THistoryMenu::UndoClick);
    connect(Vehiculo1, &QAction::triggered, this, &THistoryMenu::VehicleClick);

    FPanel = new QLabel(window.statusBar());
    FPanel->setObjectName(QStringLiteral("StatusPanel2"));
    FPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TP_Ignore(FPanel); // set by Retranslate
    window.statusBar()->addPermanentWidget(FPanel);

    connect(FRecorder.get(), &THistoryRecorder::NotLastSeen, this, &THistoryMenu::NotLastSeen);
    connect(FRecorder.get(), &THistoryRecorder::Recorded, this, &THistoryMenu::Recorded);
    // Store failures reach the user as a notice of the main window.
    connect(FRecorder.get(), &THistoryRecorder::StoreFailed, &window, &TMainForm::ShowNotice);

    AskRestore = [this](const QString& question, const QString& details) {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(TFixedTexts::AppTitle),
                        question, QMessageBox::Yes | QMessageBox::No, &FWindow);
        box.setDetailedText(details);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    ShowLastSeen = [this](const QString& text) {
        if (!FLastSeenBox) {
            FLastSeenBox = new QMessageBox(QMessageBox::Information,
                                           QString::fromLatin1(TFixedTexts::AppTitle), QString(),
                                           QMessageBox::NoButton, &FWindow);
            FLastSeenBox->setObjectName(QStringLiteral("LastSeenNotice"));
            FLastSeenBox->setWindowModality(Qt::NonModal);
            TP_Ignore(FLastSeenBox);
            QPushButton* compare = FLastSeenBox->addButton(QString(), QMessageBox::ActionRole);
            compare->setObjectName(QStringLiteral("BCompare"));
            // An action button would close the box; the comparison opens beside it instead.
            disconnect(compare, &QPushButton::clicked, nullptr, nullptr);
            connect(compare, &QPushButton::clicked, this, &THistoryMenu::CompareLastSeen);
            // Close only hides the box; the box is made once and reused by later notices.
            FLastSeenBox->addButton(QString(), QMessageBox::RejectRole)
                ->setObjectName(QStringLiteral("BClose"));
        }
        // In the language chosen now, which may have changed since the box was made.
        FLastSeenBox->findChild<QPushButton*>(QStringLiteral("BCompare"))->setText(_("Compare"));
        FLastSeenBox->findChild<QPushButton*>(QStringLiteral("BClose"))->setText(_("Close"));
        // A second mismatch replaces the text of the box already shown instead of opening another.
        FLastSeenBox->setText(text);
        FLastSeenBox->show();
        FLastSeenBox->raise();
    };
    // Returns nullopt when the dialog is cancelled and otherwise the choice, which is itself
    // nullopt for "No vehicle"; the two levels keep cancelling apart from choosing none.
    AskVehicle = [this](std::optional<int64_t> chosen) -> std::optional<std::optional<int64_t>> {
        TVehicleForm form(FStore, chosen, &FWindow);
        if (form.exec() != QDialog::Accepted)
            return std::nullopt;
        return form.Chosen();
    };
    ShowPanel();
}

THistoryMenu::~THistoryMenu()
{
    // The recorder goes before the store it writes to.
    FRecorder.reset();
}

void THistoryMenu::Start(const QString& path, int64_t storedVehicle)
{
    FStore.Open(path);
    FStore.DeferCheckpoints();
    // Once a minute, between snapshots rather than inside one.
    auto* checkpoints = new QTimer(this);
    checkpoints->setObjectName(QStringLiteral("HistoryCheckpoints"));
    connect(checkpoints, &QTimer::timeout, this, [this] { FStore.Checkpoint(); });
    checkpoints->start(60 * 1000);
    // Told once the window is up, not while it is being made.
    if (!FStore.Notice().isEmpty())
        QTimer::singleShot(0, this, [this] { FWindow.ShowNotice(FStore.Notice()); });
    // The stored choice stays as it is: a run whose history is off, or another history file,
    // does not forget it.
    SetVehicle(storedVehicle > 0 && FStore.Vehicle(storedVehicle)
                   ? std::optional<int64_t>(storedVehicle)
                   : std::nullopt);
}

QString THistoryMenu::VehicleTitle() const
{
    // Empty when no vehicle is chosen or its record is gone; each caller supplies its own text for
    // that case.
    if (const std::optional<int64_t> id = FRecorder->VehicleId())
        if (const auto v = FStore.Vehicle(*id))
            return v->Title();
    return QString();
}

void THistoryMenu::ShowPanel()
{
    const QString title = VehicleTitle();
    FPanel->setText(title.isEmpty() ? _("No vehicle") : title);
}

void THistoryMenu::Retranslate()
{
    ShowPanel();
    if (FForm)
        FForm->Retranslate();
}

void THistoryMenu::ChooseVehicle(std::optional<int64_t> vehicleId)
{
    // The options store 0 for no vehicle, and Start reads 0 back as none.
    FWindow.Options().SetVehicleId(vehicleId.value_or(0));
    SetVehicle(vehicleId);
}

void THistoryMenu::SetVehicle(std::optional<int64_t> vehicleId)
{
    // The recorder is updated first because ShowPanel reads the id back from it through
    // VehicleTitle.
    FRecorder->SetVehicle(vehicleId);
    ShowPanel();
    if (FForm)
        FForm->ShowVehicle(vehicleId);
}

void THistoryMenu::VehicleClick()
{
    // Only an accepted dialog changes the choice.
    if (const auto chosen = AskVehicle(FRecorder->VehicleId()))
        ChooseVehicle(*chosen);
    else
        ShowVehicleEdits();
}

void THistoryMenu::ShowVehicleEdits()
{
    // The dialog may have changed records without changing the choice: their titles again.
    ShowPanel();
    if (FForm)
        FForm->Reload();
}

THistoryForm* THistoryMenu::HistoryClick()
{
    // With the history off, no window opens; the store's notice says why, and the null return
    // tells the caller.
    if (FStore.State() == THistoryStore::TState::Off) {
        FWindow.ShowNotice(FStore.Notice());
        return nullptr;
    }
    // The same pattern as the connection check: the form is deleted on close and made again the
    // next time.
    if (!FForm) {
        FForm = new THistoryForm(FStore, &FWindow);
        FForm->setAttribute(Qt::WA_DeleteOnClose);
        // Supplies the set to compare against, labelled "Controller" while receiving and "On
        // screen" otherwise, the same sources HeldSet uses.
        FForm->CurrentSet = [this] {
            return std::pair(HeldSet(), FWindow.Session().Receiving() ? _("Controller")
                                                                      : _("On screen"));
        };
        FForm->RestoreSet = [this](const CtrlSet& set, const QString& what) { RestoreSet(set, what); };
        FForm->Saved = [this](const QByteArray& bytes, const QString& path) {
            // Files saved from the history window are recorded as well.
            FRecorder->KeepFileSaved(bytes, path);
        };
        FForm->ShowVehicle(FRecorder->VehicleId());
    }
    FForm->show();
    FForm->raise();
    FForm->activateWindow();
    return FForm;
}

CtrlSet THistoryMenu::HeldSet() const
{
    const TControllerSession& session = FWindow.Session();
    // KnownSet is used only while receiving; offline, or with no known set, the working set on
    // screen stands for what is held.
    if (const std::optional<CtrlSet> known = session.KnownSet(); known && session.Receiving())
        return *known;
    return session.ControlSet().Working();
}

void THistoryMenu::UndoClick()
{
    const std::optional<QByteArray> before = FRecorder->BeforeLastWrite();
    // Without a write acknowledged in this run, there is nothing to undo.
    if (!before) {
        FWindow.ShowNotice(_("No write was acknowledged by the controller in this run: there is "
                             "nothing to undo."));
        return;
    }
    // The bytes held before the last write are turned back into a set and restored like any other
    // set, with the same checks and question.
    RestoreSet(THistoryStore::SetOf(*before), _("the control set held before the last write"));
}

void THistoryMenu::RestoreSet(const CtrlSet& set, const QString& what)
{
    // While a log is being replayed, nothing is written, not even to the screen.
    if (FWindow.EditsLocked()) {
        FWindow.ShowNotice(_("A log is being replayed: nothing can be written until it stops."));
        return;
    }
    TSupervision& supervision = FWindow.Supervision();
    if (!FWindow.Session().Receiving()) {
        // Offline, the whole set becomes unsent edits without a question, since nothing reaches a
        // controller until one connects.
        supervision.WriteWholeSet(set);
        FWindow.MemoryOps().ShowUnsentMarker();
        FWindow.ShowNotice(_("No controller is connected: %1 is on screen as unsent edits "
                             "(marked * in the title), to be sent when one is.")
                               .arg(what));
        return;
    }
    // While receiving with a known set, HeldSet is the controller's own set, so the differences
    // counted are against the controller.
    const TCtrlSetCompare compare(HeldSet(), set);
    if (compare.Differences() == 0) {
        FWindow.ShowNotice(_("The controller already holds %1.").arg(what));
        return;
    }
    const QString question = _("Write %1 to the controller? %2 settings differ from what it "
                               "holds.")
                                 .arg(what)
                                 .arg(compare.Differences());
    // The box defaults to No; its details list the differences, with the controller as one side.
    if (!AskRestore(question, compare.Text(_("Controller"), what, true, Translated)))
        return;
    std::vector<const TCtrlSetItem*> differing;
    // The write fills differing with the items read back that differ; its size goes into the
    // Failed notice.
    switch (supervision.WriteWholeSet(set, &differing)) {
    case TControllerSession::TResult::Ok:
        break;
    case TControllerSession::TResult::Refused:
        FWindow.ShowNotice(_("The controller refused the change. It is kept on screen as an "
                             "unsent edit (marked * in the title)."));
        break;
    case TControllerSession::TResult::Failed:
        FWindow.ShowNotice(_("The controller acknowledged %1, but %2 settings read back differ "
                             "from it.")
                               .arg(what)
                               .arg(differing.size()));
        break;
    case TControllerSession::TResult::NoAnswer:
        // The supervision sends it again, a bounded number of times, and tells if it gives up.
        break;
    }
    // The marker is refreshed after every outcome, including Ok, so the title's * follows whatever
    // the write left unsent.
    FWindow.MemoryOps().ShowUnsentMarker();
}

void THistoryMenu::NotLastSeen(const THistoryStore::TSnapshot& lastSeen, int differences)
{
    // Kept so that the Compare button can open the comparison while the notice is showing.
    FLastSeen = lastSeen;
    ShowLastSeen(_("The controller of %1 does not hold the control set last seen on %2: %3 "
                   "settings differ.")
                     .arg(VehicleTitle(), LocalTime(lastSeen.lastUtc))
                     .arg(differences));
}

TCompareForm* THistoryMenu::CompareLastSeen()
{
    // Null until a mismatch has been reported.
    if (!FLastSeen)
        return nullptr;
    // The window owns the form, and no pointer to it is kept here, so each Compare opens another
    // form.
    auto* form = new TCompareForm(THistoryStore::SetOf(FLastSeen->bytes),
                                  _("Last seen %1").arg(LocalTime(FLastSeen->lastUtc)),
                                  HeldSet(), _("Controller"), &FWindow);
    form->show();
    return form;
}

void THistoryMenu::Recorded()
{
    // The history window, if open, reloads after each recorded snapshot so that it shows the new
    // row.
    if (FForm)
        FForm->Reload();
}
