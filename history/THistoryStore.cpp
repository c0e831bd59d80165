/*
 * Keeps the history of control sets and vehicles in an SQLite file, through a Qt SQL connection
 * whose name is unique to this object. Open prepares the file step by step: it makes the folder
 * and sets aside a file that is foreign, damaged or another program's database. A file from a
 * newer schema is opened read-only. Otherwise it switches to the WAL journal, then creates or
 * migrates the tables. Add writes in IMMEDIATE transactions and merges a repeat of the newest row
 * into its count. A failed open, lock or commit calls Fail, which closes the connection and leaves
 * the state Off. Readers answer in Open or ReadOnly state, and writers only in Open.
 */
#include "history/THistoryStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "protocol/TCtrlSetCompare.h"
#include "settings/Gettext.h"

namespace {

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

// Every stored time has the same UTC form with milliseconds, so comparing the text orders it by
// time; the taken_utc filters and index rely on this.
QString Iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Empty text is bound as NULL, and NULL reads back through toString as an empty string, so both
// read the same.
QVariant Nullable(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The first schema, as the first Brevon with a history made it; later versions are migrations
// from it (Migrate), so that a new file and an old one end the same.
const char* const kSchemaV1[] = {
    "CREATE TABLE vehicle (id INTEGER PRIMARY KEY, plate TEXT, vin TEXT, make TEXT, model TEXT, "
    "year INTEGER, engine TEXT, kit_serial TEXT, controller_serial TEXT, customer TEXT, "
    "phone TEXT, notes TEXT)",
    "CREATE TABLE snapshot (id INTEGER PRIMARY KEY, taken_utc TEXT NOT NULL, "
    "last_utc TEXT NOT NULL, bytes BLOB NOT NULL, fingerprint TEXT NOT NULL, "
    "cause TEXT NOT NULL, adapter_version INTEGER, controller_version INTEGER, file TEXT, "
    "vehicle_id INTEGER REFERENCES vehicle(id), note TEXT, count INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX snapshot_by_vehicle ON snapshot(vehicle_id, id)",
};

// ReadSnapshot reads these by position; 'changed' exists only once Migrate has reached version 2.
const char kColumns[] = "id, taken_utc, last_utc, bytes, fingerprint, cause, adapter_version, "
                        "controller_version, file, vehicle_id, note, count, changed";

// Same order as ReadVehicle reads them by position.
const char kVehicleColumns[] = "id, plate, vin, make, model, year, engine, kit_serial, "
                               "controller_serial, customer, phone, notes";

} // namespace

int THistoryStore::Differences(const QByteArray& a, const QByteArray& b)
{
    // -1 means not comparable; Add and Migrate store it as NULL rather than as a count.
    if (a.size() != kCtrlSetSize || b.size() != kCtrlSetSize)
        return -1;
    return TCtrlSetCompare(SetOf(a), SetOf(b)).Differences();
}

CtrlSet THistoryStore::SetOf(const QByteArray& bytes)
{
    // A shorter blob is padded with zero bytes and a longer one is cut, so FromBytes always gets
    // exactly kCtrlSetSize bytes.
    const QByteArray set = bytes.leftJustified(kCtrlSetSize, '\0', true);
    return CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(set.constData()));
}

