#include "files/TUserFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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

bool TUserFile::Replace(const QString& path, const TWriter& write, QString& error)
{
    error = Refusal(path);
    if (!error.isEmpty())
        return false;
    // Unbuffered, so that a write that fails (a full disk, a file size limit) fails at once and
    // shows in the file's error, which makes the commit fail: a buffered one would be flushed
    // by the commit, which takes a short flush for success and puts the truncated file in
    // place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    errno = 0;
    QString why;
    const bool written = write(file, why);
    const int cause = errno;
    if (!written || file.error() != QFileDevice::NoError) {
        if (file.error() != QFileDevice::NoError)
            error = file.errorString();
        else if (cause != 0)
            error = QString::fromLocal8Bit(std::strerror(cause));
        else
            error = why.isEmpty() ? file.errorString() : why;
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
