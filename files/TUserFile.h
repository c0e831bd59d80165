#pragma once

#include <QString>

// What the program asks of a file the user names before it opens it. Only regular files are
// read or written: opening a FIFO waits until another program opens its other end (the window
// would freeze for good), and a device, a socket or a folder holds no control set or log.
class TUserFile {
public:
    // Empty when `path` names a regular file, or nothing at all (opening it then says why);
    // otherwise why it is refused, in the current language.
    static QString Refusal(const QString& path);
};
