#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// The last lines of the program's log, kept in memory whatever reaches standard error or a
// file: the brevon.* categories at the levels they have on (information and worse by default,
// debug too with --verbose), each line as the log file writes it (time to the millisecond,
// level, category, text). The log sink feeds it from any thread; the oldest line goes when
// the ring is full.
class TLogRing {
public:
    static constexpr int kCapacity = 2000;

    // The program's one ring, fed by TLogSink's message handler.
    static TLogRing& Instance();

    TLogRing();
    TLogRing(const TLogRing&) = delete;
    TLogRing& operator=(const TLogRing&) = delete;

    // Keeps `line`, a whole line without its end, logged in `category`.
    void Add(const char* category, QString line);

    // Every line kept, the oldest first.
    QStringList Lines() const;
    // The last `last` lines (all of them when `last` < 0) of the categories named by a prefix
    // ("brevon.link" is brevon.link and brevon.link.*), the oldest first.
    QStringList Lines(const QString& categoryPrefix, int last) const;
    QStringList Lines(const QStringList& categoryPrefixes, int last) const;
    // How many lines were ever added, the dropped ones among them.
    quint64 Added() const;

    void Clear();

private:
    struct TEntry {
        QString category;
        QString line;
    };

    mutable std::mutex FLock;
    std::vector<TEntry> FEntries; // guarded by FLock; kCapacity slots, used as a circle
    int FNext = 0;                // guarded by FLock; the slot the next line takes
    int FCount = 0;               // guarded by FLock; the slots in use
    quint64 FAdded = 0;           // guarded by FLock
};
