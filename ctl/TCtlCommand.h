#pragma once

#include "ctl/TCtlRig.h"
#include "session/TControllerSession.h"

#include <QCommandLineOption>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;
class THistoryRecorder;
class THistoryStore;
struct CtrlSet;

// One run of brevonctl: parses the command line, runs the command on a session from the rig
// factory and writes its output. The program's main and the tests both run it, so the tests
// see exactly what a user sees.
class TCtlCommand {
public:
    enum TExit {
        exOk = 0,
        exFailed = 1,    // with a message on standard error
        exUsage = 2,
        exNoAnswer = 3,  // no adapter, or no controller answered within the time-out
        exRefused = 4,   // NAK, protected memory, wrong password
    };
    static constexpr double kDefaultTimeoutS = 5.0;
    static constexpr double kMaxTimeoutS = 3600.0;
    static constexpr double kMaxDurationS = 7 * 24 * 3600.0;

    TCtlCommand(TCtlRigFactory rigs, QTextStream& out, QTextStream& err);
    ~TCtlCommand();

    // Where the history is kept when --history names no file; `demo` for --demo.
    void SetDefaultHistory(std::function<QString(bool demo)> path) { FDefaultHistory = std::move(path); }
    // The stored options bundle reads, in a settings file instead of the user's store (tests).
    void SetSettingsFile(const QString& file) { FSettingsFile = file; }

    // `arguments` with the program name first, as QCoreApplication::arguments() gives them.
    int Run(const QStringList& arguments);
    // Set after Run parsed the command line: the log is to be verbose.
    bool Verbose() const { return FVerbose; }

private:
    int Info();
    int Bundle();
    int Read();
    int Write(const QString& path);
    int Restore();
    int Load();
    int Monitor();
    int Diff(const QStringList& files);
    int History(const QStringList& args);

    // Writes `set`, reads it back and compares, as `write` does.
    int WriteSet(const CtrlSet& set);
    // Opens the history and finds the vehicle of --vehicle: a store that cannot be opened is
    // a warning (for `history`, a failure), an unknown plate a usage error.
    int OpenHistory(bool listing);
    // Keeps what the session sees from now on. With `knowBefore`, the set is read (and kept)
    // first, so that the change to come is kept with the set it replaces.
    void Record(bool knowBefore);
    void Warn(const QString& message);

    // Connects the session; a failure is reported and mapped to its exit code.
    int Connect();
    int Fail(TExit code, const QString& message);
    // Flushes the output and tells whether everything written so far went out; the first
    // failed write is reported, with the system's reason, and makes the run end with exFailed.
    bool OutputWritten();
    int ResultExit(TControllerSession::TResult result, const QString& what);
    bool ReadFile(const QString& path, CtrlSet& set);
    TControllerSession& Session();

    TCtlRigFactory FRigs;
    QTextStream& FOut;
    QTextStream& FErr;
    std::unique_ptr<TCtlRig> FRig;
    bool FDemo = false;
    bool FJson = false;
    bool FVerbose = false;
    bool FCsv = false;
    int FTimeoutMs = int(kDefaultTimeoutS * 1000);
    int64_t FDurationMs = 0; // 0: until interrupted
    QString FOutput;
    QByteArray FPassword; // single bytes, as the controller holds it
    bool FPasswordSet = false;
    bool FOutputFailed = false;
    std::function<QString(bool demo)> FDefaultHistory;
    QString FHistoryPath;
    QString FPlate;
    bool FPlateSet = false;
    std::optional<int64_t> FVehicleId; // the vehicle of the snapshots kept
    // After the rig: the recorder goes first, then the store, then the session.
    std::unique_ptr<THistoryStore> FHistory;
    QString FSettingsFile;
    std::unique_ptr<THistoryRecorder> FRecorder;
};
