// What keeping a control set in the history costs the thread that keeps it (the window's, for
// every read, write, open and save), and how much the file grows by one snapshot. Every store
// is a new file in a temporary folder; the journal and its synchronous mode are the store's own.
//
// A snapshot's figures are the mean, the 99th percentile and the worst of single snapshots
// (mean_ms, p99_ms, max_ms); the goal is held on the mean and the 99th percentile, so that an
// occasional slow one (a checkpoint of the journal) shows as max_ms without failing the run.
#include "HistoryBenchSupport.h"

#include "history/THistoryRecorder.h"
#include "history/THistoryStore.h"
#include "session/TControllerSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace HistoryBench;

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// A store opened on a new file of `folder`, or on a copy of the long history when `longHistory`.
bool OpenStore(THistoryStore& store, const QTemporaryDir& folder, bool longHistory)
{
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    if (longHistory && !QFile::copy(LongHistory(), path))
        return false;
    return folder.isValid() && store.Open(path) == THistoryStore::TState::Open;
}

void HoldSnapshotGoal(benchmark::State& state, const TTimes& times)
{
    times.Report(state, kSnapshotGoalMs);
    HoldTo(state, "a snapshot takes on average", times.Mean(), kSnapshotGoalMs, "ms");
    HoldTo(state, "a snapshot's 99th percentile is", state.counters["p99_ms"], kSnapshotGoalMs, "ms");
}

// Times Add of the snapshots `next` makes, one an iteration, against the goal.
template <class TNext>
void TimeAdds(benchmark::State& state, THistoryStore& store, TNext next)
{
    TTimes times;
    for (auto _ : state) {
        const THistoryStore::TSnapshot s = next();
        const auto start = TClock::now();
        if (!store.Add(s)) {
            state.SkipWithError("a snapshot was not kept");
            return;
        }
        times.Add(MsSince(start));
    }
    HoldSnapshotGoal(state, times);
}

} // namespace

// THistoryStore::Add of a set not seen before: a new row. Argument: the snapshots the store
// holds already (0, or the long history of 100,000).
static void BM_AddNewSet(benchmark::State& state)
{
    const QTemporaryDir folder;
    THistoryStore store;
    if (!OpenStore(store, folder, state.range(0) > 0)) {
        state.SkipWithError("the store does not open");
        return;
    }
    int i = kLongHistory; // sets the long history does not hold
    TimeAdds(state, store, [&i] { return Snapshot(i++); });
}
BENCHMARK(BM_AddNewSet)->Arg(0)->Arg(kLongHistory)->Unit(benchmark::kMicrosecond)->UseRealTime();

// THistoryStore::Add of the same set again, which only counts it again.
static void BM_AddRepeatedSet(benchmark::State& state)
{
    const QTemporaryDir folder;
    THistoryStore store;
    if (!OpenStore(store, folder, false) || !store.Add(Snapshot(0))) {
        state.SkipWithError("the store does not open");
        return;
    }
    TimeAdds(state, store, [] { return Snapshot(0); });
    state.counters["rows"] = store.Count();
}
BENCHMARK(BM_AddRepeatedSet)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole way of a snapshot: the session's SetSeen signal, the recorder, the store. Argument
// 0: a read with no vehicle chosen; 1: a read with a vehicle chosen, which first looks up the
// vehicle's newest snapshot to tell whether the controller holds it. New sets every time, on a
// store holding the long history.
static void BM_RecorderSnapshot(benchmark::State& state)
{
    const QTemporaryDir folder;
    THistoryStore store;
    if (!OpenStore(store, folder, true)) {
        state.SkipWithError("the store does not open");
        return;
    }
    // As the window keeps it: the journal copied back between snapshots, not inside one.
    store.DeferCheckpoints();
    TControllerSession session;
    THistoryRecorder recorder(store, session);
    if (state.range(0) == 1)
        recorder.SetVehicle(7);
    int64_t kept = 0;
    QObject::connect(&recorder, &THistoryRecorder::Recorded, [&kept](int64_t) { ++kept; });
    TTimes times;
    int i = kLongHistory;
    for (auto _ : state) {
        const QByteArray bytes = DistinctSet(i++);
        const auto start = TClock::now();
        emit session.SetSeen(TControllerSession::TSeen::Read, bytes, QString());
        times.Add(MsSince(start));
    }
    if (kept != int64_t(times.ms.size()))
        state.SkipWithError("not every snapshot was kept");
    else
        HoldSnapshotGoal(state, times);
}
BENCHMARK(BM_RecorderSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The file's growth: 10,000 snapshots of distinct sets kept through Add, then the database
// and its journal measured after a checkpoint, less what the empty store took. For comparison,
// mixed_bytes_per_snapshot is the long history's size over its 100,000 snapshots, of every
// cause, most on a vehicle, a quarter naming a file.
static void BM_StoreGrowth(benchmark::State& state)
{
    constexpr int kSnapshots = 10000;
    double perSnapshot = 0;
    int64_t empty = 0, full = 0;
    for (auto _ : state) {
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("history.sqlite"));
        THistoryStore store;
        if (store.Open(path) != THistoryStore::TState::Open) {
            state.SkipWithError("the store does not open");
            break;
        }
        empty = StoreBytes(path);
        const QDateTime first = FirstTime();
        for (int i = 0; i < kSnapshots; ++i) {
            if (!store.Add(Snapshot(i), first.addSecs(qint64(i) * kStepSeconds))) {
                state.SkipWithError("a snapshot was not kept");
                break;
            }
        }
        full = StoreBytes(path);
        perSnapshot = double(full - empty) / kSnapshots;
    }
    state.counters["bytes_per_snapshot"] = perSnapshot;
    state.counters["file_KB"] = double(full) / 1024;
    state.counters["empty_KB"] = double(empty) / 1024;
    state.counters["mixed_bytes_per_snapshot"] = double(StoreBytes(LongHistory())) / kLongHistory;
    HoldTo(state, "the store grows per snapshot by", perSnapshot, kGrowthGoalBytes, "bytes");
}
BENCHMARK(BM_StoreGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening the store as the window does at start-up, on the long history: the file's checks,
// its journal and its version.
static void BM_OpenLongHistory(benchmark::State& state)
{
    TTimes times;
    for (auto _ : state) {
        THistoryStore store;
        const auto start = TClock::now();
        if (store.Open(LongHistory()) != THistoryStore::TState::Open) {
            state.SkipWithError("the store does not open");
            return;
        }
        times.Add(MsSince(start));
    }
    times.Report(state, 0);
}
BENCHMARK(BM_OpenLongHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
