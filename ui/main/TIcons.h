#pragma once

#include <QIcon>

// The program's icons, from the resources: drawn from SVG where Qt SVG is there, else from
// PNG files drawn from the same SVG files at build time at the heights the window uses.
class TIcons {
public:
    // `name` without suffix: "open", "brevon".
    static QIcon Named(const char* name);
};
