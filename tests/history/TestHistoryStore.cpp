// The history store on real SQLite files: what a run of snapshots keeps, what becomes of files
// it cannot use (foreign, damaged, from a newer Brevon, in a folder that cannot be made), and
// what a writer killed at any point leaves.
#include "history/THistoryStore.h"

#include "TSmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/types.h>
#endif

namespace {

QByteArray Set(char fill)
{
    return QByteArray(48, fill);
}

THistoryStore::TSnapshot Snapshot(const char* cause, char fill, const QString& file = {})
{
    THistoryStore::TSnapshot s;
    s.cause = QString::fromLatin1(cause);
    s.bytes = Set(fill);
    s.file = file;
    s.adapterVersion = 0x0171;
    s.controllerVersion = 0x0104;
    return s;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The first value `statement` gives on a connection of its own to the file at `path`, as
// another program would see it.
QVariant Pragma(const QString& path, const QString& statement)
{
    const QString name = QStringLiteral("look");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(statement) && q.next())
                value = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

struct TRunRow {
    const char* name;
    std::vector<THistoryStore::TSnapshot> added; // oldest first
    std::vector<std::pair<std::string, int>> rows; // (cause, count), newest first
};

void PrintTo(const TRunRow& row, std::ostream* os)
{
    *os << row.name;
}

class HistoryRuns : public ::testing::TestWithParam<TRunRow> {};

// Consecutive snapshots of the same cause, bytes and file are one row with a count: a day of
// reconnections is one line. Anything else is a row of its own.
TEST_P(HistoryRuns, KeepOneRowPerChange)
{
    QTemporaryDir dir;
    THistoryStore store;
    ASSERT_EQ(store.Open(dir.filePath(QStringLiteral("history.sqlite"))),
              THistoryStore::TState::Open) << store.Notice().toStdString();
    for (const auto& s : GetParam().added)
        ASSERT_TRUE(store.Add(s));
    const auto kept = store.Snapshots();
    ASSERT_EQ(kept.size(), GetParam().rows.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].cause.toStdString(), GetParam().rows[i].first) << i;
        EXPECT_EQ(kept[i].count, GetParam().rows[i].second) << i;
        EXPECT_EQ(kept[i].fingerprint, THistoryStore::Fingerprint(kept[i].bytes));
        EXPECT_EQ(kept[i].bytes.size(), 48);
    }
}

INSTANTIATE_TEST_SUITE_P(
    History, HistoryRuns,
    ::testing::Values(
        TRunRow { "same_read_three_times",
                  { Snapshot("read", 'a'), Snapshot("read", 'a'), Snapshot("read", 'a') },
                  { { "read", 3 } } },
        TRunRow { "a_write_between_two_reads",
                  { Snapshot("read", 'a'), Snapshot("before write", 'a'),
                    Snapshot("after write", 'b'), Snapshot("read", 'b') },
                  { { "read", 1 }, { "after write", 1 }, { "before write", 1 }, { "read", 1 } } },
        TRunRow { "the_same_bytes_read_again_after_another_set",
                  { Snapshot("read", 'a'), Snapshot("read", 'b'), Snapshot("read", 'a') },
                  { { "read", 1 }, { "read", 1 }, { "read", 1 } } },
        TRunRow { "the_same_set_saved_to_two_files",
                  { Snapshot("file saved", 'a', QStringLiteral("x.mem")),
                    Snapshot("file saved", 'a', QStringLiteral("y.mem")) },
                  { { "file saved", 1 }, { "file saved", 1 } } }),
    [](const auto& info) { return std::string(info.param.name); });

// What the store keeps is there when it is opened again, in WAL mode; two stores on one file
// (the window and brevonctl) both write.
TEST(HistoryStore, KeepsItsRowsAndTakesTwoWriters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        THistoryStore window, ctl;
        ASSERT_EQ(window.Open(path), THistoryStore::TState::Open);
        ASSERT_EQ(ctl.Open(path), THistoryStore::TState::Open);
        ASSERT_TRUE(window.Add(Snapshot("read", 'a')));
        ASSERT_TRUE(ctl.Add(Snapshot("command line", 'b')));
        ASSERT_TRUE(window.Add(Snapshot("read", 'b')));
        EXPECT_EQ(ctl.Snapshots().size(), 3u);
    }
    THistoryStore again;
    ASSERT_EQ(again.Open(path), THistoryStore::TState::Open);
    const auto kept = again.Snapshots();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].cause, QStringLiteral("command line"));
    EXPECT_EQ(kept[0].controllerVersion, 0x0104);
    EXPECT_TRUE(again.Notice().isEmpty());
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA user_version")).toInt(),
              THistoryStore::kSchemaVersion);
}

