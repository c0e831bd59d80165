// brevonctl and the controller's history: the snapshots each command keeps, the history
// commands on them, and a store that cannot be used, which never stops a command.
#include "CtlFixture.h"

#include "history/THistoryStore.h"
#include "protocol/TCommandCodes.h"
#include "protocol/TCtrlSetItem.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <string>
#include <vector>

namespace {

// Copies the bytes that ToBytes gives into a QByteArray, so an expected set can be compared with a
// snapshot's bytes or passed to THistoryStore::Fingerprint.
QByteArray Bytes(const CtrlSet& set)
{
    const CtrlSet::TBytes b = set.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

QByteArray Contents(const QString& path)
{
    // A file that cannot be opened reads as an empty QByteArray, so a missing export makes the
    // comparison fail instead of stopping the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A snapshot as a row of a table expects it.
struct TKept {
    // Compared as text with the snapshot's cause, for example "before write" or "restored".
    std::string cause;
    CtrlSet set;
};

// Each test opens its own store on history.sqlite in the test's folder and keeps it open while
// brevonctl writes the same file through `--history`, so the test reads back through `store` what
// the program kept.
class CtlHistory : public CtlFixture {
protected:
    // What someone else put in the controller behind Brevon's back.
    static CtrlSet Other()
    {
        CtrlSet set = Tuned();
        // Differs from Tuned only in AperturaPos, so a write or restore over it changes the held
        // set.
        set.AperturaPos = 150;
        return set;
    }

    void SetUp() override
    {
        CtlFixture::SetUp();
        history = Path(QStringLiteral("history.sqlite"));
        // The window's store, open while brevonctl runs, as a user's would be.
        ASSERT_EQ(store.Open(history), THistoryStore::TState::Open);
        // The one vehicle; the rows name it as "ab 123", "AB-123" and "AB123" and all of them
        // expect this car's id.
        THistoryStore::TVehicle car;
        car.plate = QStringLiteral("AB-123");
        car.make = QStringLiteral("Seat");
        ASSERT_TRUE(store.SaveVehicle(car));
        // SaveVehicle fills in `car.id`, so it is read only after the save succeeds.
        carId = car.id;
    }

    // brevonctl with the history of the test.
    TCtlRun RunKept(QStringList args)
    {
        // The two prepends run in reverse order, so the arguments start with "--history <path>"
        // and the command follows.
        args.prepend(history);
        args.prepend(QStringLiteral("--history"));
        return Run(args);
    }

    // The snapshots kept since `before` of them were there, newest first.
    std::vector<THistoryStore::TSnapshot> Since(int before) const
    {
        // With `before` 4 and a count of 8, this asks for the 4 newest; this relies on nothing
        // being deleted during the run, and a count at or below `before` gives an empty vector.
        const int count = store.Count();
        return count > before ? store.Snapshots({}, 0, count - before)
                              : std::vector<THistoryStore::TSnapshot>();
    }

    QString history;
    THistoryStore store;
    int64_t carId = 0;
};

// Checks the snapshots in step with `want`, both newest first; every snapshot must carry adapter
// version 0x0171 and controller version 0x0104.
void ExpectKept(const std::vector<THistoryStore::TSnapshot>& got, const std::vector<TKept>& want,
                std::optional<int64_t> vehicleId)
{
    // An ASSERT in this helper returns only from the helper, but it keeps the indexing below
    // within both vectors.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("snapshot " + std::to_string(i) + " from the newest");
        EXPECT_EQ(got[i].cause.toStdString(), want[i].cause);
        EXPECT_EQ(got[i].bytes, Bytes(want[i].set));
        EXPECT_EQ(got[i].vehicleId, vehicleId);
        EXPECT_EQ(got[i].adapterVersion, 0x0171u);
        EXPECT_EQ(got[i].controllerVersion, 0x0104);
    }
}

} // namespace

// Each command keeps what it read and what it changed, with the set before the change, for the
// vehicle named; the list shows them newest first.
TEST_F(CtlHistory, CommandsKeepTheirSnapshots)
{
    // The file that the write row sends to the controller.
    const QString tuned = WriteSetFile(QStringLiteral("tuned.mem"), Tuned());
    const struct {
        const char* name;
        std::optional<CtrlSet> start; // none: what the row before left
        QStringList args;
        bool ofTheCar;
        std::vector<TKept> kept; // newest first
    } rows[] = {
        { "read", Tuned(), { "read", "--vehicle", "ab 123" }, true,
          { { "command line", Tuned() } } },
        { "write", Default(), { "write", tuned, "--vehicle", "AB-123" }, true,
          { { "command line", Tuned() }, { "after write", Tuned() },
            { "before write", Default() }, { "command line", Default() } } },
        // Its read before the restore finds what the write's last read found: counted again.
        { "restore", std::nullopt, { "restore", "--vehicle", "AB123" }, true,
          { { "restored", Default() }, { "before write", Tuned() } } },
        { "load", Tuned(), { "load" }, false,
          { { "loaded", Tuned() }, { "before write", Tuned() }, { "command line", Tuned() } } },
    };
    // Collects every row's expected snapshots, newest first over the whole test, to compare with
    // the full `history` listing.
    std::vector<TKept> all;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows without a start keep what the row before left in the controller.
        if (row.start)
            controller->SetControlSet(row.start->ToBytes());
        // Counted before each run, so Since returns only this row's snapshots.
        const int before = store.Count();
        const TCtlRun run = RunKept(row.args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        ExpectKept(Since(before), row.kept,
                   row.ofTheCar ? std::optional<int64_t>(carId) : std::nullopt);
        // Putting each row's block in front keeps the list newest first: load 3, restore 2, write
        // 4, read 1, ten in all.
        all.insert(all.begin(), row.kept.begin(), row.kept.end());
    }

    TCtlRun run = RunKept({ "history", "--json" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Listing only reads the store, so no rig is built.
    EXPECT_FALSE(run.rigMade) << "the history needs no adapter";
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(list.size(), qsizetype(all.size())) << run.out.toStdString();
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject o = list[i].toObject();
        EXPECT_EQ(o[QLatin1String("cause")].toString().toStdString(), all[size_t(i)].cause);
        EXPECT_EQ(o[QLatin1String("fingerprint")].toString(),
                  THistoryStore::Fingerprint(Bytes(all[size_t(i)].set)));
        if (i > 0) {
            // Ids fall strictly from one entry to the next, so the newest snapshot has the highest
            // id.
            EXPECT_LT(o[QLatin1String("id")].toInteger(), list[i - 1][QLatin1String("id")].toInteger());
        }
        // The load's three, the newest, belong to no vehicle.
        EXPECT_EQ(o[QLatin1String("vehicle")].toString(), i < 3 ? QString() : QStringLiteral("AB-123"));
        // The JSON list shows the controller version as text; ExpectKept checked the number
        // 0x0104.
        EXPECT_EQ(o[QLatin1String("controllerVersion")].toString(), QStringLiteral("V-1.04"));
    }
    // The write changed three settings of the set before it; its last read was seen twice.
    EXPECT_EQ(list[6][QLatin1String("cause")].toString(), QStringLiteral("after write"));
    // Index 6 is the write's "after write" (indexes 0 to 2 are the load's, 3 to 4 the restore's, 5
    // to 8 the write's); it records three items that differ from the "before write" set.
    EXPECT_EQ(list[6][QLatin1String("changed")].toInt(), 3);
    // Index 5 is the write's last read; the restore's first read found the same set and raised its
    // count to 2 instead of adding a row, which is why the restore row keeps only two snapshots.
    EXPECT_EQ(list[5][QLatin1String("count")].toInt(), 2);
    // Index 9, the read's snapshot, is the oldest, so it has no earlier set to count changes
    // against.
    EXPECT_TRUE(list[9][QLatin1String("changed")].isNull()) << "the first has nothing before it";

    // Without --json the listing is text, filtered to the car.
    run = RunKept({ "history", "--vehicle", "AB-123" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The car has 1 + 4 + 2 snapshots; the load's 3 have no vehicle and are left out.
    ASSERT_EQ(lines.size(), 1 + 7) << run.out.toStdString(); // a header, then the car's
    // The first line after the header is the newest of the car's, the restore's "restored", with
    // tab-separated columns.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\trestored\tAB-123\t")))
        << lines[1].toStdString();
}

// `history restore` writes the snapshot's set as `write` writes a file; refused, the controller
// keeps its set and the history keeps the set it read.
TEST_F(CtlHistory, RestoreWritesTheSnapshotBack)
{
    controller->SetControlSet(Tuned().ToBytes());
    ASSERT_EQ(RunKept({ "read", "--vehicle", "AB-123" }).code, 0);
    // The newest snapshot is the read just made, so its id names the Tuned set.
    const int64_t id = store.Snapshots({}, 0, 1).front().id;
    const struct {
        const char* name;
        TSimController::TCommandFault fault;
        int code;
        const char* says;
        CtrlSet held;
        std::vector<TKept> kept;
    } rows[] = {
        { "written", TSimController::cmfNone, 0, "", Tuned(),
          { { "command line", Tuned() }, { "after write", Tuned() },
            { "before write", Other() }, { "command line", Other() } } },
        { "refused", TSimController::cmfNak, 4, "write: the controller refused.", Other(),
          { { "command line", Other() } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows start from Other, so a successful restore shows up as Tuned being held.
        controller->SetControlSet(Other().ToBytes());
        // The fault applies only to the write-set command; the first row passes cmfNone so its
        // write goes through.
        controller->SetCommandFault(cmdWriteSet, row.fault);
        const int before = store.Count();
        // No --vehicle is given; ExpectKept still expects carId on every new snapshot.
        const TCtlRun run = RunKept({ "history", "restore", QString::number(id) });
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.says))) << run.err.toStdString();
        // When refused, the controller keeps Other, and the history keeps only the read done
        // before the write.
        EXPECT_EQ(Held(), row.held);
        // The snapshots of a restore belong to the restored snapshot's vehicle.
        ExpectKept(Since(before), row.kept, carId);
        // The restore leaves the restored snapshot in the store in both rows.
        ASSERT_TRUE(store.Snapshot(id).has_value());
    }
}

// `history show` and `export`, and what they refuse: none of them needs the adapter.
TEST_F(CtlHistory, ShowExportAndBadInput)
{
    controller->SetControlSet(Tuned().ToBytes());
    // Read without --vehicle, so this snapshot belongs to no car.
    ASSERT_EQ(RunKept({ "read" }).code, 0);
    const QString id = QString::number(store.Snapshots({}, 0, 1).front().id);

    const QString exported = Path(QStringLiteral("exported.mem"));
    // Export writes the snapshot's bytes to the file named by -o.
    TCtlRun run = RunKept({ "history", "export", id, "-o", exported });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Contents(exported), Bytes(Tuned()));
    // The export is a save like any other: kept with the file's name.
    const THistoryStore::TSnapshot saved = store.Snapshots({}, 0, 1).front();
    // The export adds a snapshot of its own, with the cause "file saved".
    EXPECT_EQ(saved.cause, QStringLiteral("file saved"));
    // The file is kept as an absolute path, even though Path may have given another form.
    EXPECT_EQ(saved.file, QFileInfo(exported).absoluteFilePath());
    EXPECT_EQ(saved.bytes, Bytes(Tuned()));

    run = RunKept({ "history", "show", id });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Cause: command line\n"))) << run.out.toStdString();
    // The text form lists items tab-separated, with the value last; this checks one value of the
    // Tuned set.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\t321\n"))) << run.out.toStdString();
    run = RunKept({ "history", "show", id, "--json" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // QByteArray::toHex gives lowercase hex, two characters for each byte.
    EXPECT_EQ(shown[QLatin1String("bytes")].toString(), QString::fromLatin1(Bytes(Tuned()).toHex()));
    // One entry for each item that TCtrlSetItem::All lists.
    EXPECT_EQ(shown[QLatin1String("items")].toArray().size(), qsizetype(TCtrlSetItem::All().size()));

    // A regular file, so any path below it, such as plain + "/h.sqlite", cannot be created.
    const QString plain = WriteFile(QStringLiteral("plain"), "x");
    const struct {
        const char* name;
        QStringList args;
        int code;
        const char* errContains;
    } rows[] = {
        { "export without -o", { "history", "export", id }, 2, "-o FILE" },
        { "export with --json", { "history", "export", id, "-o", exported, "--json" }, 2,
          "--json does not apply to history export" },
        { "unknown id", { "history", "show", "99" }, 1, "No snapshot 99 in the history." },
        { "id not a number", { "history", "restore", "last" }, 2, "last" },
        { "no id", { "history", "show" }, 2, "Wrong number" },
        { "unknown history command", { "history", "undo", id }, 2, "history undo" },
        { "unknown plate, history", { "history", "--vehicle", "ZZ-999" }, 2, "ZZ-999" },
        { "unknown plate, read", { "read", "--vehicle", "ZZ-999" }, 2, "ZZ-999" },
        { "unknown plate, write", { "write", exported, "--vehicle", "ZZ-999" }, 2, "ZZ-999" },
        { "--vehicle on info", { "info", "--vehicle", "AB-123" }, 2, "--vehicle" },
        { "empty history name", { "--history", "", "read" }, 2, "empty" },
        { "no store to list", { "--history", plain + "/h.sqlite", "history" }, 1,
          "The history is off for this run" },
    };
    // Every refused row must fail before the adapter is opened and add nothing to the store.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = store.Count();
        run = RunKept(row.args);
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errContains))) << run.err.toStdString();
        EXPECT_FALSE(run.rigMade) << "touched the adapter";
        EXPECT_EQ(store.Count(), before);
    }
    // The refused export with --json left the earlier export's file as it was.
    EXPECT_EQ(Contents(exported), Bytes(Tuned()));
}

