#pragma once

#include <QString>

#include <functional>

class QIODevice;

// The files the user names: what is checked before one is opened, and how one is written.
// Only regular files are read or written: opening a FIFO waits until another program opens its
// other end (the window would freeze for good), and a device, a socket or a folder holds no
// control set or log. A file is written beside itself and takes the old one's place only once
// complete, so a failure (a full disk, a folder that is not there) never costs the old file.
class TUserFile {
public:
    // Empty when `path` names a regular file, or nothing at all (opening it then says why);
    // otherwise why it is refused, in the current language.
    static QString Refusal(const QString& path);

    // What writes a file's content: false when it could not, with why in `error` when the
    // writer knows better than the file itself (left empty otherwise).
    using TWriter = std::function<bool(QIODevice& file, QString& error)>;
    // Writes `path` with `write` through a temporary file beside it that replaces it once
    // complete. False with `error` saying why: the file's own error, else the system's, else
    // the writer's.
    static bool Replace(const QString& path, const TWriter& write, QString& error);
};
