// SPDX-License-Identifier: GPL-3.0-or-later
// The redraw: RMS figures, axes, the plot of the chosen mode, the statistics and autoscale read-back.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "display.h"
#include "drawn.h"
#include "map.h"
#include "panel.h"
#include "rules.h"
#include "store.h"

int plothandle = 0;
int side = 0;

namespace {

// The first reason why something could not be drawn, then what else could not be drawn; empty when
// everything was.
struct Status {
    char text[RT_PATH_MAX] = "";
    std::string notes;
    [[gnu::format(printf, 2, 3)]] void set(const char* format, ...) {
        if (text[0] != '\0') return;
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    void note(const std::string& n) { notes = join_notes(notes, n); }
    std::string all() const { return join_notes(text, notes); }
};

// "1 line" or "3 lines".
std::string lines_count(int n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Why lines of a plain plot are not on the graph: an x or y beyond what it can place.
std::string unshowable_note(int n, int mode) {
    if (n <= 0) return {};
    return lines_count(n) +
           " could not be drawn: " + (mode == mode_frequency ? "frequency or residual" : "residual") +
           " infinite, not a number or too large for the graph";
}

// The graph shows different quantities in each mode: name its axes after them.
void name_axes(int h, int mode, int qn_a, int qn_b) {
    char x[RT_TYPEFACE_MAX] = "", y[RT_TYPEFACE_MAX] = "Residual (obs - calc)";
    switch (mode) {
    case mode_frequency:
        std::snprintf(x, sizeof x, "Measured frequency");
        break;
    case mode_qn_a:
    case mode_qn_b:
        std::snprintf(x, sizeof x, "Upper-state quantum number at position %d",
                      mode == mode_qn_a ? qn_a : qn_b);
        break;
    case mode_map:
        std::snprintf(x, sizeof x, "Upper-state quantum number at position %d (A)", qn_a);
        std::snprintf(y, sizeof y, "Upper-state quantum number at position %d (B)", qn_b);
        break;
    default:
        return;
    }
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XNAME, x);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_YNAME, y);
}

bool runs_complete(const FitTable& t) {
    const auto n = static_cast<std::size_t>(t.rows);
    return t.rows >= 0 && t.mfs.size() >= n && t.res.size() >= n && t.unc.size() >= n;
}

// True when position p, and p + dqn_now in the lower state, are runs of `t` as it was laid out. `t` has
// rows (the redraw draws no table without), so its count is the one it was loaded with.
bool position_usable(const FitTable& t, int p, const char* name, int dqn_now, Status& status) {
    if (position_places(t, p, dqn_now)) return true;
    const int loaded = table_dqn(t);
    if (dqn_now != loaded) {
        status.set("Quantum numbers per state is %d, but the listing was loaded with %d: load it again",
                   dqn_now, loaded);
        return false;
    }
    if (dqn_now == 0) {
        status.set("The listing was loaded with 0 quantum numbers per state: nothing to place");
        return false;
    }
    if (p < 0 || p >= dqn_now) {
        status.set("Position %s is %d, outside 0..%d", name, p, dqn_now - 1);
    }
    return false;
}

// Positions A and B index the quantum numbers of one state: hold both to 0..dqn_now-1 and take the
// values the controls show then.
void hold_positions(int h, int dqn_now, int& qn_a, int& qn_b) {
    const int last = dqn_now > 0 ? dqn_now - 1 : 0;
    SetCtrlAttribute(h, PANEL_QN_A, ATTR_MAX_VALUE, last);
    SetCtrlAttribute(h, PANEL_QN_B, ATTR_MAX_VALUE, last);
    GetCtrlVal(h, PANEL_QN_A, &qn_a);
    GetCtrlVal(h, PANEL_QN_B, &qn_b);
}

// A blend's width row is not a line: its quantum numbers are blank (read as 0) and it has no measured
// frequency. Placed at frequency 0 it would stretch the frequency axis down to there.
bool width_row(const FitTable& t, int i) {
    if (t.mfs[static_cast<std::size_t>(i)] != 0) return false;
    const int runs = 2 * table_dqn(t);
    for (int k = 0; k < runs; ++k)
        if (t.qn_run(k)[i] != 0) return false;
    return true;
}

// Plots the residuals of `t` against frequency without its width rows, when it has any; false (and
// nothing is plotted) when every row is a line.
bool plot_lines_only(int h, const FitTable& t) {
    int first = 0;
    while (first < t.rows && !width_row(t, first)) ++first;
    if (first == t.rows) return false;
    std::vector<int> rows;
    std::vector<double> x, y;
    for (int i = 0; i < t.rows; ++i) {
        if (i >= first && width_row(t, i)) continue;
        rows.push_back(i);
        x.push_back(t.mfs[static_cast<std::size_t>(i)]);
        y.push_back(t.res[static_cast<std::size_t>(i)]);
    }
    plothandle = PlotXY(h, PANEL_GRAPH, x.data(), y.data(), static_cast<int>(rows.size()), VAL_DOUBLE,
                        VAL_DOUBLE, VAL_SCATTER, VAL_EMPTY_SQUARE, VAL_SOLID, 1, VAL_RED);
    if (plothandle > 0) drawn_rows(rows, x.data(), y.data(), VAL_RED);
    return true;
}

} // namespace

bool position_places(const FitTable& t, int p, int dqn_now) {
    return dqn_now == table_dqn(t) && dqn_now > 0 && p >= 0 && p < dqn_now;
}

