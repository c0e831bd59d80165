// The History window on a history of 100,000 snapshots (made once per run in a temporary
// folder): opening it as Tools > History... does, to the first paint of its list, and its
// list read again for a vehicle or for dates.
#include "HistoryBenchSupport.h"

#include "ui/history/THistoryForm.h"
#include "ui/history/THistoryModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace HistoryBench;

namespace {

// Tells when a widget was painted.
class TPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The long history, opened as the window's store.
bool OpenLongHistory(THistoryStore& store)
{
    return store.Open(LongHistory()) == THistoryStore::TState::Open;
}

} // namespace

// Tools > History...: the window made, set to the chosen vehicle (argument 0: none, all
// 100,000 snapshots; 1: a vehicle), shown, and the events processed until its list is painted.
static void BM_HistoryWindowOpen(benchmark::State& state)
{
    THistoryStore store;
    if (!OpenLongHistory(store)) {
        state.SkipWithError("the history does not open");
        return;
    }
    const std::optional<int64_t> vehicle = state.range(0) == 1 ? std::optional<int64_t>(7) : std::nullopt;
    TTimes times;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto form = std::make_unique<THistoryForm>(store);
        TPaintWatch watch;
        form->View()->viewport()->installEventFilter(&watch);
        form->ShowVehicle(vehicle);
        form->show();
        while (!watch.painted && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!watch.painted) {
            state.SkipWithError("the list was not painted within 10 s");
            break;
        }
        state.SetIterationTime(ms / 1000);
        times.Add(ms);
        rows = form->Model().rowCount();
        form->View()->viewport()->removeEventFilter(&watch);
        form.reset();
        QCoreApplication::processEvents(); // the deferred deletes, outside the time
    }
    times.Report(state, kOpenGoalMs);
    state.counters["rows"] = rows;
    HoldTo(state, "the window opens on average in", times.Mean(), kOpenGoalMs, "ms");
}
BENCHMARK(BM_HistoryWindowOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// THistoryModel::SetFilter on the 100,000 snapshots, and the first page of rows the list then
// shows (first_page_ms). Argument 0: one vehicle; 1: one month (June 2024); 2: both; 3: the
// whole year the history spans, dates that take every snapshot.
static void BM_HistoryFilter(benchmark::State& state)
{
    THistoryStore store;
    if (!OpenLongHistory(store)) {
        state.SkipWithError("the history does not open");
        return;
    }
    THistoryStore::TFilter filter;
    const int64_t which = state.range(0);
    if (which == 0 || which == 2)
        filter.vehicleId = 7;
    if (which == 1 || which == 2) {
        filter.from = QDate(2024, 6, 1);
        filter.to = QDate(2024, 6, 30);
    } else if (which == 3) {
        filter.from = QDate(2024, 1, 1);
        filter.to = QDate(2024, 12, 31);
    }
    THistoryModel model(store);
    TTimes times;
    double firstPage = 0;
    for (auto _ : state) {
        model.SetFilter(THistoryStore::TFilter {}); // a change of filter each time
        QElapsedTimer clock;
        clock.start();
        model.SetFilter(filter);
        const double set = double(clock.nsecsElapsed()) / 1e6;
        if (!model.At(0)) {
            state.SkipWithError("the filter took no snapshot");
            break;
        }
        firstPage += double(clock.nsecsElapsed()) / 1e6 - set;
        state.SetIterationTime(set / 1000);
        times.Add(set);
    }
    times.Report(state, kOpenGoalMs);
    state.counters["first_page_ms"] = times.ms.empty() ? 0 : firstPage / double(times.ms.size());
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_HistoryFilter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Scrolling the whole history to its end: the last page is read at an offset of 99,800.
static void BM_HistoryLastPage(benchmark::State& state)
{
    THistoryStore store;
    if (!OpenLongHistory(store)) {
        state.SkipWithError("the history does not open");
        return;
    }
    THistoryModel model(store);
    for (auto _ : state) {
        state.PauseTiming();
        model.SetFilter(THistoryStore::TFilter {}); // no page kept
        state.ResumeTiming();
        if (!model.At(model.rowCount() - 1)) {
            state.SkipWithError("the last snapshot was not read");
            break;
        }
    }
}
BENCHMARK(BM_HistoryLastPage)->Unit(benchmark::kMillisecond);
