// The support bundle through the real libzip: what an ordinary unzip finds in it, that no
// password of the session is anywhere in it, and that a bundle that cannot be written leaves
// no file behind and the previous one as it was.
#include "support/TSupportBundle.h"

#include "support/TSecretFilter.h"

#include "TSmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

CtrlSet SetOf(char first)
{
    QByteArray bytes(kCtrlSetSize, '\0');
    for (int i = 0; i < kCtrlSetSize; ++i)
        bytes[i] = char(first + i);
    return CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()));
}

QByteArray BytesOf(const CtrlSet& set)
{
    const CtrlSet::TBytes bytes = set.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), kCtrlSetSize);
}

THistoryStore::TSnapshot Snapshot(int64_t id, const char* cause, char fill)
{
    THistoryStore::TSnapshot s;
    s.id = id;
    s.cause = QString::fromLatin1(cause);
    s.bytes = QByteArray(kCtrlSetSize, fill);
    s.fingerprint = THistoryStore::Fingerprint(s.bytes);
    s.takenUtc = QDateTime(QDate(2024, 5, 17), QTime(9, 30, int(id)), QTimeZone::utc());
    return s;
}

// The system's unzip: the ordinary tool a kit supplier opens the bundle with.
struct TUnzip {
    int code = -1;
    QString output;
};

TUnzip Unzip(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unzip"), arguments);
    TUnzip run;
    if (!process.waitForStarted(10000)) {
        run.output = QStringLiteral("unzip cannot be started: ") + process.errorString();
        return run;
    }
    process.waitForFinished(60000);
    run.output = QString::fromLocal8Bit(process.readAll());
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Unpacks `zip` into `folder` after unzip's own test of every member; the members by name.
std::map<QString, QByteArray> Unpack(const QString& zip, const QString& folder)
{
    std::map<QString, QByteArray> members;
    const TUnzip test = Unzip({ QStringLiteral("-tq"), zip });
    EXPECT_EQ(test.code, 0) << test.output.toStdString();
    const TUnzip unpack = Unzip({ QStringLiteral("-qq"), QStringLiteral("-o"), zip,
                                  QStringLiteral("-d"), folder });
    EXPECT_EQ(unpack.code, 0) << unpack.output.toStdString();
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        members[root.relativeFilePath(path)] = Contents(path);
    }
    return members;
}

QStringList Names(const std::map<QString, QByteArray>& members)
{
    QStringList names;
    for (const auto& [name, bytes] : members)
        names.append(name);
    return names;
}

// The files of a folder, to see that nothing (a temporary file) was left behind.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Parts with every member filled; the datalog, when asked for, is written into `folder`.
TSupportBundle::TParts FullParts(const QString& folder = {})
{
    TSupportBundle::TParts parts;
    parts.summary = TSupportBundle::Versions(QStringLiteral("1.0.26.11724"))
        + QStringLiteral("Connection check: controller answering\nPort: 1\nLanguage: es");
    parts.log = { QStringLiteral("09:30:01 brevon.link: adapter opened on bus 1 port 4"),
                  QStringLiteral("09:30:02 brevon.session: control set read") };
    parts.controllerSet = SetOf(0x01);
    parts.workingSet = SetOf(0x40);
    parts.unsentEdits = { { QStringLiteral("Ideal probe level"), QStringLiteral("450 mV"),
                            QStringLiteral("470 mV") } };
    parts.history = { Snapshot(12, "before write", 'b'), Snapshot(11, "read", 'a'),
                      Snapshot(7, "File opened", 'f') };
    parts.history[0].note = QStringLiteral("tuned\ton the road");
    parts.history[2].file = QStringLiteral("/home/ana/golf.mem");
    if (!folder.isEmpty()) {
        parts.datalogPath = QDir(folder).filePath(QStringLiteral("golf 2024-05-17.blog"));
        QByteArray log(70000, '\0');
        for (int i = 0; i < log.size(); ++i)
            log[i] = char((i * 7) & 0x3F); // no run of the passwords the tests plant
        WriteFile(parts.datalogPath, log);
    }
    return parts;
}