// A file the store cannot use never stops it and is never destroyed: a foreign or damaged one
// is kept aside byte for byte and a new store starts; a newer Brevon's is read and left as it
// is; a folder that cannot be made leaves history off, with a notice each time.
TEST(HistoryStore, FilesItCannotUseAreKeptAndTold)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("foreign.sqlite"));
    const QByteArray text = "a file the user named by mistake\n";
    WriteFile(foreign, text);
    {
        THistoryStore store;
        EXPECT_EQ(store.Open(foreign), THistoryStore::TState::Open);
        EXPECT_FALSE(store.Notice().isEmpty());
        EXPECT_EQ(Contents(store.KeptAside()), text);
        EXPECT_TRUE(store.Add(Snapshot("read", 'a')));
    }

    // A real history file, its pages then overwritten past the header.
    const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
    {
        THistoryStore store;
        ASSERT_EQ(store.Open(damaged), THistoryStore::TState::Open);
        for (char c = 'a'; c < 'a' + 20; ++c)
            ASSERT_TRUE(store.Add(Snapshot("read", c)));
    }
    QByteArray bytes = Contents(damaged);
    ASSERT_GT(bytes.size(), 4096);
    for (qsizetype i = 100; i < bytes.size(); ++i)
        bytes[i] = char(0xA5);
    WriteFile(damaged, bytes);
    {
        THistoryStore store;
        EXPECT_EQ(store.Open(damaged), THistoryStore::TState::Open);
        EXPECT_EQ(Contents(store.KeptAside()), bytes);
        EXPECT_TRUE(store.Snapshots().empty());
    }

    // A newer schema: readable, unchanged.
    const QString newer = dir.filePath(QStringLiteral("newer.sqlite"));
    {
        THistoryStore store;
        ASSERT_EQ(store.Open(newer), THistoryStore::TState::Open);
        ASSERT_TRUE(store.Add(Snapshot("read", 'a')));
    }
    Pragma(newer, QStringLiteral("PRAGMA user_version = 99"));
    ASSERT_EQ(Pragma(newer, QStringLiteral("PRAGMA user_version")).toInt(), 99);
    const QByteArray before = Contents(newer);
    {
        THistoryStore store;
        EXPECT_EQ(store.Open(newer), THistoryStore::TState::ReadOnly);
        EXPECT_FALSE(store.Notice().isEmpty());
        EXPECT_EQ(store.Snapshots().size(), 1u);
        EXPECT_FALSE(store.Add(Snapshot("read", 'b')));
    }
    EXPECT_EQ(Contents(newer), before);

    // Its folder would sit below a file.
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    THistoryStore off;
    EXPECT_EQ(off.Open(dir.filePath(QStringLiteral("plain/history.sqlite"))),
              THistoryStore::TState::Off);
    EXPECT_TRUE(off.Notice().startsWith(QStringLiteral("The history is off for this run")))
        << off.Notice().toStdString();
    EXPECT_FALSE(off.Add(Snapshot("read", 'a')));

#ifdef __linux__
    // A folder nobody may write to, not even the administrator the tests may run as.
    THistoryStore readOnly;
    EXPECT_EQ(readOnly.Open(QStringLiteral("/proc/brevon-history.sqlite")),
              THistoryStore::TState::Off);
    EXPECT_FALSE(readOnly.Notice().isEmpty());
    EXPECT_FALSE(readOnly.Add(Snapshot("read", 'a')));
#endif
}

