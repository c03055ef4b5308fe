// SPDX-License-Identifier: GPL-3.0-or-later
// A 1,000,000-row listing loaded into the real window and drawn, end to end, offscreen: the reading,
// the panel's counts, the redraw and the replot that puts it on screen, as a load or reload runs them.
// Beside it, a bare window (a QMainWindow round one QCustomPlot) reads the same listing with the same
// scan and draws its residuals as one scatter: what the machine needs for the same picture. Start to
// graph drawn runs each window in a fresh process of this program, in turn; reload to painted runs both
// windows in this process, in turn; each ratio is printed against its target.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <qcustomplot.h>
#include <QMainWindow>
#include <QPushButton>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "gen.h"
#include "host.h"
#include "inspect.h"
#include "load_file.h"
#include "panel.h"
#include "scan.h"
#include "seam.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

fs::path listing;
constexpr int rows = 1000000;
constexpr int nqn = 3;
// The ratios to the bare window the real one should keep within.
constexpr double start_target = 1.3, reload_target = 1.3;

double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Runs the event loop until `plot` has replotted and then been painted, as the screen shows it.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QCustomPlot* plot) : plot_(plot) {
        plot_->installEventFilter(this);
        // A replot repaints at once (QCustomPlot's immediate refresh) before it says it has ended.
        connect(plot_, &QCustomPlot::beforeReplot, this, [this] { replotted_ = true; });
    }
    void arm() { replotted_ = painted_ = false; }
    // False when nothing was painted within a minute.
    bool wait() {
        const auto t0 = clock_type::now();
        while (!painted_) {
            QApplication::processEvents();
            if (seconds_since(t0) > 60) return false;
        }
        return true;
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // The paint runs when the filter returns, before processEvents or the replot comes back.
        if (e->type() == QEvent::Paint && replotted_) painted_ = true;
        return false;
    }

  private:
    QCustomPlot* plot_;
    bool replotted_ = false, painted_ = false;
};

// The yardstick: the same scan, its residuals over the measured frequencies in one scatter graph drawn
// as the panel's graph draws them (red squares of 5 pixels), the old listing freed as a load frees it.
class BareWindow {
  public:
    explicit BareWindow(QSize graph) {
        plot_ = new QCustomPlot;
        window_.setCentralWidget(plot_);
        plot_->setMinimumSize(graph);
        plot_->setMaximumSize(graph);
        graph_ = plot_->addGraph();
        graph_->setLineStyle(QCPGraph::lsNone);
        graph_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::red), Qt::NoBrush, 5));
        watch_ = new PaintWatch(plot_);
        window_.show();
        QApplication::processEvents();
    }

    // Reads `path` and draws it; false when it could not be read or drawn.
    bool load(const char* path) {
        std::string why;
        std::FILE* f = open_listing(path, why);
        if (!f) return false;
        FitStore read;
        const ScanResult r = scan_stream(f, nqn, read);
        std::fclose(f);
        if (!r.ok || read.tables.empty()) return false;
        store_ = std::move(read);
        const FitTable& t = store_.tables.back();
        const QVector<double> x(t.mfs.begin(), t.mfs.end()), y(t.res.begin(), t.res.end());
        watch_->arm();
        graph_->setData(x, y);
        plot_->rescaleAxes();
        plot_->replot();
        return watch_->wait();
    }

  private:
    QMainWindow window_;
    QCustomPlot* plot_;
    QCPGraph* graph_;
    PaintWatch* watch_;
    FitStore store_;
};

// The real window as the program makes it at start (panel, views, shown), the display settings the
// load benchmarks use.
bool make_real_window(char** argv) {
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return false;
    app_register_callbacks();
    panelhandle = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "%s\n", GetRuntimeErrorText());
        return false;
    }
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    SetCtrlVal(panelhandle, PANEL_NQN, nqn);
    return true;
}

// A fresh process of this program: start to graph drawn of one window, printed in seconds; then out at
// once, as the time after the picture is not the figure.
int start_child(const std::string& which, const char* path, QSize graph, char** argv) {
    const auto t0 = clock_type::now();
    bool drawn = false;
    if (which == "real") {
        if (!make_real_window(argv)) return 1;
        PaintWatch watch(seam::graph_plot(panelhandle, PANEL_GRAPH));
        // As the program opens a FILE of its command line: laid out first, then read.
        LayOutPanels();
        // The load queues its replot: the paint after it shows the listing.
        const bool loaded = load_path(path, nqn).ok;
        watch.arm();
        drawn = loaded && watch.wait();
    } else {
        static int argc = 1;
        static QApplication app(argc, argv);
        static BareWindow bare(graph);
        drawn = bare.load(path);
    }
    if (!drawn) return 1;
    std::printf("%.6f\n", seconds_since(t0));
    std::fflush(stdout);
    _exit(0);
}

