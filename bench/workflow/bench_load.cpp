// SPDX-License-Identifier: GPL-3.0-or-later
// A 1,000,000-row listing loaded into the real window and drawn, end to end, offscreen: the reading,
// the panel's counts, the redraw and the replot that puts it on screen, as a load or reload runs them.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app.h"
#include "gen.h"
#include "inspect.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

fs::path listing;
constexpr int rows = 1000000;

void BM_LoadAndDraw(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, mode);
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    SetCtrlVal(panelhandle, PANEL_QN_A, 0);
    SetCtrlVal(panelhandle, PANEL_QN_B, 1);
    SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
    const int replots = seam::replotCount(panelhandle, PANEL_GRAPH);
    for (auto _ : state) {
        const LoadOutcome outcome = load_path(listing.c_str(), 3);
        if (!outcome.ok) {
            state.SkipWithError(outcome.message.c_str());
            break;
        }
        // The replot the redraw queued, and the paint that shows it.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    state.counters["rows"] = nlines;
    state.counters["replots_per_load"] =
        static_cast<double>(seam::replotCount(panelhandle, PANEL_GRAPH) - replots) /
        static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(fs::file_size(listing)) / 1e6;
}
BENCHMARK(BM_LoadAndDraw)->Arg(0)->Arg(5)->ArgName("mode")->Unit(benchmark::kMillisecond)->Iterations(5);

char progname[] = "bench_load";
char* argv_[] = {progname, nullptr};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    listing = fs::temp_directory_path() / ("fitlens-bench-load-" + std::to_string(getpid()) + ".fit");
    GenOptions o;
    o.rows = rows;
    std::FILE* f = std::fopen(listing.c_str(), "wb");
    const bool written = f && gen_listing(f, o);
    if (!f || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", listing.c_str());
        return 1;
    }
    // The viewer's settings stay out of the user's: a folder of the benchmark's own.
    const fs::path settings =
        fs::temp_directory_path() / ("fitlens-bench-settings-" + std::to_string(getpid()));
    setenv("FITLENS_SETTINGS_DIR", settings.c_str(), 1);
    if (InitCVIRTEEx(nullptr, argv_, nullptr) == 0) return 1;
    app_register_callbacks();
    panelhandle = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "%s\n", GetRuntimeErrorText());
        return 1;
    }
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    QApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(listing);
    fs::remove_all(settings);
    return 0;
}
