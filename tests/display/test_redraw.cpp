// SPDX-License-Identifier: GPL-3.0-or-later
// The redraw, the map and the axes over the real run-time layer, with hand-made stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "corpus.h"
#include "display_env.h"
#include "headless_panel.h"
#include "scan.h"
#include "seam.h"
#include "store_maker.h"

namespace {

// Written into the RMS read-outs before a redraw. No RMS is negative, so finding this value
// afterwards proves that the redraw did not write the control, and finding another proves that it
// did. The counts use -9 in the same way.
constexpr double sentinel = -7.25;

// The plot widget behind the graph control, for the points and axis ranges that are checked
// directly and not through the panel's own calls.
QCustomPlot* plot() {
    return seam::graph_plot(panelhandle, PANEL_GRAPH);
}
// Points and bubbles are counted apart: modes 0, 3 and 4 leave one scatter plot however many rows
// it has, mode 5 leaves one oval per bubble. An empty graph is one where both counts are 0.
int scatter_count() {
    return seam::graphCount(panelhandle, PANEL_GRAPH);
}
int oval_count() {
    return seam::ovalCount(panelhandle, PANEL_GRAPH);
}

// The points of scatter plot i, sorted.
std::vector<std::pair<double, double>> points(int i) {
    // The plot keeps its data ordered by key, so the row order of the table is lost. Sorting here
    // and in expected_points by x, then y, makes the comparison independent of order, also for
    // rows that share an x. NaN has no place in such an ordering, so only finite points may be
    // compared this way.
    std::vector<std::pair<double, double>> p;
    for (const auto& d : *plot()->graph(i)->data()) p.emplace_back(d.key, d.value);
    std::sort(p.begin(), p.end());
    return p;
}

std::vector<std::pair<double, double>> expected_points(const std::vector<double>& x,
                                                       const std::vector<double>& y) {
    std::vector<std::pair<double, double>> p;
    for (std::size_t i = 0; i < x.size(); ++i) p.emplace_back(x[i], y[i]);
    std::sort(p.begin(), p.end());
    return p;
}

// Four lines with dqn 2; uncertainties of both signs and one zero, which modes 0, 3, 4 ignore.
std::vector<Line> four_lines() {
    // The upper quantum numbers differ from row to row at both positions (3, 4, 6, 1 and 7, 5, 2,
    // 9), so a plot made from the wrong position cannot pass for the right one.
    return {
        {{3, 7}, {3, 7}, 1000.5, 0.5, 0.1},
        {{4, 5}, {5, 5}, 1001.25, -0.2, -0.1},
        {{6, 2}, {4, 2}, 1002.0, 0.3, 0.0},
        {{1, 9}, {1, 8}, 1003.75, -0.05, 0.02},
    };
}

// Six lines for the map (dqn 2, A = 0, B = 1), commented with dA, dB, class and size (normalise off,
// factor 2).
std::vector<Line> map_lines() {
    // With normalising off a size is the absolute residual, times the factor when the uncertainty
    // is negative, which marks the infrared class: row 1 has 0.2 * 2 = 0.4.
    return {
        {{3, 7}, {3, 7}, 1.0, 0.5, 0.1},   // 0: dA 0, dB 0, mw, 0.5
        {{4, 5}, {5, 5}, 2.0, -0.2, -0.1}, // 1: dA -1, dB 0, ir, 0.4
        {{6, 2}, {4, 2}, 3.0, 0.3, 0.05},  // 2: dA +2, dB 0, mw, 0.3
        {{1, 1}, {1, 1}, 4.0, 5.0, 0.0},   // 3: zero uncertainty: nowhere
        {{8, 8}, {8, 8}, 5.0, 1.0, 0.2},   // 4: dA 0, dB 0, mw, 1.0 (the threshold)
        {{2, 3}, {2, 2}, 6.0, 2.0, 0.1},   // 5: dA 0, dB +1, mw, 2.0
    };
}

// Fixture for all the tests here. One panel and one set of globals serve the whole process, so
// SetUp brings both to a known state and plants marker values in the read-outs; a test then loads
// a store, sets controls, redraws and looks at what changed.
class Redraw : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        // The handle -1 deletes every plot on the graph. plothandle is zeroed with it, or the next
        // redraw would start from the handle of a plot that no longer exists.
        DeleteGraphPlot(panelhandle, PANEL_GRAPH, -1, 1);
        plothandle = 0;
        // An empty store, so that a test which loads nothing sees the state before the first load.
        store_install(FitStore{});
        seti(PANEL_PLOTMODE, 0);
        seti(PANEL_ITERATION, 1);
        seti(PANEL_QN_A, 0);
        seti(PANEL_QN_B, 1);
        seti(PANEL_NORMALIZE, 0);
        seti(PANEL_SIDE, 0);
        seti(PANEL_AUTOSCALE, 1);
        setd(PANEL_SCALE, 1.0);
        setd(PANEL_FACTOR, 2.0);
        setd(PANEL_THRESHOLD, 1.0);
        for (int id : {PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS})
            seti(id, 1);
        // No count is negative, so -9 left in a read-out means that the redraw returned before
        // writing it.
        for (int id : {PANEL_NOT_SHOWN, PANEL_MW_SHOWN, PANEL_IR_SHOWN, PANEL_NROWS}) seti(id, -9);
        for (int id : {PANEL_MW_RMS, PANEL_IR_RMS, PANEL_ITER_RMS, PANEL_RMS_ERROR}) setd(id, sentinel);
        sets(PANEL_STATUS, "old status");
        // A commit of the quantum-number count narrows the positions; give them the resource's room.
        for (int id : {PANEL_QN_A, PANEL_QN_B})
            ASSERT_EQ(SetCtrlAttribute(panelhandle, id, ATTR_MAX_VALUE, 1000000), 0);
    }

    // Installs the store and sets the panel's counts as a load leaves them.
    void load(FitStore s) {
        // Both counts are read before the move: afterwards s no longer holds a store to rely on.
        const int lines = s.nlines, q = s.dqn;
        store_install(std::move(s));
        seti(PANEL_NLINES, lines);
        seti(PANEL_NQN, q);
    }
    // Every block gets the same table, so the iterations differ only in the figures make_store
    // gives them (rms 1.5, 2.5 and so on). The header's count equals the row count here; tests
    // that need the two to differ call load themselves.
    void load_lines(const std::vector<Line>& lines, int blocks = 1) {
        std::vector<FitTable> tabs;
        for (int b = 0; b < blocks; ++b) tabs.push_back(make_table(2, lines));
        load(make_store(2, static_cast<int>(lines.size()), std::move(tabs)));
    }

    // Checks the five figures together: lines held back, microwave and infrared lines shown, and
    // the RMS of each class. A failure is reported at a line in this helper, so look at the test's
    // name to find the call.
    void expect_stats(int hidden, int mw, int ir, double mw_rms, double ir_rms) {
        EXPECT_EQ(geti(PANEL_NOT_SHOWN), hidden);
        EXPECT_EQ(geti(PANEL_MW_SHOWN), mw);
        EXPECT_EQ(geti(PANEL_IR_SHOWN), ir);
        EXPECT_NEAR(getd(PANEL_MW_RMS), mw_rms, 1e-12);
        EXPECT_NEAR(getd(PANEL_IR_RMS), ir_rms, 1e-12);
    }
};

