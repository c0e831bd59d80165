#pragma once

#include "history/THistoryStore.h"
#include "session/TControllerSession.h"

#include <QObject>

#include <optional>

// Keeps every control set a session sees in the history store, with what caused it, the
// versions, the file and the chosen vehicle. It also knows the set held before the last write
// of this run (for undo) and tells when a read controller does not hold the set last seen on
// the chosen vehicle.
class THistoryRecorder : public QObject {
    Q_OBJECT
public:
    THistoryRecorder(THistoryStore& store, TControllerSession& session, QObject* parent = nullptr);

    // The vehicle the snapshots belong to from now on; none when unset.
    void SetVehicle(std::optional<int64_t> vehicleId);
    std::optional<int64_t> VehicleId() const { return FVehicleId; }
    // Reads are kept as made from the command line.
    void SetCommandLine(bool commandLine) { FCommandLine = commandLine; }

    // A control-set file written outside the session (from the history itself).
    void KeepFileSaved(const QByteArray& bytes, const QString& file);

    // The set the controller held before the last write it acknowledged in this run.
    std::optional<QByteArray> BeforeLastWrite() const { return FBeforeLastWrite; }
    // The id of the last snapshot kept; 0 before the first.
    int64_t LastId() const { return FLastId; }

    // The key a cause is stored under, and its text for the user.
    static QString CauseKey(TControllerSession::TSeen seen);
    static QString CauseText(const QString& key);

signals:
    // A snapshot was kept (or counted again).
    void Recorded(int64_t id);
    // A read found on the chosen vehicle a set other than its newest snapshot, `lastSeen`.
    void NotLastSeen(const THistoryStore::TSnapshot& lastSeen, int differences);
    // The store stopped working during the run; history is off from now on.
    void StoreFailed(const QString& notice);

private:
    void Keep(TControllerSession::TSeen seen, const QByteArray& bytes, const QString& file);

    THistoryStore& FStore;
    TControllerSession& FSession;
    std::optional<int64_t> FVehicleId;
    std::optional<QByteArray> FBeforeLastWrite;
    int64_t FLastId = 0;
    bool FCommandLine = false;
};
