#pragma once

#include "check/TConnectionCheck.h"

#include <QTimer>
#include <QWidget>

class QPlainTextEdit;
class QTreeWidget;

// "Connection check…": the check's lines, each marked good, warning or fault with what to do,
// and the link's last events; not modal, and read again every second while it is open.
class TConnectionCheckForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1000;

    TConnectionCheckForm(const TControllerSession& session, QWidget* parent = nullptr);

    // Reads the check again (the timer does it every second).
    void Refresh();
    // Every text again in the language chosen now.
    void Retranslate();
    QTreeWidget* List() const { return FList; }
    QPlainTextEdit* Events() const { return FEvents; }
    const std::vector<TConnectionCheck::TLine>& Lines() const { return FLines; }
    // The check as text, as "Copy as text" puts it on the clipboard.
    QString Text() const;

private:
    TConnectionCheck FCheck;
    std::vector<TConnectionCheck::TLine> FLines;
    QTreeWidget* FList;
    QPlainTextEdit* FEvents;
    QTimer FTimer;
};
