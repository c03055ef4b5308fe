// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one redraw (frequency plot, quantum-number map) including its replot, beside a bare
// QCustomPlot scatter of the same points replotted, all offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <qcustomplot.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display.h"
#include "panel.h"
#include "seam.h"
#include "store_maker.h"

namespace {

void set_display(int mode, int rows) {
    const int h = panelhandle;
    SetCtrlVal(h, PANEL_NLINES, rows);
    SetCtrlVal(h, PANEL_NQN, 2);
    SetCtrlVal(h, PANEL_PLOTMODE, mode);
    SetCtrlVal(h, PANEL_ITERATION, 1);
    SetCtrlVal(h, PANEL_QN_A, 0);
    SetCtrlVal(h, PANEL_QN_B, 1);
    SetCtrlVal(h, PANEL_AUTOSCALE, 1);
    SetCtrlVal(h, PANEL_SIDE, 0);
    SetCtrlVal(h, PANEL_NORMALIZE, 0);
    SetCtrlVal(h, PANEL_SCALE, 0.5);
    SetCtrlVal(h, PANEL_FACTOR, 1.0);
    SetCtrlVal(h, PANEL_THRESHOLD, 1e9); // every line with an uncertainty is drawn
    for (int id : {PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS})
        SetCtrlVal(h, id, 1);
}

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

// A bare QCustomPlot of the panel graph's size: the same points set as one scatter graph and
// replotted at once. Mode 0 plots (frequency, residual), mode 5 the bubble centres (A, B).
void BM_BareReplot(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const FitTable t = synthetic_table(rows);
    QVector<double> x(rows), y(rows);
    for (int i = 0; i < rows; ++i) {
        x[i] = mode == 0 ? t.mfs[static_cast<std::size_t>(i)] : t.qn_run(0)[i];
        y[i] = mode == 0 ? t.res[static_cast<std::size_t>(i)] : t.qn_run(1)[i];
    }
    const QWidget* graph = seam::controlWidget(panelhandle, PANEL_GRAPH);
    QCustomPlot plot;
    plot.resize(graph ? graph->size() : QSize(800, 600));
    plot.show();
    QCPGraph* g = plot.addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(mode == 0 ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssCircle,
                                       QPen(Qt::red), Qt::NoBrush, 5));
    for (auto _ : state) {
        g->setData(x, y);
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int mode : {0, 5})
        for (int rows : {10000, 100000}) b->Args({mode, rows});
    b->ArgNames({"mode", "rows"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Redraw)->Apply(sizes);
BENCHMARK(BM_RedrawCalls)->Apply(sizes);
BENCHMARK(BM_BareReplot)->Apply(sizes);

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
    benchmark::Shutdown();
    return 0;
}
