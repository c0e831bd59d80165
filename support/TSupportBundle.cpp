/*
 * Turns the parts into a zip archive while keeping the session's passwords out of it. Write first
 * builds a list of members: text members are already masked by a TSecretFilter, binary members are
 * kept as they are, and the datalog is read through once to search it. It then searches every
 * member and every name once more, and refuses the bundle on any hit before anything is written.
 * Only then does TUserFile::Replace hand WriteZip a device, into which libzip writes through a
 * TZipDeviceSink, reading the datalog file itself at that point.
 */
#include "support/TSupportBundle.h"

#include "files/TUserFile.h"
#include "protocol/TFixedTexts.h"
#include "support/TSecretFilter.h"
#include "support/TZipDeviceSink.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSysInfo>

#include <zip.h>

#include "settings/Gettext.h"

// The bundle is read by whoever gives support: its own texts (the labels of the versions, the
// headers of the tables) are in English whatever the user's language, as the log is.

namespace {

// One member of the archive: its bytes, or `size` bytes of a file read when the archive is
// written.
struct TMember {
    QString name;
    QByteArray bytes;
    // Marks masked text, which the final search checks for every secret; binary bytes are checked
    // only for secrets of kMinBinaryLength or more.
    bool text = false;
    // With a nonzero size, WriteZip has libzip read this file instead of using bytes.
    QString file;
    qint64 size = 0;
};

QByteArray ControlSetBytes(const CtrlSet& set)
{
    const CtrlSet::TBytes bytes = set.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), kCtrlSetSize);
}

// A field of a tab-separated line: a tab or a line break in it would shift the columns.
QString Field(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
    // Each run of tabs and line breaks becomes one space, e.g. "tuned\ton the road" gives "tuned
    // on the road" and "a\r\nb" gives "a b".
    return QString(text).replace(breaks, QStringLiteral(" "));
}