// A history that cannot be written is a warning: the command runs and ends as it would
// without one, and a newer Brevon's file is left as it was.
TEST_F(CtlHistory, UnusableStoreNeverStopsACommand)
{
    const QString plain = WriteFile(QStringLiteral("plain"), "x");
    const QString locked = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Read and search only, so no file can be created in the folder.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The superuser writes into any folder: there the row has nothing to show.
    const bool lockedWorks = !QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    const QString newer = Path(QStringLiteral("newer.sqlite"));
    {
        // A real store is made first and closed at the end of the block, so the file holds a
        // schema Brevon knows.
        THistoryStore made;
        ASSERT_EQ(made.Open(newer), THistoryStore::TState::Open);
    }
    {
        // Uses a separate named connection so the schema version is changed outside the store's
        // code; user_version 99 marks the file as coming from a newer Brevon.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(newer);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
        db.close();
    }
    // Qt only removes a connection once no QSqlDatabase object using it is left, which is why `db`
    // lives inside the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    // Kept so the end of the test can show that neither newer-schema row changed the file.
    const QByteArray newerBytes = Contents(newer);
    const QString tuned = WriteSetFile(QStringLiteral("tuned.mem"), Tuned());

    const struct {
        const char* name;
        QString path;
        QStringList args;
        const char* warns;
        CtrlSet held;
    } rows[] = {
        { "read-only folder", locked + QStringLiteral("/h.sqlite"), { "read" },
          "The history is off for this run", Default() },
        { "folder below a file", plain + QStringLiteral("/h.sqlite"), { "write", tuned },
          "The history is off for this run", Tuned() },
        { "off, with a vehicle", plain + QStringLiteral("/h.sqlite"),
          { "read", "--vehicle", "AB-123" }, "not kept for vehicle AB-123", Default() },
        { "newer schema", newer, { "restore" }, "from a newer Brevon", Default() },
        { "newer schema, listed", newer, { "history" }, "from a newer Brevon", Default() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Where the folder still accepts writes, as for the superuser, the locked row is skipped.
        if (row.path.startsWith(locked) && !lockedWorks)
            continue;
        controller->SetControlSet(Default().ToBytes());
        QStringList args = row.args;
        // Here --history comes after the command, not before it as in RunKept.
        args << QStringLiteral("--history") << row.path;
        const TCtlRun run = Run(args);
        // The warning does not change the exit code: each command ends with 0.
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("brevonctl: warning: ")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.warns))) << run.err.toStdString();
        // Only the write row changes the controller, to Tuned; the others leave Default.
        EXPECT_EQ(Held(), row.held);
        if (row.path != newer) {
            // A store that cannot be used is never created; the newer file already existed before
            // the run.
            EXPECT_FALSE(QFileInfo::exists(row.path));
        }
    }
    EXPECT_EQ(Contents(newer), newerBytes);
    // Gives the folder its write permission back so that later cleanup can remove it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
}

