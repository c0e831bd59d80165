#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;

// "Save support bundle…": where the .zip goes, and whether the datalog being recorded (or the
// last one recorded) goes into it, off unless asked.
class TBundleDialog : public QDialog {
    Q_OBJECT
public:
    // `datalog`: the datalog that can go in, empty when there is none.
    TBundleDialog(const QString& proposedPath, const QString& datalog, QWidget* parent = nullptr);

    QString Path() const;
    bool IncludeDatalog() const;
    QLineEdit* PathEdit() const { return FPath; }
    QCheckBox* DatalogBox() const { return FDatalog; }

    // The save dialog, a seam for tests.
    std::function<QString(const QString& current)> ChooseFile;

private:
    QLineEdit* FPath;
    QCheckBox* FDatalog;
};
