#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
struct TPasswords;

// "PROTECTED MEMORY": the password prompt that Load Memory shows when the controller refuses
// the password it was offered.
class TPassForm : public QDialog {
    Q_OBJECT
public:
    TPassForm(TPasswords& passwords, QWidget* parent = nullptr);

    QLineEdit* InActPass() const { return FInActPass; }
    // OK: EnteredPassword takes the edit's text and PasswordGiven becomes true; a text the
    // controller cannot hold is refused with a message and the prompt stays open.
    void BAceptarClick();

    // Seam for the message box; by default a plain box with an OK button.
    std::function<void(const QString& message)> ShowMessage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPasswords& FPasswords;
    QLineEdit* FInActPass;
};