// The window and brevonctl write to one history at once: each one's snapshots are all there.
TEST_F(CtlHistory, TwoWritersAtOnce)
{
    // Counts only the window's successful adds; its value also fills each snapshot's bytes and
    // names its file, so each one differs from the others.
    int windowAdded = 0;
    // Runs when the rig is made: every 20 ticks of the rig's clock the window's store adds a
    // snapshot while brevonctl is working on the same file.
    onRig = [&](TSteppedRig& rig) {
        rig.Clock().Every(20, [&] {
            THistoryStore::TSnapshot s;
            s.cause = QStringLiteral("file opened");
            s.bytes = QByteArray(kCtrlSetSize, char(windowAdded));
            s.file = QStringLiteral("car%1.mem").arg(windowAdded);
            // An add that fails is not counted, so the check below compares only the adds that
            // succeeded.
            if (store.Add(s))
                ++windowAdded;
        });
    };
    const int before = store.Count();
    const TCtlRun run = RunKept({ "write", WriteSetFile(QStringLiteral("tuned.mem"), Tuned()) });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(Held(), Tuned());
    // Without at least one add during the run, the test would not show two writers at once.
    ASSERT_GT(windowAdded, 0) << "the window wrote nothing during the command";

    int window = 0;
    std::vector<std::string> ctl;
    // Since gives newest first; putting each of brevonctl's causes in front turns them into oldest
    // first.
    for (const THistoryStore::TSnapshot& s : Since(before)) {
        if (s.cause == QLatin1String("file opened"))
            ++window;
        else
            ctl.insert(ctl.begin(), s.cause.toStdString());
    }
    // None of the window's snapshots was lost, and none was added by brevonctl.
    EXPECT_EQ(window, windowAdded);
    EXPECT_EQ(ctl, (std::vector<std::string> { "command line", "before write", "after write",
                                                "command line" }));
}
