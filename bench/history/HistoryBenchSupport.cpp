/*
 * Builds the control sets, snapshots and long SQLite history that the history benchmarks share,
 * and turns their figures into counters. MakeLongHistory first lets THistoryStore make the schema
 * and the vehicles, then fills the snapshot table through a named Qt SQL connection of its own, in
 * one transaction. LongHistory makes that file once per run and ends the program when it cannot.
 * StoreBytes measures a store from outside, and TTimes and HoldTo report timings and fail a
 * benchmark that misses its goal.
 */
#include "HistoryBenchSupport.h"

#include "protocol/CtrlSet.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

namespace HistoryBench {

QDateTime FirstTime()
{
    return QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
}

QByteArray DistinctSet(int i)
{
    CtrlSet s;
    s.Flags = 0x05;
    s.PulsoVuelta = 2;
    s.TimArrSonda = 30;
    s.PosInteg = 14;
    s.RpmReacL = 1800;
    s.RpmReacH = 2500;
    s.SondaIdeal = 450;
    s.SondaPobre = 200;
    s.SondaRica = 700;
    // Only this and CutOffLRpm depend on i: i = 499 gives (499, 1000) and i = 500 gives (0, 1001),
    // so every i up to the uint16_t limit of CutOffLRpm yields a different set.
    s.AperturaPos = uint16_t(i % 500);
    s.AperturaPosMin = 40;
    s.AperturaPosMax = 480;
    s.CutOffLTps = 60;
    s.CutOffLRpm = uint16_t(1000 + i / 500);
    s.CutOffLPos = 20;
    s.CutOffHTps = 900;
    s.CutOffHRpm = 5800;
    s.CutOffHPos = 480;
    s.SimLTim = 40;
    s.SimLLev = 150;
    s.SimHTim = 40;
    s.SimHLev = 750;
    s.SimCutOffLevel = 100;
    s.Sim2RPM = 3000;
    s.Sim2LTim = 20;
    s.Sim2HTim = 20;
    const CtrlSet::TBytes bytes = s.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

THistoryStore::TSnapshot Snapshot(int i)
{
    THistoryStore::TSnapshot s;
    s.bytes = DistinctSet(i);
    s.cause = QStringLiteral("read");
    s.adapterVersion = 0x0171;
    s.controllerVersion = 0x0104;
    return s;
}

namespace {

QString Iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// The store sits in its own block, so it is destroyed before the second connection opens the same
// file.
bool MakeLongHistory(const QString& path, int count)
{
    {
        // The schema and the vehicles as the store makes them.
        THistoryStore store;
        if (store.Open(path) != THistoryStore::TState::Open) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(store.Notice()));
            return false;
        }
        for (int v = 1; v <= kVehicles; ++v) {
            THistoryStore::TVehicle vehicle;
            vehicle.plate = QStringLiteral("%1 BRV %2").arg(1000 + v * 37).arg(QChar(u'A' + v));
            vehicle.make = QStringLiteral("Make %1").arg(v % 5);
            vehicle.model = QStringLiteral("Model %1").arg(v);
            vehicle.year = 2005 + v % 15;
            if (!store.SaveVehicle(vehicle))
                return false;
        }
    }
    const QString name = QStringLiteral("bench-history-fill");
    bool done = false;
    {
        // The connection is named, so it stays apart from any default connection; removeDatabase
        // below needs this block closed first, with no QSqlDatabase or QSqlQuery left holding it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        done = db.open() && db.transaction();
        QSqlQuery q(db);
        done = done && q.prepare(QStringLiteral(
                   "INSERT INTO snapshot (taken_utc, last_utc, bytes, fingerprint, cause, "
                   "adapter_version, controller_version, file, vehicle_id, note, count, changed) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        static const char* const kCauses[] = { "read", "before write", "after write", "read",
                                                "file opened", "read", "restored", "file saved" };
        QHash<int, QByteArray> last; // per vehicle, 0 for none
        const QDateTime first = FirstTime();
        for (int i = 0; done && i < count; ++i) {
            const int run = i / 50;
            // With kVehicles 20: i = 100 is run 2, on vehicle 3; i = 475 is run 9, on no vehicle
            // (0); i = 1000 is run 20, on vehicle 1.
            const int vehicle = run % 10 == 9 ? 0 : run % kVehicles + 1;
            const QString cause = QString::fromLatin1(kCauses[i % std::size(kCauses)]);
            const bool withFile = cause.startsWith(QLatin1String("file"));
            const QByteArray bytes = DistinctSet(i);
            const QDateTime taken = first.addSecs(qint64(i) * kStepSeconds);
            // One read in seven is counted three times, and its last_utc is set 90 s after
            // taken_utc.
            const int times = cause == QLatin1String("read") && i % 7 == 0 ? 3 : 1;
            const auto before = last.constFind(vehicle);
            // The first snapshot for each key, including key 0 for no vehicle, has nothing to
            // compare against, so changed is -1 and is bound as NULL.
            const int changed = before == last.cend() ? -1 : THistoryStore::Differences(*before, bytes);
            last.insert(vehicle, bytes);
            q.addBindValue(Iso(taken));
            q.addBindValue(Iso(times > 1 ? taken.addSecs(90) : taken));
            q.addBindValue(bytes);
            q.addBindValue(THistoryStore::Fingerprint(bytes));
            q.addBindValue(cause);
            q.addBindValue(qint64(0x0171));
            q.addBindValue(0x0104);
            q.addBindValue(withFile ? QVariant(QStringLiteral("/home/installer/sets/car-%1.mem").arg(vehicle))
                                    : QVariant());
            q.addBindValue(vehicle ? QVariant(qint64(vehicle)) : QVariant());
            q.addBindValue(i % 997 == 0 ? QVariant(QStringLiteral("tuned after the road test")) : QVariant());
            q.addBindValue(times);
            q.addBindValue(changed < 0 ? QVariant() : QVariant(changed));
            done = q.exec();
        }
        if (!done)
            std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(path),
                         qPrintable(q.lastError().text().isEmpty() ? db.lastError().text()
                                                                   : q.lastError().text()));
        done = done && db.commit();
        // The prepared query is released before the checkpoint and the close; the checkpoint
        // copies the journal into the database and empties it.
        q = QSqlQuery();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

const QString& LongHistory()
{
    // The folder is static, so the file lasts for the whole run, and the folder is removed with it
    // when the program ends.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString p = folder.filePath(QStringLiteral("history.sqlite"));
        if (!folder.isValid() || !MakeLongHistory(p, kLongHistory))
            std::exit(1);
        return p;
    }();
    return path;
}

int64_t StoreBytes(const QString& path)
{
    const QString name = QStringLiteral("bench-history-size");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // After the truncating checkpoint the journal should be empty, but its file is still counted
    // in case it was not emptied.
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

double TTimes::Mean() const
{
    return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
}

void TTimes::Report(benchmark::State& state, double goal) const
{
    if (ms.empty())
        return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["mean_ms"] = Mean();
    // The index is n·99/100, capped at the last element: 200 runs give index 198, while 10 runs
    // give index 9, the worst.
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state.counters["max_ms"] = sorted.back();
    // upper_bound counts only the runs strictly longer than goal; with a goal of 0, every run that
    // took any time at all is counted.
    state.counters["over_goal"] = double(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), goal));
}

void HoldTo(benchmark::State& state, const char* what, double value, double goal, const char* unit)
{
    // When the state already holds an error, it returns at once, so the first missed goal stays as
    // the message.
    if (value <= goal || state.error_occurred())
        return;
    static std::string message; // SkipWithError keeps the pointer
    message = std::string(what) + " " + std::to_string(value) + " " + unit + ", over the goal of "
        + std::to_string(goal) + " " + unit;
    state.SkipWithError(message.c_str());
}

} // namespace HistoryBench