TEST_F(Redraw, NothingBeforeALoad) {
    // The redraw has to return before its first write: counts, figures and status line all keep
    // their markers, and the graph stays empty.
    redraw();
    EXPECT_EQ(geti(PANEL_MW_SHOWN), -9);
    EXPECT_EQ(geti(PANEL_NROWS), -9);
    EXPECT_EQ(getd(PANEL_ITER_RMS), sentinel);
    EXPECT_EQ(gets(PANEL_STATUS), "old status");
    EXPECT_EQ(scatter_count() + oval_count(), 0);
    EXPECT_EQ(plothandle, 0);
}

TEST_F(Redraw, GuardUsesTheCountTheReaderLeft) {
    load_lines(four_lines());
    // Set after the load, so the panel still shows 4 lines while the global says 0. The markers
    // surviving the redraw shows that the global decides.
    nlines = 0; // as a listing without lines leaves it, whatever the panel shows
    redraw();
    EXPECT_EQ(geti(PANEL_MW_SHOWN), -9);
    EXPECT_EQ(scatter_count(), 0);
}

TEST_F(Redraw, OtherEventsDoNothing) {
    load_lines(four_lines());
    for (int event : {EVENT_NONE, EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_CLOSE})
        Change_X(panelhandle, PANEL_PLOTMODE, event, nullptr, 0, 0);
    // Only a commit redraws. With a store loaded, any of the four events taken for a commit would
    // have overwritten the -9.
    EXPECT_EQ(geti(PANEL_MW_SHOWN), -9);
    EXPECT_EQ(getd(PANEL_ITER_RMS), sentinel);
    EXPECT_EQ(scatter_count(), 0);
}

TEST_F(Redraw, SideFromTheParityOfTheSelector) {
    load_lines(four_lines());
    // Even gives 1, odd gives -1. The value -1 is in the list because -1 % 2 is -1 in C++, so a
    // test for a remainder of 1 would take it for even.
    for (const auto& [value, expected] : {std::pair{0, 1}, {1, -1}, {2, 1}, {-1, -1}}) {
        seti(PANEL_SIDE, value);
        redraw();
        EXPECT_EQ(side, expected) << "PANEL_SIDE " << value;
    }
}

TEST_F(Redraw, PlainModesPlotTheIterationAndShowItsFigures) {
    const std::vector<Line> lines = four_lines();
    std::vector<FitTable> tabs{make_table(2, lines), make_table(2, lines)};
    // Both blocks share frequencies and quantum numbers; only these residuals tell them apart.
    // Points that carry them prove that iteration 2 was read from the second table and not the
    // first.
    tabs[1].res = {0.01, 0.02, 0.03, 0.04};
    load(make_store(2, 4, std::move(tabs)));
    seti(PANEL_ITERATION, 2);

    const std::vector<double> res2{0.01, 0.02, 0.03, 0.04};
    const struct {
        int mode;
        std::vector<double> x;
    } cases[] = {
        {0, {1000.5, 1001.25, 1002.0, 1003.75}},
        {3, {3, 4, 6, 1}},
        {4, {7, 5, 2, 9}},
    };
    for (const auto& c : cases) {
        seti(PANEL_PLOTMODE, c.mode);
        redraw();
        // Still one plot after the second and third mode: each redraw replaces the plot before it
        // and does not add to it.
        ASSERT_EQ(scatter_count(), 1) << "mode " << c.mode;
        EXPECT_EQ(oval_count(), 0);
        EXPECT_EQ(points(0), expected_points(c.x, res2)) << "mode " << c.mode;
        EXPECT_GT(plothandle, 0);
        // Block index 1 has rms 1.5 + 1 = 2.5 and sigma 0.25 + 1 = 1.25.
        EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 2.5);
        EXPECT_DOUBLE_EQ(getd(PANEL_RMS_ERROR), 1.25);
        EXPECT_EQ(geti(PANEL_NROWS), 4);
        // These modes count every row as a microwave line, including row 1 with its negative
        // uncertainty and row 2 with none, and write 0 for both RMS figures.
        expect_stats(0, 4, 0, 0.0, 0.0); // whatever the uncertainties
        EXPECT_EQ(gets(PANEL_STATUS), "");
    }
}

TEST_F(Redraw, CountsTheRowsTheTableHeld) {
    // The header promised 6 lines, the table held 4.
    load(make_store(2, 6, {make_table(2, four_lines())}));
    // The row count must come from the table. Going by the header's 6 would read two entries past
    // the end of each column.
    redraw();
    ASSERT_EQ(scatter_count(), 1);
    EXPECT_EQ(points(0).size(), 4u);
    EXPECT_EQ(geti(PANEL_NROWS), 4);
    expect_stats(0, 4, 0, 0.0, 0.0);
    // The header's count is only an upper bound: fewer rows is the normal case, not worth a word.
    EXPECT_EQ(gets(PANEL_STATUS), "");
}

// A listing that ends after an RMS line holds no RMS error (NaN in the store): the read-out does not
// keep the sentinel of before, and the status line says that the figure is missing.
TEST_F(Redraw, MissingRmsErrorIsSaidNotKept) {
    FitStore s = make_store(2, 6, {make_table(2, four_lines())});
    // Only the second figure is missing; the iteration's rms stays 1.5.
    s.sigma.at(0) = std::nan("");
    load(std::move(s));
    redraw();
    // NaN is unequal to every number, so this holds whether the control shows NaN or some other
    // value; it fails only if the sentinel was left standing.
    EXPECT_NE(getd(PANEL_RMS_ERROR), sentinel);
    EXPECT_NE(gets(PANEL_STATUS).find("the listing holds no RMS error for iteration 1"), std::string::npos)
        << gets(PANEL_STATUS);
}

TEST_F(Redraw, UnknownModeClearsTheGraphAndStillWritesTheReadOuts) {
    load_lines(four_lines());
    // A plot has to be on the graph first, so that the unknown mode which follows has something to
    // delete. The later modes in the list find the graph already empty.
    redraw();
    ASSERT_EQ(scatter_count(), 1);
    for (int mode : {1, 2, 6, -1}) {
        seti(PANEL_PLOTMODE, mode);
        // Planted again for each mode, or the 1.5 written by the redraw before would satisfy the
        // check below.
        setd(PANEL_ITER_RMS, sentinel);
        redraw();
        EXPECT_EQ(scatter_count() + oval_count(), 0) << "mode " << mode;
        EXPECT_EQ(plothandle, 0) << "the deletion's result";
        EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 1.5);
        // Nothing is drawn, yet the four rows are still reported as microwave lines, as in the
        // plain modes.
        expect_stats(0, 4, 0, 0.0, 0.0);
    }
    // Back to mode 0: nothing to delete, the plot lands on the empty graph.
    seti(PANEL_PLOTMODE, 0);
    redraw();
    EXPECT_EQ(scatter_count(), 1);
    EXPECT_GT(plothandle, 0);
}

