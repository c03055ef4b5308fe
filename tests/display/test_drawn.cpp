// SPDX-License-Identifier: GPL-3.0-or-later
// What the redraw publishes of what it drew (for the views beside the panel), against what it drew.
#include <gtest/gtest.h>

#include <QApplication>
#include <qcustomplot.h>

#include <vector>

#include "display_env.h"
#include "headless_panel.h"
#include "seam.h"
#include "store_maker.h"

namespace {

// Each test sets controls, redraws, and compares the global record `drawn` with the store's tables
// or with the bubbles on the graph. This counter tells how often drawn_hook was called; it is
// global like the hook, so SetUp zeroes it for each test.
int hook_calls = 0;
void count_hook() {
    ++hook_calls;
}

// Five lines (dqn 2): sizes 0.5, 0.4 (infrared), 0.3, none (uncertainty 0), 2.0.
std::vector<Line> five_lines() {
    return {
        {{3, 7}, {3, 7}, 1000.5, 0.5, 0.1},  {{4, 5}, {5, 5}, 1001.25, -0.2, -0.1},
        {{6, 2}, {4, 2}, 1002.0, 0.3, 0.05}, {{1, 1}, {1, 1}, 1003.0, 5.0, 0.0},
        {{2, 3}, {2, 2}, 1004.5, 2.0, 0.1},
    };
}

class Drawn : public ::testing::Test {
  protected:
    // The panel, the store and the hook outlive a test, so the settings are written again here.
    // The hook goes in last and its counter is zeroed after it, so nothing done during set-up is
    // counted.
    void SetUp() override {
        seam::reset();
        DeleteGraphPlot(panelhandle, PANEL_GRAPH, -1, 1);
        plothandle = 0;
        seti(PANEL_ITERATION, 1);
        seti(PANEL_QN_A, 0);
        seti(PANEL_QN_B, 1);
        seti(PANEL_NORMALIZE, 0);
        seti(PANEL_SIDE, 0);
        seti(PANEL_AUTOSCALE, 1);
        setd(PANEL_SCALE, 2.0);
        setd(PANEL_FACTOR, 1.0);
        setd(PANEL_THRESHOLD, 1.0);
        for (int id : {PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS})
            seti(id, 1);
        FitTable second = make_table(2, five_lines());
        // Only res is halved, so the map of iteration 2 differs from that of iteration 1 in bubble
        // size alone: row 0 goes from 0.5 to 0.25, row 4 from 2.0 to 1.0.
        for (double& r : second.res) r /= 2;
        store_install(make_store(2, 5, {make_table(2, five_lines()), second}));
        seti(PANEL_NLINES, 5);
        seti(PANEL_NQN, 2);
        drawn_hook = count_hook;
        hook_calls = 0;
    }
    void TearDown() override { drawn_hook = nullptr; }
};

TEST_F(Drawn, ResidualPlotsPublishEveryRowAtItsPlace) {
    const FitTable& t = tables[0];
    for (int mode : {0, 3, 4}) {
        seti(PANEL_PLOTMODE, mode);
        redraw();
        EXPECT_EQ(drawn.mode, mode);
        EXPECT_EQ(drawn.iteration, 0);
        ASSERT_EQ(drawn.items.size(), 5u) << "mode " << mode;
        for (int i = 0; i < 5; ++i) {
            const DrawnItem& it = drawn.items[static_cast<std::size_t>(i)];
            // Mode 0 plots the frequency, mode 3 the upper quantum number at position A (0 here),
            // mode 4 the one at position B (1 here).
            const double x = mode == 0 ? t.mfs[static_cast<std::size_t>(i)] : t.qn_run(mode == 3 ? 0 : 1)[i];
            EXPECT_EQ(it.row, i);
            EXPECT_EQ(it.x, x);
            EXPECT_EQ(it.y, t.res[static_cast<std::size_t>(i)]);
            EXPECT_EQ(it.d, 0);
            EXPECT_EQ(it.colour, VAL_RED);
        }
        // Row 3 has uncertainty 0 and is plotted all the same: holding rows back belongs to the
        // map.
        EXPECT_TRUE(drawn.held.empty());
    }
    EXPECT_EQ(hook_calls, 3);
}

TEST_F(Drawn, TheMapPublishesOneItemPerBubbleAndTheRowsItHeldBack) {
    seti(PANEL_PLOTMODE, 5);
    redraw();
    const std::vector<seam::OvalInfo> ovals = seam::ovals(panelhandle, PANEL_GRAPH);
    // Sizes below the threshold 1: rows 0, 1, 2; row 4 (2.0) held back; row 3 has no uncertainty.
    ASSERT_EQ(ovals.size(), 3u);
    ASSERT_EQ(drawn.items.size(), ovals.size());
    const int rows[] = {0, 1, 2};
    for (std::size_t k = 0; k < ovals.size(); ++k) {
        const DrawnItem& it = drawn.items[k];
        EXPECT_EQ(it.row, rows[k]);
        EXPECT_DOUBLE_EQ(it.x, ovals[k].rect.center().x());
        EXPECT_DOUBLE_EQ(it.y, ovals[k].rect.center().y());
        // The width is a difference of two rounded corner coordinates, hence the tolerance.
        EXPECT_NEAR(it.d, ovals[k].rect.width(), 1e-12);
        EXPECT_EQ(it.colour, ovals[k].color);
    }
    EXPECT_EQ(drawn.held, (std::vector<int>{4}));
    EXPECT_EQ(static_cast<int>(drawn.held.size()), geti(PANEL_NOT_SHOWN));

    // Another iteration is another table: the record follows it (residuals halved; row 4's size is
    // now the threshold itself, which is never drawn).
    seti(PANEL_ITERATION, 2);
    redraw();
    EXPECT_EQ(drawn.iteration, 1);
    ASSERT_EQ(drawn.items.size(), 3u);
    // Row 0 has size 0.5 / 2 = 0.25, and the scale of 2 makes that a diameter of 0.5.
    EXPECT_DOUBLE_EQ(drawn.items[0].d, 0.25 * 2.0);
    EXPECT_EQ(drawn.held, (std::vector<int>{4}));
}

TEST_F(Drawn, NothingToDrawPublishesNothingDrawn) {
    seti(PANEL_PLOTMODE, 2);
    redraw();
    EXPECT_EQ(drawn.mode, 2);
    EXPECT_EQ(drawn.iteration, 0);
    EXPECT_TRUE(drawn.items.empty());
    seti(PANEL_PLOTMODE, 0);
    seti(PANEL_ITERATION, 7);
    redraw();
    // There are two iterations, so 7 has no table and the record carries -1. The unknown mode
    // above still had a valid iteration and kept its index 0.
    EXPECT_EQ(drawn.iteration, -1);
    EXPECT_TRUE(drawn.items.empty());
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(Drawn, TheHookHearsEveryRedrawAndEveryLoadOnce) {
    seti(PANEL_PLOTMODE, 0);
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(hook_calls, 0);
    // These counters run on from test to test, so only their differences can be checked.
    const unsigned long long loads = drawn.loads, redraws = drawn.redraws;
    redraw_after_load(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(drawn.loads, loads + 1);
    EXPECT_EQ(drawn.redraws, redraws + 1);
    EXPECT_EQ(drawn.items.size(), 5u);

    // A listing without lines: the redraw does nothing, and the views still hear of the load.
    store_install(FitStore{});
    // The redraw's guard reads this global, not the control, which the test leaves at 5.
    nlines = 0;
    redraw_after_load(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(drawn.loads, loads + 2);
    EXPECT_EQ(drawn.iteration, -1);
    EXPECT_TRUE(drawn.items.empty());
    redraw();
    EXPECT_EQ(hook_calls, 2);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static const CallbackEntry table[] = {{"Change_X", Change_X}, {"change_axes", change_axes}};
    // One panel serves all the tests, so it has to be loaded before they run; each SetUp begins by
    // using its graph and controls.
    if (!start_headless_panel(argv, table, DISPLAY_PANEL_UI)) return 1;
    return RUN_ALL_TESTS();
}