TEST(SupportBundle, UnzipFindsEveryPartWithItsContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSupportBundle::TParts parts = FullParts(dir.path());
    const QString zip = dir.filePath(QStringLiteral("bundle.zip"));
    QString error;
    ASSERT_TRUE(TSupportBundle::Write(zip, parts, error)) << error.toStdString();
    EXPECT_EQ(FilesIn(dir.path()),
              QStringList({ QStringLiteral("bundle.zip"), QStringLiteral("golf 2024-05-17.blog") }));

    const auto members = Unpack(zip, dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(Names(members),
              QStringList({ QStringLiteral("controller.mem"),
                            QStringLiteral("datalog/golf 2024-05-17.blog"),
                            QStringLiteral("history/11-read.mem"),
                            QStringLiteral("history/12-before-write.mem"),
                            QStringLiteral("history/7-file-opened.mem"),
                            QStringLiteral("history/index.txt"), QStringLiteral("log.txt"),
                            QStringLiteral("summary.txt"), QStringLiteral("unsent-edits.txt"),
                            QStringLiteral("working.mem") }));
    if (members.size() != 10)
        return;

    EXPECT_EQ(members.at("summary.txt"), (parts.summary + QLatin1Char('\n')).toUtf8());
    EXPECT_EQ(members.at("log.txt"), (parts.log.join(QLatin1Char('\n')) + '\n').toUtf8());
    EXPECT_EQ(members.at("controller.mem"), BytesOf(*parts.controllerSet));
    EXPECT_EQ(members.at("working.mem"), BytesOf(*parts.workingSet));
    EXPECT_EQ(members.at("unsent-edits.txt"),
              QByteArray("setting\tcontroller value\tedited value\n"
                         "Ideal probe level\t450 mV\t470 mV\n"));
    EXPECT_EQ(members.at("history/12-before-write.mem"), parts.history[0].bytes);
    EXPECT_EQ(members.at("history/11-read.mem"), parts.history[1].bytes);
    EXPECT_EQ(members.at("history/7-file-opened.mem"), parts.history[2].bytes);
    // Newest first, as given; a tab in a note does not shift the columns.
    const QList<QByteArray> index = members.at("history/index.txt").split('\n');
    ASSERT_EQ(index.size(), 5); // a header, three snapshots, the final line break
    EXPECT_EQ(index[0], "id\ttime (UTC)\tcause\tfingerprint\tmember\tfile\tnote");
    EXPECT_EQ(index[1], "12\t2024-05-17T09:30:12Z\tbefore write\t" + parts.history[0].fingerprint.toLatin1()
                            + "\thistory/12-before-write.mem\t\ttuned on the road");
    EXPECT_EQ(index[3], "7\t2024-05-17T09:30:07Z\tFile opened\t" + parts.history[2].fingerprint.toLatin1()
                            + "\thistory/7-file-opened.mem\t/home/ana/golf.mem\t");
    EXPECT_EQ(members.at("datalog/golf 2024-05-17.blog"), Contents(parts.datalogPath));
}

TEST(SupportBundle, PartsNotGivenAreLeftOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSupportBundle::TParts parts;
    parts.summary = QStringLiteral("Connection check: no adapter\n");
    const QString zip = dir.filePath(QStringLiteral("bundle.zip"));
    QString error;
    ASSERT_TRUE(TSupportBundle::Write(zip, parts, error)) << error.toStdString();
    const auto members = Unpack(zip, dir.filePath(QStringLiteral("out")));
    // The log is there even when empty: an empty log says something too.
    EXPECT_EQ(Names(members), QStringList({ QStringLiteral("log.txt"), QStringLiteral("summary.txt") }));
}

TEST(SupportBundle, VersionsNameTheProgramAndItsLibraries)
{
    const QString versions = TSupportBundle::Versions(QStringLiteral("1.0.26.11724"));
    const QStringList lines = versions.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << versions.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Brevon: 1.4.3.0"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Qt: %1 (built with ").arg(QLatin1String(qVersion()))));
    EXPECT_EQ(lines[2], QStringLiteral("libusb: 1.0.26.11724"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("libzip: 1.")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Operating system: ")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Kernel: ")));
    EXPECT_TRUE(TSupportBundle::Versions({}).contains(QStringLiteral("libusb: unknown\n")));
}

// The passwords a session may know; each row plants them in every text part of the bundle.
struct TPasswordRow {
    const char* name;
    QByteArray entered;
    QByteArray accepted;
};

void PrintTo(const TPasswordRow& row, std::ostream* os)
{
    *os << row.name;
}

class SupportBundlePasswords : public ::testing::TestWithParam<TPasswordRow> {};

// Every byte form a password can take in a file: its single bytes, and UTF-8 of its text read
// as Windows-1252 or as Latin-1.
QList<QByteArray> Forms(const QByteArray& password)
{
    if (password.isEmpty())
        return {};
    QList<QByteArray> forms{ password };
    forms.append(QString::fromLatin1(password).toUtf8());
    // \x80 is the euro sign in Windows-1252.
    forms.append(QString::fromLatin1(password).replace(QChar(0x80), QChar(0x20AC)).toUtf8());
    return forms;
}