TEST_F(Redraw, OneReplotPerRedraw) {
    load(make_store(2, 2000, {synthetic_table(2000)}));
    for (int mode : {0, 5}) {
        seti(PANEL_PLOTMODE, mode);
        // Delivers replots still queued from earlier work, so they are not charged to this redraw.
        // The second call, after the redraw, makes sure that a replot it only queued is counted
        // too.
        QApplication::processEvents();
        const int before = seam::replotCount(panelhandle, PANEL_GRAPH);
        redraw();
        QApplication::processEvents();
        EXPECT_EQ(seam::replotCount(panelhandle, PANEL_GRAPH) - before, 1) << "mode " << mode;
    }
    // Checked on the map, the last mode of the loop. Residuals reach 0.1 at most, 0.2 with the
    // infrared factor, so the threshold of 1 holds no line back; with this many bubbles a replot
    // for each one could not go unnoticed above.
    EXPECT_GT(oval_count(), 100);
}

TEST_F(Redraw, AutoscaleReadBackWritesTheGraphsRanges) {
    load_lines(four_lines());
    redraw();
    double lo = 0, hi = 0;
    int mode = -1;
    // The graph is asked for the range it chose, and the controls and the globals must both repeat
    // it. How much margin autoscale adds is left open: the range only has to contain the data.
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, VAL_XAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    EXPECT_DOUBLE_EQ(getd(PANEL_XMIN), lo);
    EXPECT_DOUBLE_EQ(getd(PANEL_XMAX), hi);
    EXPECT_DOUBLE_EQ(xmin, lo);
    EXPECT_DOUBLE_EQ(xmax, hi);
    EXPECT_LE(lo, 1000.5);
    EXPECT_GE(hi, 1003.75);
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMIN), lo);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMAX), hi);
    EXPECT_LE(lo, -0.2);
    EXPECT_GE(hi, 0.5);
}

TEST_F(Redraw, ManualRangesStayAsTyped) {
    load_lines(four_lines());
    seti(PANEL_AUTOSCALE, 0);
    setd(PANEL_XMIN, 1000.0);
    setd(PANEL_XMAX, 1002.5);
    setd(PANEL_YMIN, -3.0);
    setd(PANEL_YMAX, 4.0);
    redraw();
    // Compared exactly, as typed numbers are passed on without arithmetic. The x range ends at
    // 1002.5 although a line lies at 1003.75: the data must not widen a manual range.
    EXPECT_EQ(getd(PANEL_XMIN), 1000.0);
    EXPECT_EQ(getd(PANEL_XMAX), 1002.5);
    EXPECT_EQ(getd(PANEL_YMIN), -3.0);
    EXPECT_EQ(getd(PANEL_YMAX), 4.0);
    double lo = 0, hi = 0;
    int mode = -1;
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, VAL_XAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 1000.0);
    EXPECT_EQ(hi, 1002.5);
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, -3.0);
    EXPECT_EQ(hi, 4.0);
}

// A commit of one range box makes the callback read all the settings, not just that box. The test
// sets seven controls and then commits PANEL_XMIN alone.
TEST_F(Redraw, ChangeAxesReadsEverySettingAndSetsBothAxes) {
    setd(PANEL_SCALE, 3.5);
    setd(PANEL_THRESHOLD, 0.75);
    setd(PANEL_XMIN, 5.0);
    setd(PANEL_XMAX, 1.0); // a minimum above its maximum is passed on unchecked
    setd(PANEL_YMIN, -2.0);
    setd(PANEL_YMAX, 2.0);
    seti(PANEL_AUTOSCALE, 0);

    // A value the control does not hold (it has 3.5), so any read of the controls would show.
    scale = 42.0;
    change_axes(panelhandle, PANEL_XMIN, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(scale, 42.0) << "another event reads nothing";

    change_axes(panelhandle, PANEL_XMIN, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(scale, 3.5);
    EXPECT_EQ(threshold, 0.75);
    EXPECT_EQ(xmin, 5.0);
    // The globals take the inverted pair 5, 1 as it stands. What the graph itself holds is checked
    // on the y axis, whose range runs upwards.
    EXPECT_EQ(xmax, 1.0);
    EXPECT_EQ(ymin, -2.0);
    EXPECT_EQ(ymax, 2.0);
    EXPECT_EQ(autoscale, 0);
    int mode = -1;
    double lo = 0, hi = 0;
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, -2.0);
    EXPECT_EQ(hi, 2.0);

    seti(PANEL_AUTOSCALE, 1);
    change_axes(panelhandle, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(autoscale, 1);
    // With autoscale on, the typed ranges still reach the globals, but neither axis uses them.
    EXPECT_EQ(xmin, 5.0) << "the range variables still take the controls";
    for (int axis : {VAL_XAXIS, VAL_LEFT_YAXIS}) {
        GetAxisScalingMode(panelhandle, PANEL_GRAPH, axis, &mode, &lo, &hi);
        EXPECT_EQ(mode, VAL_AUTOSCALE) << "axis " << axis;
    }
}

// ---- the quantum-number map ----------------------------------------------------------------------

class Map : public Redraw {
  protected:
    // The base set-up must come first: it empties the store and selects mode 0, which would undo
    // the load and the map mode set here. Side 0 and threshold 1 remain, so lines with sizes below
    // 1 are drawn unless a test changes that.
    void SetUp() override {
        Redraw::SetUp();
        load_lines(map_lines());
        seti(PANEL_PLOTMODE, 5);
    }
};

TEST_F(Map, DrawsCountsAndColoursTheLinesBelowTheThreshold) {
    redraw();
    // Drawn: 0 (mw 0.5), 1 (ir 0.4), 2 (mw 0.3); hidden: 4 (equal) and 5 (above); 3 nowhere.
    expect_stats(2, 2, 1, std::sqrt((0.25 + 0.09) / 2), 0.4);
    // The table has six rows, but only 2 + 2 + 1 = 5 of them are accounted for above: row 3,
    // without an uncertainty, is in neither the hidden nor the shown counts.
    EXPECT_EQ(geti(PANEL_NROWS), 6);
    EXPECT_EQ(scatter_count(), 0);
    const auto ov = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ov.size(), 3u);
    // Row 0 sits at its upper quantum numbers (3, 7). Its size 0.5 times scale 1 is the diameter,
    // so the circle reaches 0.25 to each side. Bubbles come in row order, which lets the tests
    // pick them by index.
    EXPECT_EQ(ov[0].rect, QRectF(QPointF(2.75, 6.75), QPointF(3.25, 7.25)));
    EXPECT_EQ(ov[0].color, 0x00BF00); // dA 0, dB 0
    // Row 1 at (4, 5) with diameter 0.4. QRectF compares approximately, so the rounding in 4 - 0.2
    // does no harm.
    EXPECT_EQ(ov[1].rect, QRectF(QPointF(3.8, 4.8), QPointF(4.2, 5.2)));
    EXPECT_EQ(ov[1].color, 0xFF0000); // 382, 0, 0 clamped
    EXPECT_EQ(ov[2].color, 0xFF00FF); // 382, -191, 1146 clamped
    for (const auto& o : ov) EXPECT_EQ(o.fill, VAL_TRANSPARENT);
    EXPECT_GT(plothandle, 0);
    EXPECT_EQ(gets(PANEL_STATUS), "");
}

TEST_F(Map, OddSideDrawsTheLinesAboveAndNeverTheEqualOne) {
    seti(PANEL_SIDE, 1);
    redraw();
    // Only row 5 (2.0) is above 1. Held back are rows 0, 1 and 2, now on the wrong side, and row
    // 4, whose size equals the threshold: the comparison is strict on both sides.
    expect_stats(4, 1, 0, 2.0, 0.0);
    const auto ov = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ov.size(), 1u);
    EXPECT_EQ(ov[0].color, 0x00FF00); // dB +1: k = 255
    EXPECT_EQ(ov[0].rect, QRectF(QPointF(1.0, 2.0), QPointF(3.0, 4.0)));
}

