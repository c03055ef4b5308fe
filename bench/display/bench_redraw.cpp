// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one redraw (frequency plot, quantum-number map) including its replot, beside a bare
// QCustomPlot scatter of the same points replotted, all offscreen; the map's redraw (small bubbles, and
// rings of several to tens of pixels) and the scatter of its bubble centres also side by side in one
// run, their ratios printed beside the targets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "bench_settings.h"
#include "display.h"
#include "panel.h"
#include "seam.h"
#include "store_maker.h"

namespace {

// One redraw as a commit runs it, then the event loop turn that carries out its queued replot.
void BM_Redraw(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    store_install(make_store(2, rows, {synthetic_table(rows)}));
    set_display(mode, rows);
    const int replots = seam::replotCount(panelhandle, PANEL_GRAPH);
    for (auto _ : state) {
        Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
        QApplication::processEvents();
    }
    state.counters["replots_per_redraw"] =
        static_cast<double>(seam::replotCount(panelhandle, PANEL_GRAPH) - replots) /
        static_cast<double>(state.iterations());
    state.counters["plots"] =
        seam::graphCount(panelhandle, PANEL_GRAPH) + seam::ovalCount(panelhandle, PANEL_GRAPH);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The calls of one redraw alone (settings, plot calls, read-outs), its replot left queued until the end.
void BM_RedrawCalls(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    store_install(make_store(2, rows, {synthetic_table(rows)}));
    set_display(mode, rows);
    for (auto _ : state) Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    QApplication::processEvents();
    state.SetItemsProcessed(state.iterations() * rows);
}

// A bare QCustomPlot of the panel graph's size with the same points as one scatter graph. Mode 0 plots
// (frequency, residual), mode 5 the bubble centres (A, B).
struct BareScatter {
    QCustomPlot plot;
    QCPGraph* graph = nullptr;
    QVector<double> x, y;

    BareScatter(int mode, int rows) : x(rows), y(rows) {
        const FitTable t = synthetic_table(rows);
        for (int i = 0; i < rows; ++i) {
            x[i] = mode == 0 ? t.mfs[static_cast<std::size_t>(i)] : t.qn_run(0)[i];
            y[i] = mode == 0 ? t.res[static_cast<std::size_t>(i)] : t.qn_run(1)[i];
        }
        const QWidget* panelGraph = seam::control_widget(panelhandle, PANEL_GRAPH);
        plot.resize(panelGraph ? panelGraph->size() : QSize(800, 600));
        plot.show();
        graph = plot.addGraph();
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(
            QCPScatterStyle(mode == 0 ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssCircle, QPen(Qt::red),
                            Qt::NoBrush, 5));
    }
    // The points set again and replotted at once.
    void replot() {
        graph->setData(x, y);
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};

void BM_BareReplot(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(1));
    BareScatter bare(static_cast<int>(state.range(0)), rows);
    for (auto _ : state) bare.replot();
    state.SetItemsProcessed(state.iterations() * rows);
}

// The map's redraw and the bare replot of a scatter of its bubble centres, in turn in every iteration
// so that a busy machine slows both alike; the best time of each is what counts.
struct SideBySide {
    int rows = 0;
    double scale = 0, map = 0, bare = 0; // seconds
    double widest = 0;                   // the widest ring drawn, in pixels
};
// By rows and scale; a later run of the same case (the measured one after the estimate) replaces it.
std::map<std::pair<int, double>, SideBySide> side_by_side;

void BM_MapBesideScatter(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const double bubble_scale = static_cast<double>(state.range(1)) / 10;
    store_install(make_store(2, rows, {synthetic_table(rows)}));
    set_display(5, rows);
    SetCtrlVal(panelhandle, PANEL_SCALE, bubble_scale);
    BareScatter bare(5, rows);
    SideBySide best{rows, bubble_scale, 0, 0};
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        bare.replot();
        const auto t1 = clock::now();
        Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
        QApplication::processEvents();
        const auto t2 = clock::now();
        const double b = std::chrono::duration<double>(t1 - t0).count(),
                     m = std::chrono::duration<double>(t2 - t1).count();
        best.bare = best.bare == 0 ? b : std::min(best.bare, b);
        best.map = best.map == 0 ? m : std::min(best.map, m);
    }
    if (seam::ovalCount(panelhandle, PANEL_GRAPH) != rows)
        state.SkipWithError("the map did not draw every line");
    if (const QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH))
        for (const seam::OvalInfo& o : seam::ovals(panelhandle, PANEL_GRAPH))
            best.widest = std::max(best.widest, std::fabs(plot->xAxis->coordToPixel(o.rect.right()) -
                                                          plot->xAxis->coordToPixel(o.rect.left())));
    state.counters["map_over_scatter"] = best.map / best.bare;
    side_by_side[{rows, bubble_scale}] = best;
    SetCtrlVal(panelhandle, PANEL_SCALE, 0.5);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int mode : {0, 5})
        for (int rows : {10000, 100000}) b->Args({mode, rows});
    b->ArgNames({"mode", "rows"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Redraw)->Apply(sizes);
BENCHMARK(BM_RedrawCalls)->Apply(sizes);
BENCHMARK(BM_BareReplot)->Apply(sizes);
// The benchmark's map (bubble scale 0.5: bubbles below a pixel, every one a PlotOval call), and maps of
// rings up to several pixels across (scale 5) and up to tens of pixels (scale 50), each beside the
// scatter of its centres.
BENCHMARK(BM_MapBesideScatter)
    ->Args({100000, 5})
    ->Args({100000, 50})
    ->Args({100000, 500})
    ->ArgNames({"rows", "scale_x10"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return 1;
    static const CallbackEntry table[] = {{"Change_X", Change_X}, {"change_axes", change_axes}};
    RegisterCallbacks(table);
    panelhandle = LoadPanel(0, DISPLAY_PANEL_UI, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "cannot load %s: %s\n", DISPLAY_PANEL_UI, GetRuntimeErrorText());
        return 1;
    }
    DisplayPanel(panelhandle);
    QApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [key, r] : side_by_side) {
        const double ratio = r.map / r.bare;
        // Bubbles below a pixel cost their calls and a pixel each; rings cost their rasterising.
        const double target = r.scale == 0.5 ? 1.3 : 2.0;
        std::printf(
            "map of %d %s at scale %g (up to %.1f px across): redraw %.1f ms, bare replot of a scatter "
            "of their centres %.1f ms (best of each): %.2fx (target <= %gx): %s\n",
            r.rows, r.scale == 0.5 ? "small bubbles" : "rings", r.scale, r.widest, r.map * 1e3, r.bare * 1e3,
            ratio, target, ratio <= target ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