namespace {

THistoryStore::TSnapshot ReadSnapshot(const QSqlQuery& q)
{
    THistoryStore::TSnapshot s;
    s.id = q.value(0).toLongLong();
    s.takenUtc = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    s.lastUtc = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
    s.bytes = q.value(3).toByteArray();
    s.fingerprint = q.value(4).toString();
    s.cause = q.value(5).toString();
    // A NULL version reads as 0.
    s.adapterVersion = uint32_t(q.value(6).toLongLong());
    s.controllerVersion = uint16_t(q.value(7).toInt());
    s.file = q.value(8).toString();
    // A NULL vehicle leaves the optional empty rather than holding 0.
    if (!q.value(9).isNull())
        s.vehicleId = q.value(9).toLongLong();
    s.note = q.value(10).toString();
    s.count = q.value(11).toInt();
    // NULL (first snapshot of its vehicle, or not comparable) comes back as -1, matching
    // Differences.
    s.changed = q.value(12).isNull() ? -1 : q.value(12).toInt();
    return s;
}

THistoryStore::TVehicle ReadVehicle(const QSqlQuery& q)
{
    THistoryStore::TVehicle v;
    v.id = q.value(0).toLongLong();
    v.plate = q.value(1).toString();
    v.vin = q.value(2).toString();
    v.make = q.value(3).toString();
    v.model = q.value(4).toString();
    v.year = q.value(5).toInt();
    v.engine = q.value(6).toString();
    v.kitSerial = q.value(7).toString();
    v.controllerSerial = q.value(8).toString();
    v.customer = q.value(9).toString();
    v.phone = q.value(10).toString();
    v.notes = q.value(11).toString();
    return v;
}

// The WHERE clause of a filter; its values are bound in the same order by BindFilter.
QString Where(const THistoryStore::TFilter& f)
{
    // For example, a vehicle and a start day give ' WHERE vehicle_id = ? AND taken_utc >= ?', and
    // an empty filter gives an empty string.
    QStringList terms;
    if (f.vehicleId)
        terms << QStringLiteral("vehicle_id = ?");
    if (f.from.isValid())
        terms << QStringLiteral("taken_utc >= ?");
    if (f.to.isValid())
        terms << QStringLiteral("taken_utc < ?");
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void BindFilter(QSqlQuery& q, const THistoryStore::TFilter& f)
{
    // The values must be added in exactly the order Where wrote its placeholders.
    if (f.vehicleId)
        q.addBindValue(qint64(*f.vehicleId));
    // The user's days begin at local midnight; the store keeps UTC.
    if (f.from.isValid())
        q.addBindValue(Iso(f.from.startOfDay()));
    // The end day is inclusive: to = the 3rd binds local midnight at the start of the 4th with a
    // strict '<', so everything taken on the 3rd stays in.
    if (f.to.isValid())
        q.addBindValue(Iso(f.to.addDays(1).startOfDay()));
}

// Whether the file holds something other than an SQLite database: then it is kept aside.
bool Foreign(const QString& path)
{
    QFile file(path);
    // An empty file counts as SQLite (it opens as a new database); an unreadable one is left for
    // OpenDatabase to report.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // sizeof includes the terminating zero, but startsWith compares only the 15 visible
    // characters, so any non-empty file shorter than that counts as foreign.
    return !file.read(sizeof kSqliteHeader).startsWith(kSqliteHeader);
}

} // namespace

// A fresh name per object, so two stores in one process never close or remove each other's
// connection.
THistoryStore::THistoryStore()
    : FConnection(QStringLiteral("brevon-history-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

THistoryStore::~THistoryStore()
{
    Close();
}

QString THistoryStore::DefaultPath(bool demo)
{
    // Brevon's folder whichever program asks (brevonctl has a name of its own).
    const QString name = QCoreApplication::applicationName();
    // AppDataLocation is built from the application name, so the name is swapped only for this
    // lookup and restored before returning.
    QCoreApplication::setApplicationName(QStringLiteral("Brevon"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(name);
    // The folder is not made here; Open makes it. The demo flag only picks another file name in
    // the same folder.
    return folder + (demo ? QStringLiteral("/demo-history.sqlite") : QStringLiteral("/history.sqlite"));
}

// Uses a throwaway in-memory connection; empty when the driver cannot open one.
QString THistoryStore::SqliteVersion()
{
    const QString name = QStringLiteral("brevon-sqlite-version");
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next())
                version = q.value(0).toString();
        }
    }
    // Runs after the block has ended db and the query, because Qt's removeDatabase expects no live
    // handles on the name.
    QSqlDatabase::removeDatabase(name);
    return version;
}

QString THistoryStore::Fingerprint(const QByteArray& bytes)
{
    // The SHA-256 of the bytes as 64 lowercase hex characters; Add stores it beside them.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void THistoryStore::Close()
{
    if (QSqlDatabase::contains(FConnection)) {
        // The false argument keeps database() from reopening the connection just to close it.
        QSqlDatabase::database(FConnection, false).close();
        QSqlDatabase::removeDatabase(FConnection);
    }
    // Off even when no connection existed, so a Close before any Open leaves the store
    // consistently off.
    FState = TState::Off;
}

void THistoryStore::Fail(const QString& why)
{
    Close();
    // Notice keeps the reason until the next Open clears it.
    FNotice = _("The history is off for this run: %1").arg(why);
}

void THistoryStore::DeferCheckpoints()
{
    // With automatic checkpoints off, pages stay in the WAL file until Checkpoint is called;
    // nothing is done unless the store is open for writing.
    if (FState == TState::Open)
        QSqlQuery(QSqlDatabase::database(FConnection)).exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
}

void THistoryStore::Checkpoint()
{
    // PASSIVE: never waits for another writer (brevonctl); what it cannot copy waits for the next.
    if (FState == TState::Open)
        QSqlQuery(QSqlDatabase::database(FConnection)).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

THistoryStore::TState THistoryStore::Open(const QString& path)
{
    // Open may be called again: it starts from a closed connection with no notice and no
    // kept-aside name, so whatever they hold afterwards comes from this call.
    Close();
    FPath = path;
    FNotice.clear();
    FKeptAside.clear();
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        Fail(_("its folder %1 cannot be made.").arg(QDir::toNativeSeparators(info.absolutePath())));
        return FState;
    }
    // A file that is not SQLite is renamed aside before SQLite touches it, and a new file is made
    // at the same path.
    if (Foreign(path) && !KeepAside(path, _("it is not a history file")))
        return FState;
    if (!OpenDatabase(path, false))
        return FState;
    // A damaged file is moved aside with its journals, and an empty file is opened in its place.
    if (!Healthy()) {
        Close();
        if (!KeepAside(path, _("it is damaged")) || !OpenDatabase(path, false))
            return FState;
    }
    // 0 is both a new empty file and a database without this schema; HasTables tells the two
    // apart.
    int version = UserVersion();
    if (version == 0 && HasTables()) {
        // Another program's database: left as it is, beside the history started anew.
        Close();
        if (!KeepAside(path, _("it is not a history file")) || !OpenDatabase(path, false))
            return FState;
        version = UserVersion();
    }
    // kSchemaVersion is the newest layout this code knows; a higher user_version means columns it
    // may not know.
    if (version > kSchemaVersion) {
        // A newer Brevon's file: read what can be read, change nothing.
        Close();
        // The notice is set only when the read-only open succeeds; otherwise Fail's notice stands
        // and the state is Off.
        if (OpenDatabase(path, true)) {
            FNotice = _("The history file %1 is from a newer Brevon: it is shown, and this run "
                        "adds nothing to it.")
                          .arg(QDir::toNativeSeparators(path));
        }
        return FState;
    }
    // journal_mode answers with the mode now in force, so the answer 'wal' is the only proof that
    // the switch took.
    QSqlQuery wal(QSqlDatabase::database(FConnection));
    // The window and brevonctl may write at once; a folder that takes no journal fails here.
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next()
        || wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        const QString why = wal.lastError().text();
        // The query is let go before Fail removes the connection it uses.
        wal = QSqlQuery();
        Fail(why.isEmpty() ? _("its journal cannot be kept") : why);
        return FState;
    }
    wal = QSqlQuery();
    // Commits reach the file at once and the disk at checkpoints: a killed program loses
    // nothing committed, and a snapshot costs no wait for the disk.
    QSqlQuery(QSqlDatabase::database(FConnection)).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Version 0 means a new file, so the tables are made; versions 1 up to kSchemaVersion minus
    // one are migrated; kSchemaVersion needs nothing.
    if ((version == 0 && !CreateSchema()) || (version > 0 && version < kSchemaVersion && !Migrate(version))) {
        Fail(FLastError.isEmpty() ? _("its tables cannot be made") : FLastError);
        return FState;
    }
    // Open here.
    return FState;
}

bool THistoryStore::OpenDatabase(const QString& path, bool readOnly)
{
    // Reuses FConnection, which Close has removed before every call in Open.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    db.setDatabaseName(path);
    // The busy time-out makes SQLite wait up to kBusyTimeoutMs for another writer's lock instead
    // of failing at once.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString why = db.lastError().text();
        // The handle is dropped before Fail removes the connection.
        db = QSqlDatabase();
        Fail(why);
        return false;
    }
    // The state says which writers may run: only Open allows Add, SetNote and SaveVehicle.
    FState = readOnly ? TState::ReadOnly : TState::Open;
    return true;
}

bool THistoryStore::Healthy() const
{
    QSqlQuery check(QSqlDatabase::database(FConnection));
    // quick_check returns the single row 'ok' on a sound file; any other first row, or a failed
    // query, counts as damaged.
    return check.exec(QStringLiteral("PRAGMA quick_check")) && check.next()
        && check.value(0).toString() == QLatin1String("ok");
}

bool THistoryStore::HasTables() const
{
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // Any row of sqlite_master counts, whether table, index, view or trigger.
    return q.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")) && q.next();
}

bool THistoryStore::Begin()
{
    // The write lock is taken now, waiting the busy time-out for another writer, rather than
    // at the first write, where SQLite would refuse at once a transaction that had read
    // before the other writer's commit.
    return QSqlQuery(QSqlDatabase::database(FConnection)).exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool THistoryStore::Commit()
{
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // A failed COMMIT is rolled back here so that the connection is not left inside a transaction;
    // FLastError keeps why for the caller.
    if (q.exec(QStringLiteral("COMMIT")))
        return true;
    FLastError = q.lastError().text();
    q.exec(QStringLiteral("ROLLBACK"));
    return false;
}

void THistoryStore::Rollback()
{
    QSqlQuery(QSqlDatabase::database(FConnection)).exec(QStringLiteral("ROLLBACK"));
}

int THistoryStore::UserVersion() const
{
    QSqlQuery q(QSqlDatabase::database(FConnection));
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
}

bool THistoryStore::CreateSchema()
{
    // Takes the write lock before looking, so two programs creating at once cannot both make the
    // tables.
    if (!Begin())
        return false;
    // Another Brevon may have made it while this one waited for the lock.
    if (UserVersion() != 0) {
        const int version = UserVersion();
        if (!Commit())
            return false;
        // The other program made the schema first: this transaction only read, so it is committed,
        // and the schema is migrated if it is older.
        return version >= kSchemaVersion || Migrate(version);
    }
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // All three statements and the version run in one transaction, so a failure leaves no
    // half-made tables.
    for (const char* statement : kSchemaV1) {
        if (!q.exec(QString::fromLatin1(statement))) {
            FLastError = q.lastError().text();
            Rollback();
            return false;
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = 1"))) {
        FLastError = q.lastError().text();
        Rollback();
        return false;
    }
    if (!Commit())
        return false;
    // The new file then goes through the same migrations as an old one, so both end with the same
    // columns.
    return Migrate(1);
}

bool THistoryStore::Migrate(int from)
{
    QSqlDatabase db = QSqlDatabase::database(FConnection);
    if (!Begin())
        return false;
    // Another Brevon may have migrated it while this one waited for the lock.
    from = UserVersion();
    if (from >= kSchemaVersion)
        return Commit();
    QSqlQuery q(db);
    bool done = true;
    if (from < 2) {
        // The number of changed settings, worked out once for the rows already there, so that
        // a list of many snapshots needs no comparison.
        done = q.exec(QStringLiteral("ALTER TABLE snapshot ADD COLUMN changed INTEGER"))
            && q.exec(QStringLiteral("CREATE INDEX snapshot_by_time ON snapshot(taken_utc)"))
            && q.exec(QStringLiteral("SELECT id, bytes, vehicle_id FROM snapshot ORDER BY id"));
        std::vector<std::pair<qint64, int>> changed;
        // Keyed by vehicle id, with -1 for snapshots without a vehicle, so those form a chain of
        // their own.
        QHash<qint64, QByteArray> last; // per vehicle; -1 for none
        while (done && q.next()) {
            const qint64 vehicle = q.value(2).isNull() ? -1 : q.value(2).toLongLong();
            const QByteArray bytes = q.value(1).toByteArray();
            const auto before = last.constFind(vehicle);
            // Within each vehicle the rows are walked in id order: for ids 3, 5 and 9, id 3 gets
            // -1 (nothing before it), id 5 the differences from 3, and id 9 those from 5.
            changed.emplace_back(q.value(0).toLongLong(),
                                 before == last.cend() ? -1
                                                       : THistoryStore::Differences(*before, bytes));
            last.insert(vehicle, bytes);
        }
        QSqlQuery update(db);
        done = done && update.prepare(QStringLiteral("UPDATE snapshot SET changed = ? WHERE id = ?"));
        for (const auto& [id, n] : changed) {
            if (!done)
                break;
            // -1 is stored as NULL, like Add does for a first snapshot.
            update.addBindValue(n < 0 ? QVariant() : QVariant(n));
            update.addBindValue(id);
            done = update.exec();
        }
    }
    // The version is written last in the same transaction, so a failure rolls back the column,
    // index and counts together, and the next Open tries again.
    done = done && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (!done) {
        FLastError = q.lastError().text();
        Rollback();
        return false;
    }
    return Commit();
}

int THistoryStore::Changed(const QByteArray& bytes, std::optional<int64_t> vehicleId) const
{
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // The vehicle test is spliced into the text because '= NULL' never matches in SQL; with no
    // vehicle it reads 'IS NULL' and nothing is bound.
    q.prepare(QStringLiteral("SELECT bytes FROM snapshot WHERE vehicle_id %1 ORDER BY id DESC LIMIT 1")
                  .arg(vehicleId ? QStringLiteral("= ?") : QStringLiteral("IS NULL")));
    if (vehicleId)
        q.addBindValue(qint64(*vehicleId));
    // Compares with the newest snapshot of that vehicle whatever its cause; -1 when there is none
    // or either set is not whole.
    return q.exec() && q.next() ? Differences(q.value(0).toByteArray(), bytes) : -1;
}

bool THistoryStore::KeepAside(const QString& path, const QString& why)
{
    // The path plus the UTC time to the second and '.kept'; a second set-aside within the same
    // second finds the name taken, the rename fails, and the store goes off.
    const QString aside = path + QStringLiteral(".")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".kept");
    if (!QFile::rename(path, aside)) {
        Fail(_("%1 cannot be used (%2) nor moved aside.").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    // The journal files of the old file belong to it and go with it.
    for (const char* journal : { "-wal", "-shm" }) {
        const QString name = path + QLatin1String(journal);
        if (QFile::exists(name))
            QFile::rename(name, aside + QLatin1String(journal));
    }
    // KeptAside and Notice tell the user where the old file went; Open clears both before its next
    // attempt.
    FKeptAside = aside;
    FNotice = _("The history file %1 could not be used (%2): it was kept as %3, and a new one "
                "was started.")
                  .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(aside));
    return true;
}

bool THistoryStore::Add(TSnapshot s, const QDateTime& nowUtc)
{
    // Read-only and off stores take nothing.
    if (FState != TState::Open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(FConnection);
    FLastError.clear();
    // Begin has already waited the busy time-out, so a refusal here turns the history off for the
    // rest of the run.
    if (!Begin()) {
        // Another writer held the file for longer than the busy time-out.
        Fail(_("the history file stayed locked by another program"));
        return false;
    }
    s.fingerprint = Fingerprint(s.bytes);
    QSqlQuery q(db);
    // Read inside the write lock, so another writer's newest row is seen and two programs cannot
    // both add the same repeat.
    q.exec(QStringLiteral("SELECT id, cause, bytes, file, vehicle_id FROM snapshot "
                          "ORDER BY id DESC LIMIT 1"));
    // A repeat is the newest row of the whole table with the same cause, bytes, file and vehicle.
    // For example, two reads of an unchanged controller in a row give one row with count 2; a
    // read, a file save and a read give three rows.
    const bool same = q.next() && q.value(1).toString() == s.cause
        && q.value(2).toByteArray() == s.bytes && q.value(3).toString() == s.file
        && (q.value(4).isNull() ? !s.vehicleId : s.vehicleId && q.value(4).toLongLong() == *s.vehicleId);
    bool done;
    if (same) {
        const qint64 id = q.value(0).toLongLong();
        // Set before the update runs; if the update fails, Fail turns the store off and Add
        // returns false.
        FLastAddedId = id;
        q.prepare(QStringLiteral("UPDATE snapshot SET count = count + 1, last_utc = ? WHERE id = ?"));
        q.addBindValue(Iso(nowUtc));
        q.addBindValue(id);
        done = q.exec();
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO snapshot (taken_utc, last_utc, bytes, fingerprint, cause, "
            "adapter_version, controller_version, file, vehicle_id, note, changed) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(Iso(nowUtc));
        q.addBindValue(Iso(nowUtc));
        q.addBindValue(s.bytes);
        q.addBindValue(s.fingerprint);
        q.addBindValue(s.cause);
        q.addBindValue(qint64(s.adapterVersion));
        q.addBindValue(int(s.controllerVersion));
        q.addBindValue(Nullable(s.file));
        q.addBindValue(s.vehicleId ? QVariant(qint64(*s.vehicleId)) : QVariant());
        q.addBindValue(Nullable(s.note));
        // Runs inside the transaction before the insert, so it compares with the previous snapshot
        // of the same vehicle; count takes its default of 1.
        const int changed = Changed(s.bytes, s.vehicleId);
        q.addBindValue(changed < 0 ? QVariant() : QVariant(changed));
        done = q.exec();
        if (done)
            FLastAddedId = q.lastInsertId().toLongLong();
    }
    if (!done) {
        FLastError = q.lastError().text();
        Rollback();
    }
    // A failed statement has been rolled back here, and a failed Commit rolls back itself, so
    // either way no transaction is left open.
    if (!done || !Commit()) {
        // A full disk or a file taken away: the run goes on without history, and says why.
        q = QSqlQuery();
        db = QSqlDatabase();
        Fail(FLastError);
        return false;
    }
    return true;
}

std::vector<THistoryStore::TSnapshot> THistoryStore::Snapshots(const TFilter& filter, int offset,
                                                               int limit) const
{
    std::vector<TSnapshot> out;
    // A read-only store still lists; only Off gives nothing.
    if (FState == TState::Off)
        return out;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    q.setForwardOnly(true);
    // With a date bound the time index gives the order, so a page is read without sorting every
    // row of the range; otherwise the ids do.
    const bool dated = filter.from.isValid() || filter.to.isValid();
    // For example, a vehicle filter with a page of 50 after 100 rows reads 'SELECT … WHERE
    // vehicle_id = ? ORDER BY id DESC LIMIT ? OFFSET ?', bound as vehicle, 50 and 100.
    q.prepare(QStringLiteral("SELECT %1 FROM snapshot%2 ORDER BY %3 LIMIT ? OFFSET ?")
                  .arg(QLatin1String(kColumns), Where(filter),
                       dated ? QStringLiteral("taken_utc DESC, id DESC") : QStringLiteral("id DESC")));
    BindFilter(q, filter);
    // Limit and offset follow the filter's values because their placeholders come after the WHERE
    // clause.
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec())
        return out;
    while (q.next())
        out.push_back(ReadSnapshot(q));
    return out;
}

int THistoryStore::Count(const TFilter& filter) const
{
    if (FState == TState::Off)
        return 0;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM snapshot") + Where(filter));
    BindFilter(q, filter);
    // 0 both for an empty result and for a failed query.
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

std::optional<THistoryStore::TSnapshot> THistoryStore::Snapshot(int64_t id) const
{
    if (FState == TState::Off)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    q.prepare(QStringLiteral("SELECT %1 FROM snapshot WHERE id = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(qint64(id));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return ReadSnapshot(q);
}

std::optional<THistoryStore::TSnapshot> THistoryStore::Newest(int64_t vehicleId) const
{
    if (FState == TState::Off)
        return std::nullopt;
    // A file opened or saved tells what the file holds, not the controller.
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // Reads, restores, loads, command-line reads and writes all count; only the two file causes
    // are left out.
    q.prepare(QStringLiteral("SELECT %1 FROM snapshot WHERE vehicle_id = ? AND cause NOT IN "
                             "('file opened', 'file saved') ORDER BY id DESC LIMIT 1")
                  .arg(QLatin1String(kColumns)));
    q.addBindValue(qint64(vehicleId));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return ReadSnapshot(q);
}

bool THistoryStore::SetNote(int64_t id, const QString& note)
{
    if (FState != TState::Open)
        return false;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    q.prepare(QStringLiteral("UPDATE snapshot SET note = ? WHERE id = ?"));
    // A note of blanks only is stored as NULL, which clears it.
    q.addBindValue(Nullable(note.trimmed()));
    q.addBindValue(qint64(id));
    // False when no row has this id, even though the query itself ran.
    return q.exec() && q.numRowsAffected() == 1;
}

QString THistoryStore::TVehicle::Title() const
{
    // Missing parts drop out: make 'A' with no model gives 'A', and plate 'P 1' with make 'A' and
    // model 'B' gives 'P 1 (A B)'.
    const QString car = QStringList { make, model }.join(QLatin1Char(' ')).trimmed();
    if (plate.isEmpty())
        return car;
    return car.isEmpty() ? plate : plate + QStringLiteral(" (") + car + QLatin1Char(')');
}

bool THistoryStore::SaveVehicle(TVehicle& v)
{
    if (FState != TState::Open)
        return false;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // Id 0 means a new vehicle; otherwise the row with this id is updated.
    if (v.id == 0)
        q.prepare(QStringLiteral("INSERT INTO vehicle (plate, vin, make, model, year, engine, "
                                 "kit_serial, controller_serial, customer, phone, notes) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    else
        q.prepare(QStringLiteral("UPDATE vehicle SET plate = ?, vin = ?, make = ?, model = ?, "
                                 "year = ?, engine = ?, kit_serial = ?, controller_serial = ?, "
                                 "customer = ?, phone = ?, notes = ? WHERE id = ?"));
    // Bound in column order; every text is trimmed, and empty text becomes NULL.
    for (const QString* text : { &v.plate, &v.vin, &v.make, &v.model })
        q.addBindValue(Nullable(text->trimmed()));
    // A year of 0 or less is stored as NULL.
    q.addBindValue(v.year > 0 ? QVariant(v.year) : QVariant());
    for (const QString* text : { &v.engine, &v.kitSerial, &v.controllerSerial, &v.customer,
                                 &v.phone, &v.notes })
        q.addBindValue(Nullable(text->trimmed()));
    // The id binds last, to the WHERE placeholder of the update.
    if (v.id != 0)
        q.addBindValue(qint64(v.id));
    if (!q.exec())
        return false;
    // A new vehicle gets its id written back into `v`, so a second save updates the same row.
    if (v.id == 0)
        v.id = q.lastInsertId().toLongLong();
    return true;
}

std::vector<THistoryStore::TVehicle> THistoryStore::Vehicles() const
{
    std::vector<TVehicle> out;
    if (FState == TState::Off)
        return out;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    // Case-insensitive by plate, with the id breaking ties; SQLite puts NULL plates first.
    if (!q.exec(QStringLiteral("SELECT %1 FROM vehicle ORDER BY plate COLLATE NOCASE, id")
                    .arg(QLatin1String(kVehicleColumns))))
        return out;
    while (q.next())
        out.push_back(ReadVehicle(q));
    return out;
}

std::optional<THistoryStore::TVehicle> THistoryStore::Vehicle(int64_t id) const
{
    // Loads the whole list and scans it for the id.
    for (TVehicle& v : Vehicles())
        if (v.id == id)
            return std::move(v);
    return std::nullopt;
}

std::optional<THistoryStore::TVehicle> THistoryStore::VehicleByPlate(const QString& plate) const
{
    const auto key = [](const QString& text) {
        QString k = text.toUpper();
        // Spaces and hyphens are ignored and case folded, so 'ab-12 c' and 'AB12C' match.
        k.remove(QRegularExpression(QStringLiteral("[\\s-]")));
        return k;
    };
    const QString wanted = key(plate);
    // A plate with nothing left after that matches no vehicle, not even one without a plate.
    if (wanted.isEmpty())
        return std::nullopt;
    // With duplicate plates, the first in the list's plate order wins.
    for (TVehicle& v : Vehicles())
        if (key(v.plate) == wanted)
            return std::move(v);
    return std::nullopt;
}
