#pragma once

#include <QString>

// Where the program's log goes: every Qt message, those of the brevon.* categories among them,
// to standard error and, once a file is opened, appended to that file as well, one line each
// with time, level and category. The brevon.* lines also go to the log ring (TLogRing), the
// information ones too when the output leaves them out. Installed as Qt's message handler for
// the object's lifetime; keep one at a time. Messages come from any thread (the link thread
// logs too), so each line is written whole under one lock.
class TLogSink {
public:
    // Verbose, the brevon.* categories pass their debug messages too, and standard error and
    // the file show their information and debug lines. Otherwise they pass information and
    // worse, and the information goes to the log ring alone: the output shows warnings and
    // worse. QT_LOGGING_RULES (or QT_LOGGING_CONF) still has the last word, and when it is set
    // the output shows whatever it lets pass.
    static void SetVerbose(bool verbose);

    TLogSink();
    ~TLogSink();
    TLogSink(const TLogSink&) = delete;
    TLogSink& operator=(const TLogSink&) = delete;

    // From now on the log is also appended to `path`. False, with the system's reason in
    // `error`, when the file cannot be opened for writing.
    bool OpenFile(const QString& path, QString& error);
};