// Runs this program as a start child and returns the seconds it printed, or -1.
double run_start_child(const char* which, QSize graph) {
    std::fflush(stdout);
    int out[2];
    if (pipe(out) != 0) return -1;
    const std::string size = std::to_string(graph.width()) + "x" + std::to_string(graph.height());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string self = fs::read_symlink("/proc/self/exe");
        execl(self.c_str(), self.c_str(), "--start", which, listing.c_str(), size.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::atof(text.c_str());
}

// Seconds of each window, in the order measured.
struct SideBySide {
    std::vector<double> real, bare;
};
SideBySide start_times, reload_times;

QSize real_graph_size() {
    const QWidget* g = seam::control_widget(panelhandle, PANEL_GRAPH);
    return g ? g->size() : QSize(800, 600);
}

void BM_LoadAndDraw(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, mode);
    SetCtrlVal(panelhandle, PANEL_NQN, nqn);
    SetCtrlVal(panelhandle, PANEL_QN_A, 0);
    SetCtrlVal(panelhandle, PANEL_QN_B, 1);
    SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
    const int replots = seam::replotCount(panelhandle, PANEL_GRAPH);
    for (auto _ : state) {
        const LoadOutcome outcome = load_path(listing.c_str(), nqn);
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

// Start to graph drawn: the real program's start (run-time, panel, views, shown, the listing loaded as a
// FILE on the command line is) and the bare window's, each in a fresh process, in turn.
void BM_StartBesideBare(benchmark::State& state) {
    const QSize graph = real_graph_size();
    for (auto _ : state) {
        const double real = run_start_child("real", graph), bare = run_start_child("bare", graph);
        if (real < 0 || bare < 0) {
            state.SkipWithError("a start child failed");
            break;
        }
        start_times.real.push_back(real);
        start_times.bare.push_back(bare);
        state.SetIterationTime(real);
    }
}
BENCHMARK(BM_StartBesideBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// F5 to painted: the real window's Reload (the button F5 presses) of the listing it shows, to the graph
// painted; the bare window reading and drawing it again, in turn.
void BM_ReloadBesideBare(benchmark::State& state) {
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
    SetCtrlVal(panelhandle, PANEL_NQN, nqn);
    QWidget* top = host::panel_top(panelhandle);
    auto* reload = top ? top->findChild<QPushButton*>("reloadButton") : nullptr;
    QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH);
    if (!reload || !plot || !load_path(listing.c_str(), nqn).ok) {
        state.SkipWithError("no Reload button, graph or listing");
        return;
    }
    PaintWatch watch(plot);
    BareWindow bare(real_graph_size());
    if (!bare.load(listing.c_str())) {
        state.SkipWithError("the bare window did not draw");
        return;
    }
    QApplication::processEvents();
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        reload->click();
        watch.arm();
        const bool painted = watch.wait();
        const double real = seconds_since(t0);
        const auto t1 = clock_type::now();
        const bool drawn = bare.load(listing.c_str());
        const double b = seconds_since(t1);
        if (!painted || !drawn) {
            state.SkipWithError("a window did not paint");
            break;
        }
        reload_times.real.push_back(real);
        reload_times.bare.push_back(b);
        state.SetIterationTime(real);
    }
}
BENCHMARK(BM_ReloadBesideBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void report(const char* what, const SideBySide& s, double target) {
    if (s.real.empty() || s.real.size() != s.bare.size()) return;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < s.real.size(); ++i) ratios.push_back(s.real[i] / s.bare[i]);
    const auto [rlo, rhi] = std::minmax_element(s.real.begin(), s.real.end());
    const auto [blo, bhi] = std::minmax_element(s.bare.begin(), s.bare.end());
    const auto [qlo, qhi] = std::minmax_element(ratios.begin(), ratios.end());
    const double best = *rlo / *blo;
    std::printf("%s, %d rows: real window %.0f-%.0f ms, bare window %.0f-%.0f ms; best against best %.2fx, "
                "run by run %.2f-%.2fx (target <= %.1fx): %s\n",
                what, rows, *rlo * 1e3, *rhi * 1e3, *blo * 1e3, *bhi * 1e3, best, *qlo, *qhi, target,
                best <= target ? "met" : "NOT MET");
}

char progname[] = "bench_load";
char* argv_[] = {progname, nullptr};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 5 && std::strcmp(argv[1], "--start") == 0) {
        int w = 800, h = 600;
        std::sscanf(argv[4], "%dx%d", &w, &h);
        return start_child(argv[2], argv[3], QSize(w, h), argv_);
    }
    benchmark::Initialize(&argc, argv);
    // In a folder of its own, as a fit's files are: the views watch the listing's folder.
    const fs::path folder = fs::temp_directory_path() / ("fitlens-bench-load-" + std::to_string(getpid()));
    std::error_code made;
    fs::create_directory(folder, made);
    listing = folder / "bench.fit";
    GenOptions o;
    o.rows = rows;
    std::FILE* f = std::fopen(listing.c_str(), "wb");
    const bool written = f && gen_listing(f, o);
    if (!f || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", listing.c_str());
        return 1;
    }
    // The viewer's settings stay out of the user's: a folder of the benchmark's own, the start children's
    // too.
    const fs::path settings =
        fs::temp_directory_path() / ("fitlens-bench-settings-" + std::to_string(getpid()));
    setenv("FITLENS_SETTINGS_DIR", settings.c_str(), 1);
    if (!make_real_window(argv_)) return 1;
    QApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    report("start to graph drawn", start_times, start_target);
    report("F5 reload to painted", reload_times, reload_target);
    benchmark::Shutdown();
    fs::remove_all(folder);
    fs::remove_all(settings);
    return 0;
}
