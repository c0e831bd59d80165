#pragma once

#include "history/THistoryRecorder.h"
#include "history/THistoryStore.h"
#include "protocol/CtrlSet.h"
#include "ui/history/THistoryForm.h"

#include <QObject>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class TCompareForm;
class TMainForm;

// The history in the main window: "History…", "Undo last write" and "Vehicle…" in the Tools
// menu, the chosen vehicle in a status-bar panel at the right, the store and its recorder, and
// the notice that a controller does not hold the set last seen on the chosen vehicle. A set
// brought back from the history is shown against the controller and written on the user's
// word through the supervision's write path.
class THistoryMenu : public QObject {
    Q_OBJECT
public:
    THistoryMenu(TMainForm& window, QMenu& tools);
    ~THistoryMenu() override;

    // Opens the store at `path` and chooses the stored vehicle; a store that cannot be used is
    // told in a notice, and the run goes on without history.
    void Start(const QString& path, int64_t storedVehicle);

    THistoryStore& Store() { return FStore; }
    THistoryRecorder& Recorder() { return *FRecorder; }
    QLabel* Panel() const { return FPanel; }
    THistoryForm* HistoryForm() const { return FForm; }

    QAction* Historial1;         // "History…"
    QAction* DeshacerEscritura1; // "Undo last write", Ctrl+Z
    QAction* Vehiculo1;          // "Vehicle…"

    THistoryForm* HistoryClick();
    void UndoClick();
    void VehicleClick();
    void ChooseVehicle(std::optional<int64_t> vehicleId);
    // Brings `set` back, named `what` in the question and the notices: with a controller, its
    // differences are shown and written once the user agrees; without one, it becomes unsent
    // edits.
    void RestoreSet(const CtrlSet& set, const QString& what);
    // The panel's text again, in the language now chosen.
    void Retranslate();
    // The compare view of the last "not the set last seen" notice; null when there was none.
    TCompareForm* CompareLastSeen();

    // Seams: the question before a write (its text and the differences), the notice that the
    // controller holds another set than last seen, and the vehicle dialog (the vehicle chosen,
    // or nullopt when nothing changes; a chosen "none" is an optional holding nullopt).
    std::function<bool(const QString& question, const QString& details)> AskRestore;
    std::function<void(const QString& text)> ShowLastSeen;
    std::function<std::optional<std::optional<int64_t>>(std::optional<int64_t> chosen)> AskVehicle;

private:
    void NotLastSeen(const THistoryStore::TSnapshot& lastSeen, int differences);
    // The recorder's vehicle and the panel, the stored choice left as it is.
    void SetVehicle(std::optional<int64_t> vehicleId);
    // The chosen vehicle's title in the panel.
    void ShowPanel();
    void ShowVehicleEdits();
    void Recorded();
    // The set the controller holds as far as Brevon knows, else the one on screen.
    CtrlSet HeldSet() const;
    QString VehicleTitle() const;

    TMainForm& FWindow;
    THistoryStore FStore;
    std::unique_ptr<THistoryRecorder> FRecorder;
    QLabel* FPanel;
    QPointer<THistoryForm> FForm;
    QPointer<QMessageBox> FLastSeenBox;
    std::optional<THistoryStore::TSnapshot> FLastSeen;
};