QString Lines(const QStringList& lines)
{
    // Every line ends with a break, the last one too; an empty list gives an empty text, not a
    // lone line break.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString UnsentEditsText(const std::vector<TSupportBundle::TUnsentEdit>& edits)
{
    QStringList lines{ QStringLiteral("setting\tcontroller value\tedited value") };
    for (const TSupportBundle::TUnsentEdit& edit : edits)
        lines.append(QStringList{ Field(edit.setting), Field(edit.controllerValue),
                                  Field(edit.editedValue) }
                         .join(QLatin1Char('\t')));
    return Lines(lines);
}

QString HistoryIndexText(const std::vector<THistoryStore::TSnapshot>& snapshots)
{
    // The member column comes from HistoryMember, so it names the same entry Write adds for that
    // snapshot's bytes; the time is ISO 8601 in UTC, e.g. 2024-05-17T09:30:12Z.
    QStringList lines{ QStringLiteral("id\ttime (UTC)\tcause\tfingerprint\tmember\tfile\tnote") };
    for (const THistoryStore::TSnapshot& s : snapshots)
        lines.append(QStringList{ QString::number(s.id),
                                  s.takenUtc.toUTC().toString(Qt::ISODate), Field(s.cause),
                                  s.fingerprint, TSupportBundle::HistoryMember(s),
                                  Field(s.file), Field(s.note) }
                         .join(QLatin1Char('\t')));
    return Lines(lines);
}

QString ZipError(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Writes the members as a zip archive into `device`, from its start.
bool WriteZip(QIODevice& device, const std::vector<TMember>& members, QString& why)
{
    // The sink lives on this frame for the whole function because libzip writes through it until
    // zip_close returns.
    TZipDeviceSink sink(device);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = sink.Source(&error);
    // ZIP_TRUNCATE, together with the sink's stat of size 0, makes libzip start a new, empty
    // archive.
    zip_t* zip = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error)
                        : nullptr;
    if (!zip) {
        why = ZipError(&error);
        zip_error_fini(&error);
        // The source is freed here only because no archive took it over; once zip_open_from_source
        // succeeds, the archive owns it.
        if (source)
            zip_source_free(source);
        return false;
    }
    zip_error_fini(&error);
    for (const TMember& member : members) {
        // The files are read when the archive is closed, the bytes referred to till then.
        zip_source_t* data = member.file.isEmpty() || member.size == 0
            ? zip_source_buffer(zip, member.bytes.constData(), zip_uint64_t(member.bytes.size()), 0)
            : zip_source_file(zip, QFile::encodeName(member.file).constData(), 0, member.size);
        // zip_file_add takes over the source only on success, so a failed add frees it here.
        if (!data || zip_file_add(zip, member.name.toUtf8().constData(), data,
                                  ZIP_FL_ENC_UTF_8) < 0) {
            why = QString::fromLocal8Bit(zip_strerror(zip));
            if (data)
                zip_source_free(data);
            zip_discard(zip);
            return false;
        }
    }
    // The members' data, the datalog included, is read and written here, so a full disk or an
    // unreadable file fails at this point.
    if (zip_close(zip) != 0) {
        why = QString::fromLocal8Bit(zip_strerror(zip));
        // A failed zip_close leaves the archive open, so it must still be discarded.
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace

QString TSupportBundle::Versions(const QString& libusbVersion)
{
    // An empty libusb version is written as "unknown".
    const QString none = QStringLiteral("unknown");
    const QStringList lines{
        QStringLiteral("Brevon: %1").arg(QLatin1String(TFixedTexts::AppVersion)),
        QStringLiteral("Qt: %1 (built with %2)").arg(QLatin1String(qVersion()),
                                                     QLatin1String(QT_VERSION_STR)),
        QStringLiteral("libusb: %1").arg(libusbVersion.isEmpty() ? none : libusbVersion),
        QStringLiteral("libzip: %1").arg(QLatin1String(zip_libzip_version())),
        QStringLiteral("Operating system: %1").arg(QSysInfo::prettyProductName()),
        QStringLiteral("Kernel: %1 %2 (%3)")
            .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                 QSysInfo::currentCpuArchitecture()),
    };
    return Lines(lines);
}

QString TSupportBundle::HistoryMember(const THistoryStore::TSnapshot& snapshot)
{
    // Example: id 12 with cause "before write" gives history/12-before-write.mem, and "File
    // opened" gives file-opened. A cause of "!!" becomes "-", is trimmed to an empty text and then
    // turns into "snapshot". Letters outside a to z also become hyphens.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString cause = snapshot.cause.toLower().replace(others, QStringLiteral("-"));
    while (cause.startsWith(QLatin1Char('-')))
        cause.remove(0, 1);
    while (cause.endsWith(QLatin1Char('-')))
        cause.chop(1);
    if (cause.isEmpty())
        cause = QStringLiteral("snapshot");
    return QStringLiteral("history/%1-%2.mem").arg(snapshot.id).arg(cause);
}

bool TSupportBundle::Write(const QString& path, const TParts& parts, QString& error)
{
    // The filter skips empty passwords, so a session that knows only one of them still works.
    const TSecretFilter filter({ parts.passwords.EnteredPassword,
                                 parts.passwords.AcceptedPassword });
    std::vector<TMember> members;
    const auto addText = [&](const QString& name, const QString& text) {
        members.push_back({ name, filter.Mask(text).toUtf8(), true, {}, 0 });
    };
    const auto addBytes = [&](const QString& name, const QByteArray& bytes) {
        // Binary bytes cannot be masked, so only the name is; a history member's name carries the
        // snapshot's cause.
        members.push_back({ filter.Mask(name), bytes, false, {}, 0 });
    };

    QString summary = parts.summary;
    // A summary without a final line break gets one; an empty summary stays empty.
    if (!summary.isEmpty() && !summary.endsWith(QLatin1Char('\n')))
        summary.append(QLatin1Char('\n'));
    addText(QLatin1String(kSummary), summary);
    // The log member is added even when the log is empty.
    addText(QLatin1String(kLog), Lines(parts.log));
    if (parts.controllerSet)
        addBytes(QLatin1String(kControllerSet), ControlSetBytes(*parts.controllerSet));
    if (parts.workingSet)
        addBytes(QLatin1String(kWorkingSet), ControlSetBytes(*parts.workingSet));
    if (!parts.unsentEdits.empty())
        addText(QLatin1String(kUnsentEdits), UnsentEditsText(parts.unsentEdits));
    if (!parts.history.empty()) {
        addText(QLatin1String(kHistoryIndex), HistoryIndexText(parts.history));
        for (const THistoryStore::TSnapshot& snapshot : parts.history)
            addBytes(HistoryMember(snapshot), snapshot.bytes);
    }

    if (!parts.datalogPath.isEmpty()) {
        const QString name = QFileInfo(parts.datalogPath).fileName();
        const auto refuse = [&](const QString& why) {
            error = _("The datalog %1 cannot be added to the bundle: %2")
                        .arg(QDir::toNativeSeparators(parts.datalogPath), why);
            return false;
        };
        // A non-empty refusal stops the whole bundle before the file is opened and before anything
        // is written.
        QString why = TUserFile::Refusal(parts.datalogPath);
        if (!why.isEmpty())
            return refuse(why);
        QFile datalog(parts.datalogPath);
        if (!datalog.open(QIODevice::ReadOnly))
            return refuse(datalog.errorString());
        // A datalog being recorded grows meanwhile: the bundle takes what was searched.
        const qint64 size = datalog.size();
        bool readError = false;
        // This is the only search of the datalog's content; libzip later reads the same file by
        // path, limited to this size.
        if (filter.FindsIn(datalog, size, readError)) {
            error = _("The support bundle is not saved: the datalog %1 holds a password of "
                      "this session.")
                        .arg(QDir::toNativeSeparators(parts.datalogPath));
            return false;
        }
        // readError matters only after a miss, since a found password already refuses the bundle.
        if (readError)
            return refuse(datalog.errorString());
        // The datalog member has no bytes, only the path and size libzip reads at close; its name
        // is masked as the file name may hold a password.
        members.push_back({ filter.Mask(QLatin1String(kDatalogFolder) + name), {}, false,
                            parts.datalogPath, size });
    }

    // What is about to be written is searched once more, the names too: a text must have lost
    // every password, and binary data cannot.
    for (const TMember& member : members) {
        // Names are always searched as text. The datalog member's bytes are empty here because its
        // content was already searched above.
        if (filter.Finds(member.bytes, member.text) || filter.Finds(member.name.toUtf8(), true)) {
            error = _("The support bundle is not saved: %1 holds a password of this session.")
                        .arg(member.name);
            return false;
        }
    }

    // WriteZip runs on the device Replace opens; its false return and reason become this
    // function's result and error.
    return TUserFile::Replace(
        path,
        [&members](QIODevice& file, QString& why) { return WriteZip(file, members, why); },
        error);
}
