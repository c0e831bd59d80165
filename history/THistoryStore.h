#pragma once

#include "protocol/CtrlSet.h"

#include <QByteArray>
#include <QDate>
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
    // Version of the schema in PRAGMA user_version. 1: the first, without the number of
    // changed settings; 2: each snapshot knows how many settings changed since the one before.
    static constexpr int kSchemaVersion = 2;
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
        // Settings that differ from the snapshot before it of the same vehicle (or of none);
        // -1 for the first.
        int changed = -1;
    };

    // The installer's record of a car; every field as typed.
    struct TVehicle {
        int64_t id = 0;
        QString plate, vin, make, model;
        int year = 0;
        QString engine, kitSerial, controllerSerial, customer, phone, notes;
        // How the vehicle is shown: its plate, with make and model when known.
        QString Title() const;
    };

    // Which snapshots a list shows. Dates are the user's local days, both ends included.
    struct TFilter {
        std::optional<int64_t> vehicleId;
        QDate from, to; // null: no bound
    };

    THistoryStore();
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    // Where the history lives when no file is named: the user's data folder of Brevon; the
    // demo keeps its own, apart from the real cars'.
    static QString DefaultPath(bool demo = false);

    // Opens `path`, making its folder and the schema when they are not there.
    TState Open(const QString& path);
    void Close();
    // The journal is copied into the file only when Checkpoint is called (and when the store
    // closes), not by the snapshot that fills it: a program with a user waiting on it takes
    // those few milliseconds when it is idle.
    void DeferCheckpoints();
    void Checkpoint();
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
    // The snapshots the filter takes, newest first, from the `offset`-th on; at most `limit`.
    std::vector<TSnapshot> Snapshots(const TFilter& filter = {}, int offset = 0,
                                     int limit = -1) const;
    int Count(const TFilter& filter = {}) const;
    std::optional<TSnapshot> Snapshot(int64_t id) const;
    // The newest snapshot of what a vehicle's controller held (a file opened or saved for it
    // is not one).
    std::optional<TSnapshot> Newest(int64_t vehicleId) const;
    bool SetNote(int64_t id, const QString& note);

    // Stores a new vehicle (id 0, which is filled in) or changes one.
    bool SaveVehicle(TVehicle& vehicle);
    std::vector<TVehicle> Vehicles() const;
    std::optional<TVehicle> Vehicle(int64_t id) const;
    // The vehicle with this plate, compared without case and blanks.
    std::optional<TVehicle> VehicleByPlate(const QString& plate) const;

    // The id of the snapshot the last Add stored or counted again.
    int64_t LastAddedId() const { return FLastAddedId; }

    static QString Fingerprint(const QByteArray& bytes);
    // The version of the SQLite library Qt's driver runs on; empty without the driver.
    static QString SqliteVersion();
    // The fingerprint as lists show it: its first eight digits.
    static QString ShortFingerprint(const QString& fingerprint) { return fingerprint.left(8); }
    // Settings that differ between two control sets; -1 when either is not one.
    static int Differences(const QByteArray& a, const QByteArray& b);
    // The control set of a snapshot's bytes. A row not written by Brevon may hold another
    // length: it is read as 48 bytes all the same, cut or padded with zeros.
    static CtrlSet SetOf(const QByteArray& bytes);

private:
    bool OpenDatabase(const QString& path, bool readOnly);
    bool Healthy() const;
    bool CreateSchema();
    bool HasTables() const;
    // BEGIN IMMEDIATE, COMMIT (rolled back when it fails, the reason in FLastError), ROLLBACK.
    bool Begin();
    bool Commit();
    void Rollback();
    bool Migrate(int from);
    int Changed(const QByteArray& bytes, std::optional<int64_t> vehicleId) const;
    bool KeepAside(const QString& path, const QString& why);
    int UserVersion() const;
    void Fail(const QString& why);

    QString FConnection; // the Qt SQL connection's name, one per store
    QString FPath;
    TState FState = TState::Off;
    QString FNotice;
    QString FKeptAside;
    int64_t FLastAddedId = 0;
    QString FLastError; // of the last statement that failed in a transaction
};
