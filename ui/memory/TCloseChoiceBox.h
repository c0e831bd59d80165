#pragma once

#include <QMessageBox>

class QPushButton;

// Asked when the window is closed while it shows changes the controller has not confirmed:
// send them and close, close without them, or stay. With no controller to send them to, only
// the last two are offered.
class TCloseChoiceBox : public QMessageBox {
    Q_OBJECT
public:
    enum class TChoice { Send, Close, Stay };

    TCloseChoiceBox(bool canSend, QWidget* parent);

    // Runs the box; Stay when it was cancelled.
    TChoice Ask();

    QPushButton* SendButton() const { return FSend; } // null when it cannot send
    QPushButton* CloseButton() const { return FClose; }

private:
    QPushButton* FSend = nullptr;
    QPushButton* FClose;
};
