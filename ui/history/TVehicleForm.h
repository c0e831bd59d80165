#pragma once

#include "history/THistoryStore.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Vehicle…": the vehicles of the history, one to pick, a new one to make, or one to edit. The
// vehicle chosen with "Use this vehicle" is the result; "No vehicle" chooses none.
class TVehicleForm : public QDialog {
    Q_OBJECT
public:
    TVehicleForm(THistoryStore& store, std::optional<int64_t> chosen, QWidget* parent = nullptr);

    // What the user chose once the dialog was accepted: a vehicle, or none.
    std::optional<int64_t> Chosen() const { return FChosen; }

    QListWidget* List() const { return FList; }
    // The field of each column of the record, for tests and the tab order.
    QLineEdit* Plate() const { return FPlate; }
    QLineEdit* Field(int index) const;
    QSpinBox* Year() const { return FYear; }

    // Seam for the box that tells why a record cannot be kept.
    std::function<void(const QString& problem)> ShowProblem;

    void NewClick();
    // Keeps the record on screen; false after telling why not.
    bool SaveClick();
    void UseClick();
    void NoneClick();

private:
    void Fill(int64_t select);
    void ShowRecord();
    THistoryStore::TVehicle Record() const;

    THistoryStore& FStore;
    std::optional<int64_t> FChosen;
    int64_t FEditing = 0; // the record in the fields; 0: a new one
    QListWidget* FList;
    QLineEdit* FPlate;
    QLineEdit* FVin;
    QLineEdit* FMake;
    QLineEdit* FModel;
    QSpinBox* FYear;
    QLineEdit* FEngine;
    QLineEdit* FKitSerial;
    QLineEdit* FControllerSerial;
    QLineEdit* FCustomer;
    QLineEdit* FPhone;
    QPlainTextEdit* FNotes;
    QPushButton* FUse;
};