// An SQLite file of another program (a --history that names the wrong file) is not Brevon's:
// it is kept aside byte for byte and a new history starts, whatever tables it holds.
TEST(HistoryStore, AnotherProgramsDatabaseIsKeptAsideUntouched)
{
    const struct {
        const char* name;
        std::vector<const char*> statements;
    } rows[] = {
        { "tables_of_its_own",
          { "CREATE TABLE setting (key TEXT PRIMARY KEY, value TEXT)",
            "INSERT INTO setting VALUES ('colour', 'blue')" } },
        { "a_table_named_like_ours",
          { "CREATE TABLE snapshot (id INTEGER PRIMARY KEY, taken TEXT)",
            "INSERT INTO snapshot (taken) VALUES ('yesterday')" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char* statement : row.statements)
                ASSERT_TRUE(q.exec(QString::fromLatin1(statement))) << statement;
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QByteArray original = Contents(path);
        ASSERT_FALSE(original.isEmpty());

        THistoryStore store;
        EXPECT_EQ(store.Open(path), THistoryStore::TState::Open) << store.Notice().toStdString();
        EXPECT_FALSE(store.Notice().isEmpty());
        EXPECT_FALSE(store.KeptAside().isEmpty()) << "the other program's file was used as a history";
        EXPECT_EQ(Contents(store.KeptAside().isEmpty() ? path : store.KeptAside()), original)
            << "the other program's file was altered";
        EXPECT_TRUE(store.Add(Snapshot("read", 'a')));
    }
}

// The window and brevonctl keep snapshots at the same moment, each on its own thread of
// execution: neither is refused by the other, neither turns its history off, nothing is lost.
TEST(HistoryStore, TwoWritersAtTheSameMomentLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        THistoryStore made;
        ASSERT_EQ(made.Open(path), THistoryStore::TState::Open);
    }
    constexpr int kEach = 300;
    struct TWriter {
        int added = 0;
        THistoryStore::TState state = THistoryStore::TState::Off;
        QString notice;
    };
    TWriter writers[2];
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            THistoryStore store;
            if (store.Open(path) != THistoryStore::TState::Open)
                return;
            for (int i = 0; i < kEach; ++i) {
                // Bytes that differ from each row before: every snapshot is a row.
                THistoryStore::TSnapshot s = Snapshot(w == 0 ? "read" : "command line", char(i % 2 ? 'a' + w : 'x' + w));
                s.note = QString::number(i);
                if (!store.Add(s))
                    break;
                ++writers[w].added;
            }
            writers[w].state = store.State();
            writers[w].notice = store.Notice();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const TWriter& w : writers) {
        EXPECT_EQ(w.added, kEach) << w.notice.toStdString();
        EXPECT_EQ(w.state, THistoryStore::TState::Open) << w.notice.toStdString();
    }
    THistoryStore again;
    ASSERT_EQ(again.Open(path), THistoryStore::TState::Open);
    EXPECT_EQ(again.Count(), writers[0].added + writers[1].added);
}

