#include "history/THistoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "settings/Gettext.h"

namespace {

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

const char* const kSchema[] = {
    "CREATE TABLE vehicle (id INTEGER PRIMARY KEY, plate TEXT, vin TEXT, make TEXT, model TEXT, "
    "year INTEGER, engine TEXT, kit_serial TEXT, controller_serial TEXT, customer TEXT, "
    "phone TEXT, notes TEXT)",
    "CREATE TABLE snapshot (id INTEGER PRIMARY KEY, taken_utc TEXT NOT NULL, "
    "last_utc TEXT NOT NULL, bytes BLOB NOT NULL, fingerprint TEXT NOT NULL, "
    "cause TEXT NOT NULL, adapter_version INTEGER, controller_version INTEGER, file TEXT, "
    "vehicle_id INTEGER REFERENCES vehicle(id), note TEXT, count INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX snapshot_by_vehicle ON snapshot(vehicle_id, id)",
};

QString Iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QVariant Nullable(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Whether the file holds something other than an SQLite database: then it is kept aside.
bool Foreign(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    return !file.read(sizeof kSqliteHeader).startsWith(kSqliteHeader);
}

} // namespace

THistoryStore::THistoryStore()
    : FConnection(QStringLiteral("brevon-history-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

THistoryStore::~THistoryStore()
{
    Close();
}

QString THistoryStore::Fingerprint(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void THistoryStore::Close()
{
    if (QSqlDatabase::contains(FConnection)) {
        QSqlDatabase::database(FConnection, false).close();
        QSqlDatabase::removeDatabase(FConnection);
    }
    FState = TState::Off;
}

void THistoryStore::Fail(const QString& why)
{
    Close();
    FNotice = _("The history is off for this run: %1").arg(why);
}

THistoryStore::TState THistoryStore::Open(const QString& path)
{
    Close();
    FPath = path;
    FNotice.clear();
    FKeptAside.clear();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        Fail(_("its folder %1 cannot be made.").arg(QDir::toNativeSeparators(info.absolutePath())));
        return FState;
    }
    if (Foreign(path) && !KeepAside(path, _("it is not a history file")))
        return FState;
    if (!OpenDatabase(path, false))
        return FState;
    if (!Healthy()) {
        Close();
        if (!KeepAside(path, _("it is damaged")) || !OpenDatabase(path, false))
            return FState;
    }
    const int version = UserVersion();
    if (version > kSchemaVersion) {
        // A newer Brevon's file: read what can be read, change nothing.
        Close();
        if (OpenDatabase(path, true)) {
            FNotice = _("The history file %1 is from a newer Brevon: it is shown, and this run "
                        "adds nothing to it.")
                          .arg(QDir::toNativeSeparators(path));
        }
        return FState;
    }
    QSqlQuery wal(QSqlDatabase::database(FConnection));
    // The window and brevonctl may write at once; a folder that takes no journal fails here.
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next()
        || wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        const QString why = wal.lastError().text();
        wal = QSqlQuery();
        Fail(why.isEmpty() ? _("its journal cannot be kept") : why);
        return FState;
    }
    wal = QSqlQuery();
    if (version == 0 && !CreateSchema()) {
        Fail(QSqlDatabase::database(FConnection).lastError().text());
        return FState;
    }
    return FState;
}

bool THistoryStore::OpenDatabase(const QString& path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        Fail(why);
        return false;
    }
    FState = readOnly ? TState::ReadOnly : TState::Open;
    return true;
}

bool THistoryStore::Healthy() const
{
    QSqlQuery check(QSqlDatabase::database(FConnection));
    return check.exec(QStringLiteral("PRAGMA quick_check")) && check.next()
        && check.value(0).toString() == QLatin1String("ok");
}

int THistoryStore::UserVersion() const
{
    QSqlQuery q(QSqlDatabase::database(FConnection));
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
}

bool THistoryStore::CreateSchema()
{
    QSqlDatabase db = QSqlDatabase::database(FConnection);
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    for (const char* statement : kSchema) {
        if (!q.exec(QString::fromLatin1(statement))) {
            db.rollback();
            return false;
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool THistoryStore::KeepAside(const QString& path, const QString& why)
{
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
    FKeptAside = aside;
    FNotice = _("The history file %1 could not be used (%2): it was kept as %3, and a new one "
                "was started.")
                  .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(aside));
    return true;
}

bool THistoryStore::Add(TSnapshot s, const QDateTime& nowUtc)
{
    if (FState != TState::Open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(FConnection);
    if (!db.transaction())
        return false;
    s.fingerprint = Fingerprint(s.bytes);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT id, cause, bytes, file, vehicle_id FROM snapshot "
                          "ORDER BY id DESC LIMIT 1"));
    const bool same = q.next() && q.value(1).toString() == s.cause
        && q.value(2).toByteArray() == s.bytes && q.value(3).toString() == s.file
        && (q.value(4).isNull() ? !s.vehicleId : s.vehicleId && q.value(4).toLongLong() == *s.vehicleId);
    bool done;
    if (same) {
        const qint64 id = q.value(0).toLongLong();
        q.prepare(QStringLiteral("UPDATE snapshot SET count = count + 1, last_utc = ? WHERE id = ?"));
        q.addBindValue(Iso(nowUtc));
        q.addBindValue(id);
        done = q.exec();
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO snapshot (taken_utc, last_utc, bytes, fingerprint, cause, "
            "adapter_version, controller_version, file, vehicle_id, note) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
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
        done = q.exec();
    }
    if (!done) {
        db.rollback();
        return false;
    }
    return db.commit();
}

std::vector<THistoryStore::TSnapshot> THistoryStore::Snapshots(std::optional<int64_t> vehicleId,
                                                               int limit) const
{
    std::vector<TSnapshot> out;
    if (FState == TState::Off)
        return out;
    QSqlQuery q(QSqlDatabase::database(FConnection));
    q.prepare(QStringLiteral("SELECT id, taken_utc, last_utc, bytes, fingerprint, cause, "
                             "adapter_version, controller_version, file, vehicle_id, note, count "
                             "FROM snapshot %1 ORDER BY id DESC LIMIT ?")
                  .arg(vehicleId ? QStringLiteral("WHERE vehicle_id = ?") : QString()));
    if (vehicleId)
        q.addBindValue(qint64(*vehicleId));
    q.addBindValue(limit);
    if (!q.exec())
        return out;
    while (q.next()) {
        TSnapshot s;
        s.id = q.value(0).toLongLong();
        s.takenUtc = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        s.lastUtc = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
        s.bytes = q.value(3).toByteArray();
        s.fingerprint = q.value(4).toString();
        s.cause = q.value(5).toString();
        s.adapterVersion = uint32_t(q.value(6).toLongLong());
        s.controllerVersion = uint16_t(q.value(7).toInt());
        s.file = q.value(8).toString();
        if (!q.value(9).isNull())
            s.vehicleId = q.value(9).toLongLong();
        s.note = q.value(10).toString();
        s.count = q.value(11).toInt();
        out.push_back(std::move(s));
    }
    return out;
}