TEST_P(SupportBundlePasswords, APlantedPasswordIsNowhereInTheBundle)
{
    const TPasswordRow& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSupportBundle::TParts parts = FullParts(dir.path());
    parts.passwords.EnteredPassword = row.entered;
    parts.passwords.AcceptedPassword = row.accepted;
    // The passwords as a careless caller might have let them through: decoded from the
    // controller's code page, from Latin-1, back to back, and inside words.
    const QString entered = QString::fromLatin1(row.entered).replace(QChar(0x80), QChar(0x20AC));
    const QString accepted = QString::fromLatin1(row.accepted);
    const QString planted = QStringLiteral("before %1 middle %2%1 after x%2x")
                                .arg(entered, accepted);
    parts.summary += QStringLiteral("\nOptions: password=") + planted;
    parts.log.append(QStringLiteral("unlock with ") + planted);
    parts.unsentEdits.push_back({ planted, entered, accepted });
    parts.history[1].note = planted;
    parts.history[1].file = QStringLiteral("/home/") + accepted + QStringLiteral("/set.mem");
    parts.history[1].cause = entered;

    const QString zip = dir.filePath(QStringLiteral("bundle.zip"));
    QString error;
    ASSERT_TRUE(TSupportBundle::Write(zip, parts, error)) << error.toStdString();
    const auto members = Unpack(zip, dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(members.size(), 10u);

    const QList<QByteArray> forms = Forms(row.entered) + Forms(row.accepted);
    const QByteArray raw = Contents(zip);
    for (const QByteArray& form : forms) {
        // Short passwords are masked in the texts; in compressed or binary data any few bytes
        // come by chance.
        const bool searchBinary = form.size() >= TSecretFilter::kMinBinaryLength;
        if (searchBinary) {
            EXPECT_FALSE(raw.contains(form)) << "the raw zip holds " << form.toStdString();
        }
        for (const auto& [name, bytes] : members) {
            const bool text = name.endsWith(QStringLiteral(".txt"));
            if (text || searchBinary) {
                EXPECT_FALSE(bytes.contains(form)) << name.toStdString() << " holds "
                                                   << form.toStdString();
            }
        }
    }
    // What stood around the passwords is still there.
    const QByteArray& log = members.at("log.txt");
    EXPECT_TRUE(log.contains("unlock with before ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" middle ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" after x")) << log.toStdString();
    EXPECT_TRUE(members.at("summary.txt").startsWith("Brevon: 1.4.3.0\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SupportBundlePasswords,
    ::testing::Values(TPasswordRow{ "Ascii", "Secreto99", "Nueva2024" },
                      TPasswordRow{ "OnlyOneKnown", "", "taller-7" },
                      // \xD1 is Ñ and \x80 the euro sign: single bytes that UTF-8 writes as two
                      // and three.
                      TPasswordRow{ "WesternEuropean", "\xD1u\x80\xF1" "42", "ca\xF1" "on" },
                      // The usual mask would hold the password itself.
                      TPasswordRow{ "Asterisks", "****", "#*#*" },
                      // One password inside the other, overlapping in the text.
                      TPasswordRow{ "Overlapping", "abcab", "cabcd" },
                      // Too short for a search of binary data: masked in the texts only.
                      TPasswordRow{ "Short", "q", "zQ" }),
    [](const ::testing::TestParamInfo<TPasswordRow>& info) { return info.param.name; });

// A password in a part that cannot be masked refuses the whole bundle.
struct TBinaryRow {
    const char* name;
    const char* part; // the part the error names
    void (*plant)(TSupportBundle::TParts& parts, const QByteArray& password);
};

void PrintTo(const TBinaryRow& row, std::ostream* os)
{
    *os << row.name;
}

class SupportBundleBinaryPassword : public ::testing::TestWithParam<TBinaryRow> {};

QByteArray WithPassword(const QByteArray& password)
{
    QByteArray bytes(kCtrlSetSize, '\x05');
    bytes.replace(20, password.size(), password);
    return bytes;
}

TEST_P(SupportBundleBinaryPassword, RefusesTheBundleAndKeepsTheOldFile)
{
    const TBinaryRow& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("bundle.zip"));
    WriteFile(zip, "the previous bundle");
    TSupportBundle::TParts parts = FullParts(dir.path());
    const QByteArray password = "Pw\xD1" "7";
    parts.passwords.AcceptedPassword = password;
    row.plant(parts, password);
    QString error;
    EXPECT_FALSE(TSupportBundle::Write(zip, parts, error));
    EXPECT_TRUE(error.contains(QStringLiteral("password"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(row.part))) << error.toStdString();
    EXPECT_EQ(Contents(zip), "the previous bundle");
    EXPECT_EQ(FilesIn(dir.path()),
              QStringList({ QStringLiteral("bundle.zip"), QStringLiteral("golf 2024-05-17.blog") }));
}

CtrlSet SetWith(const QByteArray& password)
{
    return CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(WithPassword(password).constData()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SupportBundleBinaryPassword,
    ::testing::Values(
        TBinaryRow{ "ControllerSet", "controller.mem",
                    [](TSupportBundle::TParts& p, const QByteArray& pw) { p.controllerSet = SetWith(pw); } },
        TBinaryRow{ "WorkingSet", "working.mem",
                    [](TSupportBundle::TParts& p, const QByteArray& pw) { p.workingSet = SetWith(pw); } },
        TBinaryRow{ "HistorySnapshot", "history/11-read.mem",
                    [](TSupportBundle::TParts& p, const QByteArray& pw) { p.history[1].bytes = WithPassword(pw); } },
        // Across the border of the chunks the datalog is searched in (1 MiB).
        TBinaryRow{ "Datalog", "golf 2024-05-17.blog",
                    [](TSupportBundle::TParts& p, const QByteArray& pw) {
                        QByteArray log(3 << 20, '\x11');
                        log.replace((1 << 20) - 2, pw.size(), pw);
                        WriteFile(p.datalogPath, log);
                    } },
        // A datalog that held the password's text in UTF-8.
        TBinaryRow{ "DatalogText", "golf 2024-05-17.blog",
                    [](TSupportBundle::TParts& p, const QByteArray& pw) {
                        WriteFile(p.datalogPath, "note: " + QString::fromLatin1(pw).toUtf8());
                    } }),
    [](const ::testing::TestParamInfo<TBinaryRow>& info) { return info.param.name; });

// Where the bundle cannot be written at all: no file is made and the error says why.
TEST(SupportBundle, TargetThatCannotBeWrittenLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSupportBundle::TParts parts = FullParts(dir.path());
    const QString folderTarget = dir.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkdir(folderTarget));
    const struct {
        const char* name;
        QString path;
    } rows[] = {
        { "missing folder", dir.filePath(QStringLiteral("not/there/bundle.zip")) },
        { "system folder", QStringLiteral("/proc/brevon-bundle.zip") },
        { "a folder", folderTarget },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        EXPECT_FALSE(TSupportBundle::Write(row.path, parts, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo(row.path).isFile());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("not"))));
    EXPECT_EQ(FilesIn(dir.path()), QStringList({ QStringLiteral("golf 2024-05-17.blog") }));
    EXPECT_TRUE(QDir(folderTarget).isEmpty());
}

// A datalog that cannot be read refuses the bundle before anything is written.
TEST(SupportBundle, DatalogThatCannotBeReadKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("bundle.zip"));
    WriteFile(zip, "the previous bundle");
    TSupportBundle::TParts parts = FullParts();
    for (const QString& datalog : { dir.filePath(QStringLiteral("gone.blog")), dir.path() }) {
        SCOPED_TRACE(datalog.toStdString());
        parts.datalogPath = datalog;
        QString error;
        EXPECT_FALSE(TSupportBundle::Write(zip, parts, error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(datalog))) << error.toStdString();
        EXPECT_EQ(Contents(zip), "the previous bundle");
        EXPECT_EQ(FilesIn(dir.path()), QStringList({ QStringLiteral("bundle.zip") }));
    }
}

// The disk fills while the datalog is copied in: the write fails midway, the bundle written
// before stays as it was and no part of the new one is left.
TEST(SupportBundle, FullDiskMidwayLeavesTheOldBundle)
{
    BREVON_RUN_ON_SMALL_DISK(256);
    QTemporaryDir away; // the datalog lives elsewhere, on a disk with room
    ASSERT_TRUE(away.isValid());
    const QString disk = TSmallDisk::Folder();
    const QString zip = QDir(disk).filePath(QStringLiteral("bundle.zip"));
    TSupportBundle::TParts parts = FullParts(away.path());
    QString error;
    ASSERT_TRUE(TSupportBundle::Write(zip, parts, error)) << error.toStdString();
    const QByteArray before = Contents(zip);
    ASSERT_FALSE(before.isEmpty());

    // Bytes that do not compress, four times the disk.
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator random(28);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    WriteFile(parts.datalogPath, noise);
    EXPECT_FALSE(TSupportBundle::Write(zip, parts, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Contents(zip), before);
    EXPECT_EQ(FilesIn(disk), QStringList({ QStringLiteral("bundle.zip") }));
    // The same bundle writes once the room is there.
    WriteFile(parts.datalogPath, noise.left(32 << 10));
    EXPECT_TRUE(TSupportBundle::Write(zip, parts, error)) << error.toStdString();
    EXPECT_EQ(Unpack(zip, QDir(away.path()).filePath(QStringLiteral("out")))
                  .at("datalog/golf 2024-05-17.blog"),
              noise.left(32 << 10));
}

} // namespace