std::string redraw_note;

std::string join_notes(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

int Change_X(int /*panel*/, int control, int event, void* /*callbackData*/, int /*eventData1*/,
             int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (nlines <= 0) return 0;

    const int h = panelhandle;
    int mode = 0, iteration = 0, qn_a = 0, qn_b = 0, normalise = 0, side_value = 0;
    GetCtrlVal(h, PANEL_PLOTMODE, &mode);
    GetCtrlVal(h, PANEL_NLINES, &nlines);
    GetCtrlVal(h, PANEL_ITERATION, &iteration);
    GetCtrlVal(h, PANEL_QN_A, &qn_a);
    GetCtrlVal(h, PANEL_QN_B, &qn_b);
    GetCtrlVal(h, PANEL_NQN, &dqn);
    GetCtrlVal(h, PANEL_NORMALIZE, &normalise);
    GetCtrlVal(h, PANEL_SIDE, &side_value);
    side = side_of(side_value);
    if (control == PANEL_NQN) hold_positions(h, dqn, qn_a, qn_b);

    Status status;
    const long long t = iteration - 1LL;
    const bool in_store = t >= 0 && t < nblocks && t < static_cast<long long>(rms.size()) &&
                          t < static_cast<long long>(sigma.size());
    const FitTable* table = nullptr;
    if (in_store) {
        SetCtrlVal(h, PANEL_ITER_RMS, rms[t]);
        // A listing that ends after an RMS line holds no RMS error for it: the read-out says 0 and the
        // status line why, rather than keep the figure of another iteration.
        SetCtrlVal(h, PANEL_RMS_ERROR, std::isnan(sigma[t]) ? 0.0 : sigma[t]);
        if (std::isnan(sigma[t]))
            status.note("the listing holds no RMS error for iteration " + std::to_string(iteration));
        table = store_table(static_cast<int>(t));
        if (table != nullptr && (table->rows <= 0 || !runs_complete(*table))) table = nullptr;
        if (table == nullptr) status.set("Iteration %d holds no line table", iteration);
    } else if (nblocks <= 0) {
        status.set("The listing holds no complete iteration (no RMS pair was read)");
    } else {
        status.set("Iteration %d is outside 1..%d", iteration, nblocks);
    }
    SetCtrlVal(h, PANEL_NROWS, table != nullptr ? table->rows : 0);

    change_axes(h, 1, EVENT_COMMIT, nullptr, 0, 0);
    name_axes(h, mode, qn_a, qn_b);

    RedrawStats stats;

    if (plothandle != 0) plothandle = DeleteGraphPlot(h, PANEL_GRAPH, -1, 1);

    drawn_begin(mode, table != nullptr ? static_cast<int>(t) : -1, qn_a, qn_b);
    switch (mode) {
    case mode_frequency:
    case mode_qn_a:
    case mode_qn_b: {
        stats.mw_shown = 0;
        if (table == nullptr) break;
        const void* x = table->mfs.data();
        int x_type = VAL_DOUBLE;
        if (mode != mode_frequency) {
            const int p = mode == mode_qn_a ? qn_a : qn_b;
            if (!position_usable(*table, p, mode == mode_qn_a ? "A" : "B", dqn, status)) break;
            x = table->qn_run(p);
            x_type = VAL_INTEGER;
        }
        if (mode != mode_frequency || !plot_lines_only(h, *table)) {
            plothandle = PlotXY(h, PANEL_GRAPH, x, table->res.data(), table->rows, x_type, VAL_DOUBLE,
                                VAL_SCATTER, VAL_EMPTY_SQUARE, VAL_SOLID, 1, VAL_RED);
            if (plothandle > 0) drawn_points(*table, x, x_type, VAL_RED);
        }
        stats.mw_shown = table->rows;
        status.note(unshowable_note(unshowable_points(mode == mode_frequency ? table->mfs.data() : nullptr,
                                                      table->res.data(), table->rows, RT_GRAPH_LIMIT),
                                    mode));
        break;
    }
    case mode_map: {
        const bool usable = table != nullptr && position_usable(*table, qn_a, "A", dqn, status) &&
                            position_usable(*table, qn_b, "B", dqn, status);
        draw_map(usable ? table : nullptr, qn_a, qn_b, dqn, normalise, stats);
        if (stats.unshowable > 0)
            status.note(lines_count(stats.unshowable) +
                        " held back: bubble size infinite, not a number or too large for the graph");
        break;
    }
    default:
        // As in mode 0: the rows of the selected table, not the header's count.
        stats.mw_shown = table != nullptr ? table->rows : 0;
        status.set("Plot mode %d draws nothing", mode);
        break;
    }

    SetCtrlVal(h, PANEL_NOT_SHOWN, stats.hidden);
    SetCtrlVal(h, PANEL_MW_SHOWN, stats.mw_shown);
    SetCtrlVal(h, PANEL_IR_SHOWN, stats.ir_shown);
    SetCtrlVal(h, PANEL_MW_RMS, rms_of(stats.mw_sumsq, stats.mw_large, stats.mw_shown));
    SetCtrlVal(h, PANEL_IR_RMS, rms_of(stats.ir_sumsq, stats.ir_large, stats.ir_shown));

    if (autoscale != 0) copy_autoscaled_ranges(h);

    redraw_note = status.all();
    show_notes(h);
    drawn_end();
    return 0;
}