// The disk fills while snapshots are kept: the store turns itself off with the reason, and
// every snapshot committed before is there once there is room again.
TEST(HistoryStore, FullDiskTurnsHistoryOffAndLosesNothingCommitted)
{
    // Room for the file, its journal and its shared memory, then no more.
    BREVON_RUN_ON_SMALL_DISK(512);
    const QDir disk(TSmallDisk::Folder());
    const QString path = disk.filePath(QStringLiteral("history.sqlite"));
    int kept = 0;
    {
        THistoryStore store;
        ASSERT_EQ(store.Open(path), THistoryStore::TState::Open) << store.Notice().toStdString();
        for (; kept < 5; ++kept)
            ASSERT_TRUE(store.Add(Snapshot("read", char('a' + kept))));
        ASSERT_TRUE(TSmallDisk::Fill());
        int added = 0;
        while (added < 2000 && store.Add(Snapshot("read", char(added % 2 ? 'x' : 'y'))))
            ++added;
        kept += added;
        EXPECT_LT(added, 2000) << "the disk never refused a snapshot";
        EXPECT_EQ(store.State(), THistoryStore::TState::Off);
        EXPECT_TRUE(store.Notice().startsWith(QStringLiteral("The history is off for this run")))
            << store.Notice().toStdString();
        EXPECT_FALSE(store.Add(Snapshot("read", 'z')));
    }
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("fill"))));
    THistoryStore again;
    ASSERT_EQ(again.Open(path), THistoryStore::TState::Open) << again.Notice().toStdString();
    EXPECT_TRUE(again.Notice().isEmpty()) << again.Notice().toStdString();
    EXPECT_EQ(again.Count(), kept);
    again.Close();
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A file of the first schema, as the first Brevon with a history left it, opens with every row
// kept and gains what the later schema knows (the settings each snapshot changed).
TEST(HistoryStore, MigratesAFileOfTheFirstSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("first.sqlite"));
    QByteArray second = Set('a');
    second[14] = char(0x10); // AperturaPos
    second[3] = char(0x20);  // PosInteg
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* statement : {
                 "CREATE TABLE vehicle (id INTEGER PRIMARY KEY, plate TEXT, vin TEXT, make TEXT, "
                 "model TEXT, year INTEGER, engine TEXT, kit_serial TEXT, controller_serial TEXT, "
                 "customer TEXT, phone TEXT, notes TEXT)",
                 "CREATE TABLE snapshot (id INTEGER PRIMARY KEY, taken_utc TEXT NOT NULL, "
                 "last_utc TEXT NOT NULL, bytes BLOB NOT NULL, fingerprint TEXT NOT NULL, "
                 "cause TEXT NOT NULL, adapter_version INTEGER, controller_version INTEGER, "
                 "file TEXT, vehicle_id INTEGER REFERENCES vehicle(id), note TEXT, "
                 "count INTEGER NOT NULL DEFAULT 1)",
                 "CREATE INDEX snapshot_by_vehicle ON snapshot(vehicle_id, id)",
                 "INSERT INTO vehicle (id, plate) VALUES (1, 'AB-123')",
                 "PRAGMA user_version = 1" })
            ASSERT_TRUE(q.exec(QString::fromLatin1(statement))) << statement;
        const struct {
            QByteArray bytes;
            QVariant vehicle;
            const char* note;
        } rows[] = { { Set('a'), 1, "first visit" }, { second, 1, nullptr }, { Set('a'), {}, nullptr } };
        for (const auto& row : rows) {
            q.prepare(QStringLiteral("INSERT INTO snapshot (taken_utc, last_utc, bytes, fingerprint, "
                                     "cause, vehicle_id, note, count) VALUES "
                                     "('2026-01-02T03:04:05.000Z', '2026-01-02T03:04:05.000Z', ?, ?, "
                                     "'read', ?, ?, 3)"));
            q.addBindValue(row.bytes);
            q.addBindValue(THistoryStore::Fingerprint(row.bytes));
            q.addBindValue(row.vehicle);
            q.addBindValue(row.note ? QVariant(QString::fromLatin1(row.note)) : QVariant());
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    THistoryStore store;
    ASSERT_EQ(store.Open(path), THistoryStore::TState::Open) << store.Notice().toStdString();
    EXPECT_TRUE(store.Notice().isEmpty());
    const auto kept = store.Snapshots();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].note, QStringLiteral("first visit"));
    EXPECT_EQ(kept[2].count, 3);
    EXPECT_EQ(kept[2].takenUtc, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(kept[2].changed, -1) << "the first of its vehicle";
    EXPECT_EQ(kept[1].changed, 2);
    EXPECT_EQ(kept[0].changed, -1) << "the first without a vehicle";
    EXPECT_EQ(store.Vehicles().size(), 1u);
    store.Close();
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA user_version")).toInt(),
              THistoryStore::kSchemaVersion);
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

} // namespace

#ifndef _WIN32
namespace {

constexpr char kWriterVariable[] = "BREVON_HISTORY_WRITER";

// The writer the crash table kills: it adds snapshots to the file its variable names and
// prints each one's number once its transaction has committed.
TEST(HistoryCrash, Writer)
{
    const QString path = qEnvironmentVariable(kWriterVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "run by HistoryCrash.KilledWriterLosesNothingCommitted";
    THistoryStore store;
    ASSERT_EQ(store.Open(path), THistoryStore::TState::Open);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(store.Add(Snapshot("read", char('a' + i % 26))));
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

class HistoryCrash : public ::testing::TestWithParam<int> {};

// Killed with SIGKILL after its k-th commit was reported, at 20 points of a run: every
// snapshot reported committed is in the file, and the file is whole.
TEST_P(HistoryCrash, KilledWriterLosesNothingCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterVariable), path);
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(),
                 { QStringLiteral("--gtest_filter=HistoryCrash.Writer") });
    ASSERT_TRUE(writer.waitForStarted());
    int reported = -1;
    while (reported < GetParam()) {
        if (!writer.canReadLine() && !writer.waitForReadyRead(30000))
            FAIL() << "the writer stopped at " << reported;
        while (writer.canReadLine()) {
            const QByteArray line = writer.readLine().trimmed();
            bool number = false;
            const int n = line.toInt(&number);
            if (number)
                reported = n;
        }
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished();

    THistoryStore store;
    ASSERT_EQ(store.Open(path), THistoryStore::TState::Open) << store.Notice().toStdString();
    EXPECT_TRUE(store.KeptAside().isEmpty());
    EXPECT_GE(int(store.Snapshots().size()), reported + 1);
    EXPECT_EQ(Pragma(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(KillPoints, HistoryCrash,
                         ::testing::Values(0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 120, 150, 200,
                                           250, 300, 400, 500, 700, 1000));

} // namespace
#endif
