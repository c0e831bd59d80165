#pragma once

#include "history/THistoryStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// What the history benchmarks share: control sets as a controller holds them, a history of
// many snapshots made quickly, and the goals the figures are held to.
namespace HistoryBench {

// The goals: a snapshot on the thread that keeps it, the History window opened on
// kLongHistory snapshots, and the file's growth per snapshot.
constexpr double kSnapshotGoalMs = 2.0;
constexpr double kOpenGoalMs = 300.0;
constexpr double kGrowthGoalBytes = 300.0;
constexpr int kLongHistory = 100000;
constexpr int kVehicles = 20;

// The first snapshot's time in the long history; one is taken every kStepSeconds after it, so
// that 100,000 of them span most of a year.
QDateTime FirstTime();
constexpr int kStepSeconds = 300;

// The i-th of a series of distinct control sets: a plausible set with the valve position and
// the lower cut-off RPM moved, one or two settings apart from the one before.
QByteArray DistinctSet(int i);

// A snapshot of the i-th set as the recorder makes one: a read, the adapter's and
// controller's versions, no file, no vehicle.
THistoryStore::TSnapshot Snapshot(int i);

// A history of `count` snapshots over kVehicles vehicles (runs of 50 snapshots each, every
// tenth run on no vehicle), of the same columns THistoryStore writes, made in one transaction
// at `path`. Returns false and says why on standard error when it cannot.
bool MakeLongHistory(const QString& path, int count);

// The file at `path` of the long history, made once per run in a temporary folder.
const QString& LongHistory();

// The size of the store's database and journal after a checkpoint that empties the journal,
// taken on a connection of its own as another program would.
int64_t StoreBytes(const QString& path);

// Timed runs, in milliseconds, as counters: their mean, 99th percentile and worst, and how
// many took longer than `goal`.
struct TTimes {
    std::vector<double> ms;
    void Add(double value) { ms.push_back(value); }
    void Report(benchmark::State& state, double goal) const;
    double Mean() const;
};

// Marks the benchmark as failed when `value` exceeds `goal`, with both in the message; the
// first miss is the one told.
void HoldTo(benchmark::State& state, const char* what, double value, double goal, const char* unit);

} // namespace HistoryBench