TEST_F(Map, FiltersDropLinesFromEveryCount) {
    // Each case lists the flags to switch off, filled up with zeros that the loop skips. With
    // PANEL_DA_ZERO off, rows 0, 4 and 5 drop out; row 2 stays as microwave and row 1 as infrared,
    // and nothing counts as hidden. A filtered line differs from one held back by the threshold,
    // which does count.
    const struct {
        int off[6];
        int hidden, mw, ir;
    } cases[] = {
        {{PANEL_DA_ZERO, 0, 0, 0, 0, 0}, 0, 1, 1},
        {{PANEL_DA_NEG, 0, 0, 0, 0, 0}, 2, 2, 0},
        {{PANEL_DB_POS, 0, 0, 0, 0, 0}, 1, 2, 1},
        {{PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, 0, 0, 0}, 0, 0, 0},
        {{PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS, 0, 0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // All six flags go back on first, or the cases would add up.
        for (int id : {PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS})
            seti(id, 1);
        for (int id : c.off)
            if (id != 0) seti(id, 0);
        redraw();
        EXPECT_EQ(geti(PANEL_NOT_SHOWN), c.hidden) << "first flag off " << c.off[0];
        EXPECT_EQ(geti(PANEL_MW_SHOWN), c.mw) << "first flag off " << c.off[0];
        EXPECT_EQ(geti(PANEL_IR_SHOWN), c.ir) << "first flag off " << c.off[0];
        EXPECT_EQ(oval_count(), c.mw + c.ir);
    }
}

TEST_F(Map, FactorActsOnInfraredOnly) {
    setd(PANEL_FACTOR, 4.0);
    redraw();
    // The infrared size becomes 0.2 * 4 = 0.8, still below the threshold; the microwave RMS does
    // not move.
    expect_stats(2, 2, 1, std::sqrt((0.25 + 0.09) / 2), 0.8);
    EXPECT_NEAR(seam::ovals(panelhandle, PANEL_GRAPH)[1].rect.width(), 0.8, 1e-12);

    // At 0.2 * 10 = 2.0 the line passes the threshold, so the factor acts before the threshold is
    // applied and not just on the drawn diameter.
    setd(PANEL_FACTOR, 10.0); // the infrared line grows to 2.0 and is held back
    redraw();
    expect_stats(3, 2, 0, std::sqrt((0.25 + 0.09) / 2), 0.0);
}

TEST_F(Map, NormaliseDividesByTheUncertainty) {
    seti(PANEL_NORMALIZE, 1);
    // Sizes 5, 2, 6, -, 5, 20: all above 1.
    redraw();
    // Row 1 counts as 0.2 / 0.1 = 2: the factor of 2 that applies to raw residuals plays no part
    // here, as the infrared RMS of 2.0 below confirms.
    expect_stats(5, 0, 0, 0.0, 0.0);

    // No size is below 0, so the even side still draws nothing and holds all five lines back.
    setd(PANEL_THRESHOLD, 0.0);
    redraw();
    expect_stats(5, 0, 0, 0.0, 0.0);

    // An odd value turns to the lines above the threshold, now all five. The microwave sizes 5, 6,
    // 5 and 20 give sqrt(486 / 4), about 11.02.
    seti(PANEL_SIDE, -1);
    redraw();
    expect_stats(0, 4, 1, std::sqrt((25.0 + 36.0 + 25.0 + 400.0) / 4), 2.0);
    EXPECT_EQ(oval_count(), 5);
}

TEST_F(Map, ScaleChangesOnlyTheDiameters) {
    setd(PANEL_SCALE, 2.0);
    redraw();
    // The threshold and the RMS work on the size before scaling. Row 0 now has a diameter of 1.0,
    // equal to the threshold, and is drawn all the same because its size is still 0.5.
    expect_stats(2, 2, 1, std::sqrt((0.25 + 0.09) / 2), 0.4);
    const auto ov = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ov.size(), 3u);
    EXPECT_EQ(ov[0].rect, QRectF(QPointF(2.5, 6.5), QPointF(3.5, 7.5)));
    EXPECT_EQ(scale, 2.0);
}

TEST_F(Map, ZeroUncertaintyIsNeverCounted) {
    // Both lines pass every filter; one has a residual, neither an uncertainty.
    load_lines({{{1, 1}, {1, 1}, 4.0, 5.0, 0.0}, {{2, 2}, {2, 2}, 4.0, 0.0, 0.0}});
    // Both sides are tried: on either one, a line without an uncertainty must stay out of the
    // hidden count as well as the shown ones.
    for (int s : {0, 1}) {
        seti(PANEL_SIDE, s);
        redraw();
        expect_stats(0, 0, 0, 0.0, 0.0);
        EXPECT_EQ(oval_count(), 0);
    }
}

// ---- values the graph cannot show -----------------------------------------------------------------

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN fails every ordered comparison, so it is neither below nor above a threshold and needs a
// check of its own.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// One line beside the six of map_lines whose bubble has no finite circle the graph can show.
struct UnshowableBubble {
    // Also the last part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    Line line;
    // The values for the controls: an even side draws sizes below the threshold of 1, an odd one
    // those above; normalise 1 divides by the uncertainty.
    int side, normalise;
    double scale, factor;
    // Counts with the line held back, and the RMS of what is drawn.
    int hidden, mw, ir;
    double mw_rms, ir_rms;
    // GoogleTest finds this through the argument's type and prints the name when a case fails;
    // without it the parameter would appear as raw bytes.
    friend void PrintTo(const UnshowableBubble& c, std::ostream* os) { *os << c.name; }
};

// Takes the panel set-up from Redraw and adds the parameter; SetUp still runs afresh for each
// case.
class UnshowableBubbles : public Redraw, public ::testing::WithParamInterface<UnshowableBubble> {};

TEST_P(UnshowableBubbles, AreHeldBackOutOfTheCountsAndTheRmsAndTheStatusSaysSo) {
    const UnshowableBubble& c = GetParam();
    std::vector<Line> lines = map_lines();
    // The extra line becomes row 6, so the six known lines keep their rows and their expected
    // figures.
    lines.push_back(c.line);
    load_lines(lines);
    seti(PANEL_PLOTMODE, 5);
    seti(PANEL_SIDE, c.side);
    seti(PANEL_NORMALIZE, c.normalise);
    setd(PANEL_SCALE, c.scale);
    setd(PANEL_FACTOR, c.factor);
    redraw();
    expect_stats(c.hidden, c.mw, c.ir, c.mw_rms, c.ir_rms);
    EXPECT_EQ(oval_count(), c.mw + c.ir);
    // The counts could agree while a bubble of infinite width sat on the graph, so each width is
    // checked too.
    for (const auto& o : seam::ovals(panelhandle, PANEL_GRAPH)) EXPECT_TRUE(std::isfinite(o.rect.width()));
    EXPECT_GT(plothandle, 0) << "the last bubble drawn, not a failed one";
    // Exactly one line is reported: those held back by the threshold alone add to the hidden count
    // but not to this note. The note is due even where an infinite size would have been on the
    // undrawn side anyway, as in infinite_residual_below.
    EXPECT_NE(gets(PANEL_STATUS).find("1 line held back: bubble size infinite"), std::string::npos)
        << gets(PANEL_STATUS);
}

// map_lines with side +1 draws 0, 1, 2 and holds 4 and 5 back; with side -1 it draws 5 only, and
// normalised, every line but 3 (mw 5, 6, 5, 20; ir 2).
const double mw_below = std::sqrt((0.25 + 0.09) / 2);
// Row 3 has no uncertainty and row 1 is infrared, which leaves four microwave sizes: 486 / 4 =
// 121.5, whose root is about 11.02.
const double mw_normalised = std::sqrt((25.0 + 36.0 + 25.0 + 400.0) / 4);
// The cases reach an unshowable size in different steps. 1e300 / 1e-10 overflows when normalised,
// 1e300 * 1e10 overflows through the factor or the scale, and 1e260 is a finite double but larger
// than the graph's limit. In factor_overflow the known infrared line grows as well, to 0.2 * 1e10
// = 2e9, and is drawn; rows 0, 2 and 4 and the new line make up the 4 hidden.
INSTANTIATE_TEST_SUITE_P(
    Map, UnshowableBubbles,
    ::testing::Values(
        UnshowableBubble{
            "infinite_residual_above", {{5, 5}, {5, 5}, 7.0, inf, 0.1}, 1, 0, 1.0, 2.0, 5, 1, 0, 2.0, 0.0},
        UnshowableBubble{"infinite_residual_below",
                         {{5, 5}, {5, 5}, 7.0, -inf, 0.1},
                         0,
                         0,
                         1.0,
                         2.0,
                         3,
                         2,
                         1,
                         mw_below,
                         0.4},
        UnshowableBubble{"residual_not_a_number",
                         {{5, 5}, {5, 5}, 7.0, not_a_number, 0.1},
                         1,
                         0,
                         1.0,
                         2.0,
                         5,
                         1,
                         0,
                         2.0,
                         0.0},
        UnshowableBubble{"normalised_overflow",
                         {{5, 5}, {5, 5}, 7.0, 1e300, 1e-10},
                         1,
                         1,
                         1.0,
                         2.0,
                         1,
                         4,
                         1,
                         mw_normalised,
                         2.0},
        UnshowableBubble{
            "factor_overflow", {{5, 5}, {5, 6}, 7.0, 1e300, -0.1}, 1, 0, 1.0, 1e10, 4, 1, 1, 2.0, 2e9},
        UnshowableBubble{"size_times_scale_overflow",
                         {{5, 5}, {5, 5}, 7.0, 1e300, 0.1},
                         1,
                         0,
                         1e10,
                         2.0,
                         5,
                         1,
                         0,
                         2.0,
                         0.0},
        UnshowableBubble{
            "circle_beyond_the_graph", {{5, 5}, {5, 5}, 7.0, 1e260, 0.1}, 1, 0, 1.0, 2.0, 5, 1, 0, 2.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The square of 1e200 is 1e400, beyond the largest double of about 1.8e308, so a plain sum of
// squares in double would be infinite. The RMS of two sizes of 1e200 is 1e200 again and must come
// out as that.
TEST_F(Redraw, SizesWhoseSquaresOverflowStillGiveTheirRms) {
    // Two drawable bubbles of size 1e200: their squares overflow a double, their RMS does not.
    load_lines({{{3, 7}, {3, 7}, 1.0, 1e200, 0.1},
                {{4, 5}, {4, 5}, 2.0, -1e200, 0.1},
                {{6, 2}, {6, 2}, 3.0, 3e200, -0.1}});
    seti(PANEL_PLOTMODE, 5);
    seti(PANEL_SIDE, 1);
    setd(PANEL_FACTOR, 1.0);
    // Brings the diameters down to 1, 1 and 3, which the graph can show; otherwise the lines would
    // be held back and there would be no RMS to check. The sizes compared with the threshold stay
    // huge, hence the odd side.
    setd(PANEL_SCALE, 1e-200);
    redraw();
    EXPECT_EQ(geti(PANEL_NOT_SHOWN), 0);
    EXPECT_EQ(geti(PANEL_MW_SHOWN), 2);
    EXPECT_EQ(geti(PANEL_IR_SHOWN), 1);
    EXPECT_DOUBLE_EQ(getd(PANEL_MW_RMS), 1e200);
    EXPECT_DOUBLE_EQ(getd(PANEL_IR_RMS), 3e200);
    EXPECT_EQ(gets(PANEL_STATUS), "");
}

struct UnshowablePoint {
    const char* name;
    double mfs, res;
    // For example, 0b11001 has bits 0, 3 and 4 set, so all three plain modes report the line;
    // 0b00001 leaves it to mode 0.
    int modes_noted; // bit m: mode m notes the line (mode 3 and 4 plot no frequency)
    friend void PrintTo(const UnshowablePoint& c, std::ostream* os) { *os << c.name; }
};

// The counterpart of UnshowableBubbles for the modes that plot points.
class UnshowablePoints : public Redraw, public ::testing::WithParamInterface<UnshowablePoint> {};

TEST_P(UnshowablePoints, LeaveAutoscaleToTheOthersAndAreCountedInTheStatus) {
    const UnshowablePoint& c = GetParam();
    std::vector<Line> lines = four_lines();
    // A fifth row with ordinary quantum numbers (2, 3) and an uncertainty, so only the frequency
    // or the residual can keep it off the graph.
    lines.push_back({{2, 3}, {2, 3}, c.mfs, c.res, 0.1});
    load_lines(lines);
    for (int mode : {0, 3, 4}) {
        seti(PANEL_PLOTMODE, mode);
        redraw();
        ASSERT_EQ(scatter_count(), 1) << "mode " << mode;
        // The count stays at 5 although one point may be missing: it tells what the table holds,
        // and the status line tells what was left out.
        EXPECT_EQ(geti(PANEL_MW_SHOWN), 5) << "the rows the table holds";
        // The y axis covers the four finite residuals (-0.2 .. 0.5) closely.
        const QCPRange y = plot()->yAxis->range();
        EXPECT_LE(y.lower, -0.2) << "mode " << mode;
        EXPECT_GE(y.upper, 0.5) << "mode " << mode;
        // The finite residuals span 0.7. If a value like 1e300 took part in autoscaling, the range
        // would swell and the other points would merge into one line.
        EXPECT_LT(y.size(), 1.0) << "mode " << mode;
        EXPECT_DOUBLE_EQ(getd(PANEL_YMIN), y.lower);
        const QCPRange x = plot()->xAxis->range();
        if (mode == 0) {
            EXPECT_LE(x.lower, 1000.5);
            EXPECT_GE(x.upper, 1003.75);
            // The four good frequencies span only 3.25, so 100 allows for a margin but not for the
            // bad frequency.
            EXPECT_LT(x.size(), 100.0);
        } else {
            // Here x is a quantum number, at most 9, so the range is narrow even when the line's
            // frequency is infinite.
            EXPECT_LT(x.size(), 20.0);
        }
        const std::string status = gets(PANEL_STATUS);
        // Shifts the bit of this mode to the lowest place: 0b11001 >> 3 is 0b11, whose last bit is
        // 1, while 0b00001 >> 3 is 0 and the status line must be empty.
        if ((c.modes_noted >> mode) & 1)
            EXPECT_NE(status.find("1 line could not be drawn"), std::string::npos)
                << "mode " << mode << ": " << status;
        else
            EXPECT_EQ(status, "") << "mode " << mode;
    }
}

// The residual cases concern every mode, as all three plot it on y. The frequency cases concern
// mode 0 alone; in modes 3 and 4 the same line is drawn like the others. 1e300 is finite but
// beyond the graph's limit, so a check for infinity alone would let it through.
INSTANTIATE_TEST_SUITE_P(Plain, UnshowablePoints,
                         ::testing::Values(UnshowablePoint{"infinite_residual", 1002.5, inf, 0b11001},
                                           UnshowablePoint{"huge_residual", 1002.5, 1e300, 0b11001},
                                           UnshowablePoint{"residual_not_a_number", 1002.5, not_a_number,
                                                           0b11001},
                                           UnshowablePoint{"huge_frequency", 1e300, 0.1, 0b00001},
                                           UnshowablePoint{"infinite_frequency", inf, 0.1, 0b00001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Redraw, ManualRangesBeyondTheGraphShowTheNearestOneAndSaySo) {
    load_lines(four_lines());
    seti(PANEL_AUTOSCALE, 0);
    // The first four numbers are typed into the boxes; x and y are the ranges the axes must end up
    // with. A bound too large is brought back to RT_GRAPH_LIMIT with its sign kept, and the tiny
    // 1e-300 becomes 0. The last case is an ordinary range and must also clear the note of the
    // case before.
    const struct {
        double xmin, xmax, ymin, ymax;
        QCPRange x, y;
        const char* said; // empty: nothing to say
    } cases[] = {
        {-1e300,
         1e300,
         -1.0,
         1.0,
         {-RT_GRAPH_LIMIT, RT_GRAPH_LIMIT},
         {-1.0, 1.0},
         "x range -1e+300 to 1e+300 cannot be shown: showing -1e+249 to 1e+249"},
        {1000.0,
         1004.0,
         0.0,
         1e300,
         {1000.0, 1004.0},
         {0.0, RT_GRAPH_LIMIT},
         "y range 0 to 1e+300 cannot be shown"},
        {1e-300,
         1e10,
         -1.0,
         1.0,
         {0.0, 1e10},
         {-1.0, 1.0},
         "x range 1e-300 to 1e+10 cannot be shown: showing 0 to 1e+10"},
        {1000.0, 1004.0, -1.0, 1.0, {1000.0, 1004.0}, {-1.0, 1.0}, ""},
    };
    for (const auto& c : cases) {
        setd(PANEL_XMIN, c.xmin);
        setd(PANEL_XMAX, c.xmax);
        setd(PANEL_YMIN, c.ymin);
        setd(PANEL_YMAX, c.ymax);
        // A commit of a range box alone, then a redraw: both say it.
        change_axes(panelhandle, PANEL_XMIN, EVENT_COMMIT, nullptr, 0, 0);
        // The first pass checks the state after the axes callback, the second the state after the
        // redraw at the end of the first.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(plot()->xAxis->range().lower, c.x.lower) << c.xmin;
            EXPECT_EQ(plot()->xAxis->range().upper, c.x.upper) << c.xmax;
            EXPECT_EQ(plot()->yAxis->range().lower, c.y.lower) << c.ymin;
            EXPECT_EQ(plot()->yAxis->range().upper, c.y.upper) << c.ymax;
            const std::string status = gets(PANEL_STATUS);
            // An empty string asks for an empty status line. Searching for it would prove nothing,
            // as it is found in any text.
            if (*c.said)
                EXPECT_NE(status.find(c.said), std::string::npos) << status;
            else
                EXPECT_EQ(status, "");
            EXPECT_EQ(getd(PANEL_XMIN), c.xmin) << "the box keeps what was typed";
            // The global keeps the typed value like the box; only the axis gets the adjusted one.
            EXPECT_EQ(xmin, c.xmin);
            redraw();
        }
    }
}

TEST_F(Redraw, ARangeNoteStandsBesideWhatTheRedrawSays) {
    load_lines(four_lines());
    seti(PANEL_PLOTMODE, 3);
    // A state has two quantum numbers here, so the positions are 0 and 1, and 7 makes the redraw
    // refuse with a reason.
    seti(PANEL_QN_A, 7);
    redraw();
    ASSERT_NE(gets(PANEL_STATUS).find("Position A is 7"), std::string::npos);
    seti(PANEL_AUTOSCALE, 0);
    setd(PANEL_YMIN, 0.0);
    setd(PANEL_YMAX, 1e300);
    change_axes(panelhandle, PANEL_YMAX, EVENT_COMMIT, nullptr, 0, 0);
    const std::string status = gets(PANEL_STATUS);
    // No redraw has run since the reason was written, so the axes callback has to keep it and add
    // its own note beside it.
    EXPECT_NE(status.find("Position A is 7"), std::string::npos) << status;
    EXPECT_NE(status.find("y range 0 to 1e+300 cannot be shown"), std::string::npos) << status;
    // A range the graph can show takes the note away and leaves the redraw's reason.
    setd(PANEL_YMAX, 1.0);
    change_axes(panelhandle, PANEL_YMAX, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(gets(PANEL_STATUS).find("range"), std::string::npos) << gets(PANEL_STATUS);
    // The two notes come and go separately: writing only the latest, or clearing the line, would
    // lose the reason why the graph is empty.
    EXPECT_NE(gets(PANEL_STATUS).find("Position A is 7"), std::string::npos);
}

// Shared by the cases of the test below, which empties it before each one.
std::vector<std::string> handed; // what the redraw and the axes handed to status_hook

void take_note(int /*panel*/, const std::string& note) {
    handed.push_back(note);
}

// Without the views the redraw and the axes write their note into the status line; with them, they hand
// it over and leave the line to the views.
TEST_F(Redraw, TheNoteGoesToTheStatusHookWhenOneIsSet) {
    load_lines(four_lines());
    const std::string position = "Position A is 7, outside 0..1";
    // The redraw's reason stands first, then the range note, joined by a semicolon.
    const std::string both = position + "; y range 0 to 1e+300 cannot be shown: showing 0 to 1e+249";
    struct Case {
        const char* name;
        bool hooked;
        // The hook gets the whole note each time, not just the part that is new: the second entry
        // repeats the position.
        std::vector<std::string> handed; // after the redraw, then after the axes
        std::string line;                // the status line after the redraw
        std::string line_after;          // and after the axes
    } cases[] = {
        {"no views", false, {}, position, both},
        {"views", true, {position, both}, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        // The range note of the case before goes.
        seti(PANEL_AUTOSCALE, 1);
        // Runs while no hook is set and before `handed` is cleared, so what it writes does not
        // reach the list of this case.
        change_axes(panelhandle, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
        handed.clear();
        seti(PANEL_PLOTMODE, 3);
        seti(PANEL_QN_A, 7);
        // Planted after all the preparation: with a hook set, this text must survive both the
        // redraw and the axes callback.
        sets(PANEL_STATUS, "untouched");
        status_hook = c.hooked ? take_note : nullptr;
        redraw();
        const std::string after_redraw = gets(PANEL_STATUS);
        seti(PANEL_AUTOSCALE, 0);
        setd(PANEL_YMIN, 0.0);
        setd(PANEL_YMAX, 1e300);
        change_axes(panelhandle, PANEL_YMAX, EVENT_COMMIT, nullptr, 0, 0);
        // Taken out again before the next case and the next test, since SetUp does not assign it
        // and later tests read the status line.
        status_hook = nullptr;
        EXPECT_EQ(after_redraw, c.line) << c.name;
        EXPECT_EQ(gets(PANEL_STATUS), c.line_after) << c.name;
        EXPECT_EQ(handed, c.handed) << c.name;
    }
}

TEST_F(Redraw, UnknownModeCountsTheRowsOfTheTableNotTheHeader) {
    load(make_store(2, 6, {make_table(2, four_lines())})); // the header promised 6, the table holds 4
    for (int mode : {1, 2, 6}) {
        seti(PANEL_PLOTMODE, mode);
        redraw();
        // 4 rather than 6: with nothing drawn the count still has to come from the table.
        EXPECT_EQ(geti(PANEL_MW_SHOWN), 4) << "mode " << mode;
    }
}

TEST_F(Redraw, ACommitOfTheQuantumNumberCountHoldsThePositions) {
    load_lines(four_lines());
    // Both positions lie outside a state of two quantum numbers. The controls accept them because
    // SetUp widened their range.
    seti(PANEL_QN_A, 5);
    seti(PANEL_QN_B, 9);
    seti(PANEL_PLOTMODE, 5);
    // Another control's commit leaves the positions' range alone.
    redraw();
    EXPECT_EQ(geti(PANEL_QN_B), 9);
    // The highest position is one less than the count, but never below 0: a count of 0 gives a
    // maximum of 0, not -1.
    const struct { int nqn, max; } cases[] = {{2, 1}, {1, 0}, {0, 0}, {3, 2}};
    for (const auto& c : cases) {
        seti(PANEL_NQN, c.nqn);
        // Called with PANEL_NQN as the control, for only a commit from there narrows the
        // positions. The redraw helper always passes PANEL_PLOTMODE.
        Change_X(panelhandle, PANEL_NQN, EVENT_COMMIT, nullptr, 0, 0);
        for (int id : {PANEL_QN_A, PANEL_QN_B}) {
            int max = -1;
            ASSERT_EQ(GetCtrlAttribute(panelhandle, id, ATTR_MAX_VALUE, &max), 0);
            EXPECT_EQ(max, c.max) << "dqn " << c.nqn;
            // The value has to follow the new maximum down, not just be limited for later input.
            EXPECT_LE(geti(id), c.max);
        }
    }
    // Back to the count of the load: the map draws at once with the positions held.
    seti(PANEL_NQN, 2);
    Change_X(panelhandle, PANEL_NQN, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(gets(PANEL_STATUS), "");
    EXPECT_GT(oval_count(), 0);
}

// ---- what the store cannot serve -----------------------------------------------------------------

TEST_F(Redraw, IterationOutsideTheBlocksDrawsNothingAndSaysWhy) {
    // The iteration control counts from 1, so 0 and 3 lie just outside two blocks. The third case
    // is the smallest int, from which 1 cannot be subtracted without overflow, so the range has to
    // be checked before an index is formed. It is written as a sum because 2147483648 does not fit
    // an int.
    const struct {
        int blocks, iteration;
        const char* reason;
    } cases[] = {
        {2, 0, "Iteration 0 is outside 1..2"},
        {2, 3, "Iteration 3 is outside 1..2"},
        {2, -2147483647 - 1, "outside 1..2"},
        {0, 1, "no complete iteration"},
    };
    for (const auto& c : cases) {
        FitStore s = make_store(2, 4, {make_table(2, four_lines()), make_table(2, four_lines())});
        // The two tables stay in the store even when this is 0, so the redraw has to go by the
        // block count and not by the tables it finds.
        s.nblocks = c.blocks;
        s.rms.resize(static_cast<std::size_t>(c.blocks));
        s.sigma.resize(static_cast<std::size_t>(c.blocks));
        load(std::move(s));
        for (int mode : {0, 3, 5}) {
            seti(PANEL_PLOTMODE, mode);
            seti(PANEL_ITERATION, c.iteration);
            setd(PANEL_ITER_RMS, sentinel);
            redraw();
            EXPECT_EQ(scatter_count() + oval_count(), 0) << c.reason << ", mode " << mode;
            // The iteration's RMS has no value to take and keeps its marker, while the row and
            // line counts are written as 0, unlike before a load, when nothing is written.
            EXPECT_EQ(getd(PANEL_ITER_RMS), sentinel) << "no figure to show";
            EXPECT_EQ(geti(PANEL_NROWS), 0);
            expect_stats(0, 0, 0, 0.0, 0.0);
            EXPECT_NE(gets(PANEL_STATUS).find(c.reason), std::string::npos) << gets(PANEL_STATUS);
        }
    }
}

TEST_F(Redraw, BlockWithoutATableShowsItsFiguresOnly) {
    // The second block has its RMS pair but a default-made table without rows, so its figures can
    // be shown while there is nothing to plot.
    FitStore s = make_store(2, 4, {make_table(2, four_lines()), FitTable{}});
    load(std::move(s));
    seti(PANEL_ITERATION, 2);
    redraw();
    EXPECT_EQ(scatter_count(), 0);
    EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 2.5);
    EXPECT_EQ(geti(PANEL_NROWS), 0);
    EXPECT_NE(gets(PANEL_STATUS).find("holds no line table"), std::string::npos) << gets(PANEL_STATUS);
}

TEST_F(Redraw, PositionOutsideTheStateDrawsNothingAndSaysWhy) {
    load_lines(four_lines());
    // Only a position the mode uses may be named: in the fourth case A is 5 and also outside, but
    // mode 4 plots B, so the reason has to be about B.
    const struct {
        int mode, a, b;
        const char* reason;
    } cases[] = {
        {3, 2, 0, "Position A is 2, outside 0..1"},
        {3, -1, 0, "Position A is -1"},
        {4, 0, 2, "Position B is 2"},
        {4, 5, -3, "Position B is -3"},
        {5, 0, 7, "Position B is 7"},
        {5, -4, 1, "Position A is -4"},
    };
    for (const auto& c : cases) {
        seti(PANEL_PLOTMODE, c.mode);
        seti(PANEL_QN_A, c.a);
        seti(PANEL_QN_B, c.b);
        setd(PANEL_ITER_RMS, sentinel);
        redraw();
        EXPECT_EQ(scatter_count() + oval_count(), 0) << c.reason;
        EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 1.5);
        EXPECT_EQ(geti(PANEL_NROWS), 4);
        // The table and its figures are known, so they are shown, but no line counts as shown or
        // hidden. An unknown mode, by contrast, reports all the rows.
        expect_stats(0, 0, 0, 0.0, 0.0);
        EXPECT_NE(gets(PANEL_STATUS).find(c.reason), std::string::npos) << gets(PANEL_STATUS);
    }
    // Mode 0 needs no position.
    seti(PANEL_PLOTMODE, 0);
    redraw();
    EXPECT_EQ(scatter_count(), 1);
    EXPECT_EQ(gets(PANEL_STATUS), "");
}

// The store lays quantum numbers out by the count of the load: with 2, runs 0 and 1 are the upper
// ones and 2 and 3 the lower. Taking 3 from the panel, the lower number at position 0 would be
// sought in run 3, which holds position 1. So the modes that use quantum numbers refuse to draw.
TEST_F(Redraw, QuantumNumberCountChangedSinceTheLoad) {
    load_lines(four_lines());
    for (int changed : {3, 1, 0}) {
        seti(PANEL_NQN, changed);
        // Position 0 exists for the load's count, so the changed count and not the position has to
        // be the reason given.
        seti(PANEL_QN_A, 0);
        seti(PANEL_QN_B, 0);
        for (int mode : {3, 4, 5}) {
            seti(PANEL_PLOTMODE, mode);
            redraw();
            EXPECT_EQ(scatter_count() + oval_count(), 0) << "dqn " << changed << " mode " << mode;
            // The global follows the panel, which is why the count of the load must be known
            // separately.
            EXPECT_EQ(dqn, changed);
            EXPECT_NE(gets(PANEL_STATUS).find("loaded with 2"), std::string::npos) << gets(PANEL_STATUS);
            EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 1.5);
        }
        seti(PANEL_PLOTMODE, 0);
        redraw();
        EXPECT_EQ(scatter_count(), 1) << "the frequency plot needs no quantum numbers";
        EXPECT_EQ(geti(PANEL_MW_SHOWN), 4);
    }
}

TEST_F(Redraw, ListingWithoutQuantumNumbersPlacesNothing) {
    std::vector<Line> lines = four_lines();
    // The comma keeps both calls in the loop's body. A table made with a count of 0 has no quantum
    // numbers stored at all, so reading even position 0 would go outside it.
    for (Line& l : lines) l.up.clear(), l.low.clear();
    // The load also sets the panel's count to 0, so the two agree and the refusal has to come from
    // the count being 0, not from a mismatch.
    load(make_store(0, 4, {make_table(0, lines)}));
    for (int mode : {3, 4, 5}) {
        seti(PANEL_PLOTMODE, mode);
        redraw();
        EXPECT_EQ(scatter_count() + oval_count(), 0) << "mode " << mode;
        EXPECT_NE(gets(PANEL_STATUS).find("0 quantum numbers"), std::string::npos) << gets(PANEL_STATUS);
    }
}

TEST_F(Redraw, WhyNothingWasDrawnComesBeforeARowCountNote) {
    load(make_store(2, 6, {make_table(2, four_lines())}));
    seti(PANEL_PLOTMODE, 3);
    seti(PANEL_QN_A, 9);
    redraw();
    // Two things are unusual here, a header count above the row count and a position outside the
    // state; the position must be the one that is named.
    EXPECT_NE(gets(PANEL_STATUS).find("Position A is 9"), std::string::npos) << gets(PANEL_STATUS);
}

// Every iteration of every real listing in every mode: the read-outs agree with the table and
// nothing is read outside it (the sanitizer build checks the latter).
TEST_F(Redraw, RealListingsInEveryMode) {
    namespace fs = std::filesystem;
    const fs::path dir = corpus::corpus_dir();
    // The listings are optional: without their folder the test counts as skipped and not as
    // failed.
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is absent";
    int listings = 0;
    for (const fs::path& sub : {dir, dir / "generated"}) {
        if (!fs::is_directory(sub)) continue;
        for (const auto& entry : fs::directory_iterator(sub)) {
            if (entry.path().extension() != ".fit") continue;
            FitStore s;
            // A listing that does not scan with 3 quantum numbers per state is passed over and not
            // counted.
            if (!corpus::scan_file(entry.path(), 3, s).ok) continue;
            ++listings;
            // Kept for the loop below, as the move on the next line takes the store away.
            const int blocks = s.nblocks;
            load(std::move(s));
            for (int it = 1; it <= blocks; ++it) {
                // The store counts blocks from 0 and the panel from 1. A block may have no table,
                // which then stands for 0 rows.
                const FitTable* table = store_table(it - 1);
                const int rows = table ? table->rows : 0;
                seti(PANEL_ITERATION, it);
                for (int mode : {0, 3, 4, 5}) {
                    seti(PANEL_PLOTMODE, mode);
                    redraw();
                    const std::string where = entry.path().filename().string() + " iteration " +
                                              std::to_string(it) + " mode " + std::to_string(mode);
                    EXPECT_EQ(geti(PANEL_NROWS), rows) << where;
                    EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), rms[static_cast<std::size_t>(it - 1)]) << where;
                    if (mode != 5) {
                        EXPECT_EQ(geti(PANEL_MW_SHOWN), rows) << where;
                        // A table without rows leaves no plot at all, not an empty one.
                        EXPECT_EQ(scatter_count(), rows > 0 ? 1 : 0) << where;
                    } else {
                        const int counted =
                            geti(PANEL_NOT_SHOWN) + geti(PANEL_MW_SHOWN) + geti(PANEL_IR_SHOWN);
                        // Not an equality: lines without an uncertainty are in none of the three
                        // counts.
                        EXPECT_LE(counted, rows) << where;
                        EXPECT_EQ(oval_count(), geti(PANEL_MW_SHOWN) + geti(PANEL_IR_SHOWN)) << where;
                    }
                }
            }
        }
    }
    // Without this the test would pass when no listing could be scanned and the loops had checked
    // nothing.
    EXPECT_GT(listings, 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // These two names are the callbacks handed to the panel's start. The tests themselves call the
    // functions directly, with the event they want to try.
    static const CallbackEntry table[] = {{"Change_X", Change_X}, {"change_axes", change_axes}};
    if (!start_headless_panel(argv, table, DISPLAY_PANEL_UI)) return 1;
    return RUN_ALL_TESTS();
}
