#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The controller's history: every control set Brevon saw or wrote, kept in an SQLite file
// through Qt SQL. No widget: the window and brevonctl both write to it, at the same time if
// need be (WAL journal, a busy time-out, one transaction per snapshot).
//
// The store never stops the program. A file that cannot be opened leaves history off for the
// run with the reason in Notice(); a corrupt or foreign file is renamed aside (never deleted)
// and a new store is started; a file of a newer schema is opened read-only and left alone.
class THistoryStore {
public:
    // Version of the schema in PRAGMA user_version.
    static constexpr int kSchemaVersion = 1;
    static constexpr int kBusyTimeoutMs = 5000;

    enum class TState {
        Off,       // no store this run: Notice() says why
        Open,      // reads and writes
        ReadOnly,  // a file of a newer Brevon: read, never altered
    };

    // One snapshot of the 48-byte control set and what caused it.
    struct TSnapshot {
        int64_t id = 0;
        QDateTime takenUtc;   // the first time these bytes came with this cause
        QDateTime lastUtc;    // the last time, when count > 1
        QByteArray bytes;     // the control set
        QString fingerprint;  // SHA-256 of the bytes, in hex, as the datalog writes it
        QString cause;        // "read", "before write", "after write", "file opened", ...
        uint32_t adapterVersion = 0;
        uint16_t controllerVersion = 0;
        QString file;
        std::optional<int64_t> vehicleId;
        QString note;
        int count = 1;        // consecutive snapshots of the same cause and bytes
    };

    THistoryStore();
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    // Opens `path`, making its folder and the schema when they are not there.
    TState Open(const QString& path);
    void Close();
    TState State() const { return FState; }
    // Why the store is off or read-only, or what was done to open it (a corrupt file kept
    // aside); empty when there is nothing to tell.
    QString Notice() const { return FNotice; }
    // Where a corrupt file was moved to, when one was.
    QString KeptAside() const { return FKeptAside; }

    // Stores a snapshot (its id, times, fingerprint and count are filled in here): the same
    // cause, bytes, file and vehicle as the newest snapshot only count it again. False when
    // the store is not open for writing or the write failed.
    bool Add(TSnapshot snapshot, const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());
    // The snapshots, newest first; of one vehicle when given; at most `limit`.
    std::vector<TSnapshot> Snapshots(std::optional<int64_t> vehicleId = std::nullopt,
                                     int limit = -1) const;

    static QString Fingerprint(const QByteArray& bytes);

private:
    bool OpenDatabase(const QString& path, bool readOnly);
    bool Healthy() const;
    bool CreateSchema();
    bool KeepAside(const QString& path, const QString& why);
    int UserVersion() const;
    void Fail(const QString& why);

    QString FConnection; // the Qt SQL connection's name, one per store
    QString FPath;
    TState FState = TState::Off;
    QString FNotice;
    QString FKeptAside;
};
