#pragma once

#include "history/THistoryStore.h"
#include "protocol/CtrlSet.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TCompareForm;
class THistoryModel;

// The history window: the snapshots newest first, filtered by vehicle and by date; two of them,
// or one and the controller, in the compare view; a snapshot brought back whole or setting by
// setting, saved as a control-set file, or given a note. What it brings back goes through its
// owner (RestoreSet), which asks and writes as for any write.
class THistoryForm : public QWidget {
    Q_OBJECT
public:
    THistoryForm(THistoryStore& store, QWidget* parent = nullptr);

    // The set the snapshots are compared with and restored onto, with its name: the
    // controller's, or the one on screen without a controller.
    std::function<std::pair<CtrlSet, QString>()> CurrentSet;
    // Brings `set` back; `what` names it for the question and the notices.
    std::function<void(const CtrlSet& set, const QString& what)> RestoreSet;
    // Told of a snapshot saved as a control-set file, so that the history keeps the save.
    std::function<void(const QByteArray& bytes, const QString& path)> Saved;
    // Seams for the file dialog, the note's question and the error box.
    std::function<QString(const QString& proposed)> ChooseSaveFile;
    std::function<std::optional<QString>(const QString& note)> AskNote;
    std::function<void(const QString& message)> ShowError;

    THistoryModel& Model() const { return *FModel; }
    QTableView* View() const { return FView; }
    QComboBox* VehicleFilter() const { return FVehicle; }
    // Shows one vehicle's snapshots, or all of them.
    void ShowVehicle(std::optional<int64_t> vehicleId);
    void SetDates(const QDate& from, const QDate& to);
    // Reads the history again, keeping the filter (after a snapshot was kept).
    void Reload();
    // Every text again in the language chosen now.
    void Retranslate();
    // Selects the rows of the list (tests and the notice's Compare).
    void Select(const std::vector<int>& rows);

    TCompareForm* CompareClick();
    void RestoreClick();
    TCompareForm* RestoreSelectedClick();
    void SaveAsClick();
    void NoteClick();

private:
    void FillVehicles();
    void ApplyFilter();
    void SelectionChanged();
    std::vector<THistoryStore::TSnapshot> Selected() const;
    QString Name(const THistoryStore::TSnapshot& s) const;
    TCompareForm* OpenCompare(const THistoryStore::TSnapshot& a, const CtrlSet& b,
                              const QString& nameB);

    THistoryStore& FStore;
    THistoryModel* FModel;
    QTableView* FView;
    QComboBox* FVehicle;
    QCheckBox* FFromOn;
    QDateEdit* FFrom;
    QCheckBox* FToOn;
    QDateEdit* FTo;
    QLabel* FCount;
    QPushButton* FCompare;
    QPushButton* FRestore;
    QPushButton* FRestoreSelected;
    QPushButton* FSaveAs;
    QPushButton* FNote;
};
