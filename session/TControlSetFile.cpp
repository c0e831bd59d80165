/*
 * Loads and stores a control set as a file of exactly kCtrlSetSize raw bytes. Read asks
 * TUserFile::Refusal whether the path may be used, then checks the size before reading and again
 * after it. Write hands TUserFile::Replace a callback that writes the set's bytes and reports
 * whether every one of them went out.
 */
#include "session/TControlSetFile.h"

#include "files/TUserFile.h"

#include <QFile>

TControlSetFile::TStatus TControlSetFile::Read(const QString& path, CtrlSet& out, QString& error)
{
    error = TUserFile::Refusal(path);
    if (!error.isEmpty())
        return TStatus::Error;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return TStatus::Error;
    }
    // A wrong size sets no error text: error is still empty from Refusal, so callers tell this
    // case apart by the status alone.
    if (file.size() != kCtrlSetSize)
        return TStatus::WrongSize;
    uint8_t bytes[kCtrlSetSize];
    const qint64 n = file.read(reinterpret_cast<char*>(bytes), kCtrlSetSize);
    if (n < 0) {
        error = file.errorString();
        return TStatus::Error;
    }
    // The file changed size between the look and the read.
    if (n != kCtrlSetSize || !file.atEnd())
        return TStatus::WrongSize;
    out = CtrlSet::FromBytes(bytes);
    return TStatus::Ok;
}

bool TControlSetFile::Write(const QString& path, const CtrlSet& set, QString& error)
{
    return TUserFile::Replace(
        path,
        [&set](QIODevice& file, QString&) {
            const CtrlSet::TBytes bytes = set.ToBytes();
            return file.write(reinterpret_cast<const char*>(bytes.data()), kCtrlSetSize)
                == kCtrlSetSize;
        },
        error);
}
