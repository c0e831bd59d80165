#include "files/TUserFile.h"

#include <QFileInfo>

#include "settings/Gettext.h"

QString TUserFile::Refusal(const QString& path)
{
    // QFileInfo follows a symbolic link: a link to a regular file is one.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    if (info.isDir())
        return _("It is a folder, not a file.");
    return _("It is not a regular file (a pipe, a device or a socket), so it is not opened.");
}
