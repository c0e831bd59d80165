#pragma once

#include <QJsonObject>

class QTextStream;
struct CtrlSet;

// How brevonctl prints a control set, item by item: the same for the controller's set that
// `read` prints and a kept snapshot that `history show` prints.
class TCtlSetOutput {
public:
    // One line an item: caption, value in its unit, raw value, separated by tabs.
    static void Text(QTextStream& out, const CtrlSet& set);
    // The 48 bytes in hex under "bytes" and each item's name, caption, value, unit and raw
    // value under "items".
    static QJsonObject Json(const CtrlSet& set);
};
