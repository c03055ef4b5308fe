// SPDX-License-Identifier: GPL-3.0-or-later
// Load and draw time of the correlation view over a fit whose pairs are all strongly correlated, the
// worst case for the outlines. Targets: 1,000 parameters loaded and drawn under 0.2 s, 5,000 under 2 s.
// "Hidden": the same load with the view off screen, which builds no map.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <qcustomplot.h>

#include <string>
#include <vector>

#include "correlations.h"

using namespace inspect;

namespace {

struct Fit {
    std::vector<FitParam> params;
    std::vector<FitCorrelation> triples; // one triangle, as many listings print
};

Fit all_strong(int n) {
    Fit f;
    f.params.resize(static_cast<std::size_t>(n));
    f.triples.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
    for (int i = 1; i <= n; ++i) {
        FitParam& p = f.params[static_cast<std::size_t>(i - 1)];
        p.index = i;
        p.label = "P" + std::to_string(i);
        for (int j = i + 1; j <= n; ++j) f.triples.push_back({i, j, (i + j) % 2 ? -0.97 : 0.98});
    }
    return f;
}

void load(benchmark::State& state, bool shown) {
    const int n = static_cast<int>(state.range(0));
    const Fit f = all_strong(n);
    CorrelationView view;
    view.resize(1000, 700);
    if (shown) view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // The load's queued replot and the paint that shows it, as in the window.
        view.set_matrix(f.triples, f.params, n);
        QApplication::processEvents();
        QApplication::processEvents();
        state.PauseTiming();
        view.set_matrix({}, {});
        QApplication::processEvents();
        state.ResumeTiming();
    }
    view.set_matrix(f.triples, f.params, n);
    view.plot()->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["outlined"] = view.outlined();
    state.counters["scale"] = view.map_scale();
    if (shown && view.plot()->itemCount() != 0) state.SkipWithError("expected no items");
}

void BM_CorrelationViewLoadAndDraw(benchmark::State& state) {
    load(state, true);
}

void BM_CorrelationViewLoadHidden(benchmark::State& state) {
    load(state, false);
}

BENCHMARK(BM_CorrelationViewLoadAndDraw)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CorrelationViewLoadHidden)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
