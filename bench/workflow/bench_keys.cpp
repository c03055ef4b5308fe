// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of a Tab press in the real window, offscreen: the order read off the window again and given
// to it, then the focus moved; and reading the order alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app.h"
#include "host.h"
#include "inspect.h"
#include "keyboard.h"
#include "panel.h"

namespace {

void BM_TabPress(benchmark::State& state) {
    QWidget* top = host::panel_top(panelhandle);
    host::control_widget(panelhandle, PANEL_LOAD)->setFocus();
    for (auto _ : state) {
        QWidget* at = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(at ? at : top, &press);
    }
}
BENCHMARK(BM_TabPress)->Unit(benchmark::kMicrosecond);

void BM_TabOrder(benchmark::State& state) {
    QWidget* top = host::panel_top(panelhandle);
    const QWidget* load = host::control_widget(panelhandle, PANEL_LOAD);
    QMainWindow* views = host::view_area(panelhandle, PANEL_GRAPH);
    std::size_t stops = 0;
    for (auto _ : state) {
        const auto order = inspect::tab_order(top, load, views);
        stops = order.size();
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["stops"] = static_cast<double>(stops);
}
BENCHMARK(BM_TabOrder)->Unit(benchmark::kMicrosecond);

char progname[] = "bench_keys";
char* argv_[] = {progname, nullptr};

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    // The viewer's settings stay out of the user's: a folder of the benchmark's own.
    const fs::path settings = fs::temp_directory_path() / ("fitlens-bench-keys-" + std::to_string(getpid()));
    setenv("FITLENS_SETTINGS_DIR", settings.c_str(), 1);
    if (InitCVIRTEEx(nullptr, argv_, nullptr) == 0) return 1;
    app_register_callbacks();
    panelhandle = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    if (panelhandle <= 0) return 1;
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    QApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(settings);
    return 0;
}
