// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and helpers of the inspect tests: the viewer's own panel with the views attached.
#include "inspect_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QWheelEvent>

#include "app.h"
#include "headless_panel.h"
#include "inspect.h"
#include "instant_tooltips.h"
#include "load_file.h"
#include "seam.h"

namespace env {

// Builds small fit stores by hand and drives the real panel with synthetic mouse, key and wheel
// events, so that tests reach the program through its own widgets. Rows become a table in
// make_rows, tables become a store, and install puts that store behind the panel; try_load reaches
// the same state through the load button instead. The input helpers then change the view, and
// pixel_of, hover and table_rows read back what it shows. main has to bring up the panel and fill
// at_start before any test runs, because start_views restores the table's sort from it.
StartState at_start;

bool wait_until(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 15000);
}

FitTable make_rows(const std::vector<Row>& rows) {
    FitTable t;
    const std::size_t n = rows.size();
    // The first row sets how many quantum numbers each state has, so every other row needs at
    // least as many in both up and low. No rows give a table of zero rows.
    const std::size_t dq = rows.empty() ? 0 : rows[0].up.size();
    t.rows = static_cast<int>(n);
    t.QN.assign(2 * dq * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Row& r = rows[i];
        for (std::size_t k = 0; k < dq; ++k) {
            // QN is stored column by column, the upper state's columns before the lower's. With 6
            // rows of 3 numbers per state, the second lower number of row 2 lands at (1 + 3) * 6 +
            // 2 = 26.
            t.QN[k * n + i] = r.up[k];
            t.QN[(k + dq) * n + i] = r.low[k];
        }
        t.mfs.push_back(r.mfs);
        t.cfs.push_back(r.cfs);
        t.res.push_back(r.res);
        t.unc.push_back(r.unc);
        t.est_err.push_back(r.est_err);
        t.excluded.push_back(r.excluded ? 1 : 0);
        t.longrow.push_back(r.blend ? 1 : 0);
        // Only a blend gets an entry here, tied to its row by index; nlong and nshort together add
        // up to the row count.
        if (r.blend) t.blends.push_back({static_cast<int>(i), r.own_calc, r.own_diff, r.wt});
        ++(r.blend ? t.nlong : t.nshort);
    }
    return t;
}

std::vector<Row> six_rows(int iteration) {
    if (iteration == 1)
        return {
            {{12, 2, 10}, {13, 1, 13}, 8420.3548, 8420.3448, 0.01, 0.05, 0.0012},
            {{14, 2, 12}, {15, 1, 15}, 14587.8449, 14588.7449, -0.9, 0.05, 0.0021, true},
            {{7, 2, 6},
             {6, 2, 5},
             1012345.678,
             1012345.478,
             0.2,
             0.1,
             0.002,
             false,
             true,
             1012345.578,
             0.1,
             0.415},
            {{5, 0, 5}, {4, 0, 4}, 1250.6705, 1250.6655, 0.005, -0.001},
            {{9, 1, 8}, {8, 1, 7}, 88001.5, 88001.2, 0.3, 0.05},
            {{3, 1, 2}, {2, 1, 1}, 23456.789, 23456.789, 0.0, 0.0},
        };
    // Any iteration other than 1 gets these rows. Each residual stays mfs - cfs, so a changed cfs
    // needs its res changed too: row 1 has 14587.8449 - 14588.2949 = -0.45, half of iteration 1's
    // -0.9.
    return {
        {{12, 2, 10}, {13, 1, 13}, 8420.3548, 8420.3498, 0.005, 0.05, 0.0012},
        {{14, 2, 12}, {15, 1, 15}, 14587.8449, 14588.2949, -0.45, 0.05, 0.0021, true},
        {{7, 2, 6},
         {6, 2, 5},
         1012345.678,
         1012345.578,
         0.1,
         0.1,
         0.002,
         false,
         true,
         1012345.628,
         0.05,
         0.415},
        {{5, 0, 5}, {4, 0, 4}, 1250.6705, 1250.668, 0.0025, -0.001},
        {{9, 1, 8}, {8, 1, 7}, 88001.5, 88000.9, 0.6, 0.05},
        {{3, 1, 2}, {2, 1, 1}, 23456.789, 23456.789, 0.0, 0.0},
    };
}

FitStore six_lines() {
    FitStore s;
    s.dqn = 3;
    s.nlines = 6;
    s.nparams = 3;
    s.niter = 2;
    s.nblocks = 2;
    s.tables = {make_rows(six_rows(1)), make_rows(six_rows(2))};
    s.rms = {0.4, 0.2};
    s.sigma = {8.0, 4.0};
    // Set by hand to agree with six_rows: one row is flagged as a blend, the other five are not.
    s.nlong = 1;
    s.nshort = 5;
    return s;
}

FitStore one_iteration(const std::vector<Row>& rows) {
    FitStore s;
    s.dqn = 3;
    s.nlines = static_cast<int>(rows.size());
    s.niter = s.nblocks = 1;
    s.tables = {make_rows(rows)};
    // Fixed figures, not computed from the rows, so a test cannot compare them with the residuals
    // it passes in.
    s.rms = {0.01};
    s.sigma = {0.2};
    return s;
}

void start_views() {
    seam::reset();
    seam::captureMessages(true);
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
    SetCtrlVal(panelhandle, PANEL_THRESHOLD, 1e9);
    SetCtrlVal(panelhandle, PANEL_SIDE, 0);
    SetCtrlVal(panelhandle, PANEL_NORMALIZE, 0);
    SetCtrlVal(panelhandle, PANEL_SCALE, 1.0);
    SetCtrlVal(panelhandle, PANEL_FACTOR, 1.0);
    SetCtrlVal(panelhandle, PANEL_QN_A, 0);
    SetCtrlVal(panelhandle, PANEL_QN_B, 1);
    auto* only = top()->findChild<QCheckBox*>("onlyDrawnCheck");
    // A click toggles the box, so it is sent only when the box is checked.
    if (only->isChecked()) QTest::mouseClick(only, Qt::LeftButton);
    table()->sortByColumn(at_start.sort_column, at_start.sort_order);
    hide_tooltip();
    activate();
}

void activate() {
    // What a window closed by the test before says of the activation arrives as an event: take it first.
    QCoreApplication::processEvents();
    if (top()->isActiveWindow()) return;
    top()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top())) << "the window did not become active";
}

void hide_tooltip() {
    // QToolTip::hideText lets the tooltip stay 300 ms more; closing its label hides it now.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) w->close();
    // ASSERT leaves only this function, and only a void function can hold it; the calling test
    // goes on with the failure recorded.
    ASSERT_FALSE(QToolTip::isVisible());
}

// The panel's counts are read from s before it is moved into the store. After that the global
// nblocks is used, not s.nblocks.
void install(FitStore s) {
    SetCtrlVal(panelhandle, PANEL_NQN, s.dqn);
    SetCtrlVal(panelhandle, PANEL_NPARAMS, s.nparams);
    SetCtrlVal(panelhandle, PANEL_NLINES, s.nlines);
    store_install(std::move(s));
    SetCtrlVal(panelhandle, PANEL_NITER, nblocks);
    SetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, nblocks);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    load_redraw(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
}

bool try_load(const std::string& path) {
    seam::captureMessages(true);
    const std::size_t before = seam::messages().size();
    // The answer is queued before the click, since the click handler runs before mouseClick
    // returns.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    QTest::mouseClick(control<QPushButton>(PANEL_LOAD), Qt::LeftButton);
    // Success means that the load added no message, so any message at all counts as a refusal.
    return seam::messages().size() == before;
}

bool load(const std::string& path) {
    if (try_load(path)) return true;
    ADD_FAILURE() << seam::messages().back().text;
    return false;
}

// The ring's index is the position of the mode in values: mode 4 is index 2, two Down presses from
// index 0, passing through mode 3. The mode must be one of the four, as the search ends only on a
// match.
void choose_mode(int mode) {
    static const int values[] = {0, 3, 4, 5};
    auto* ring = control<QComboBox>(PANEL_PLOTMODE);
    int target = 0;
    while (values[target] != mode) ++target;
    ring->setFocus();
    while (ring->currentIndex() < target) QTest::keyClick(ring, Qt::Key_Down);
    while (ring->currentIndex() > target) QTest::keyClick(ring, Qt::Key_Up);
    plot()->replot();
}

void type_into(int id, const std::string& text) {
    auto* spin = control<QAbstractSpinBox>(id);
    spin->setFocus();
    // Selecting everything first makes the typed text replace the old value instead of adding to
    // it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::fromStdString(text));
    QTest::keyClick(spin, Qt::Key_Return);
    plot()->replot();
}

QPoint pixel_of(int row) {
    // Replotting first brings the axes up to date, as coordToPixel converts with their current
    // ranges and size.
    plot()->replot();
    for (const DrawnItem& it : drawn.items)
        if (it.row == row)
            return {static_cast<int>(std::lround(plot()->xAxis->coordToPixel(it.x))),
                    static_cast<int>(std::lround(plot()->yAxis->coordToPixel(it.y)))};
    ADD_FAILURE() << "row " << row << " was not drawn";
    // The point (0, 0), after the failure is recorded, so the test continues.
    return {};
}

QString hover(QPoint p) {
    EXPECT_EQ(QApplication::mouseButtons(), Qt::NoButton) << "a button is held: Qt shows no tooltip";
    activate();
    hide_tooltip();
    // Away first, so that arriving at p is a move.
    QTest::mouseMove(plot(), plot()->axisRect()->rect().topLeft() + QPoint(2, 2));
    hide_tooltip();
    QTest::mouseMove(plot(), p);
    // The text starting with "Residual graph" does not end the wait. Where no other tooltip
    // appears, the call takes the full fifteen seconds before it returns empty.
    if (!wait_until([] { return QToolTip::isVisible() && !QToolTip::text().startsWith("Residual graph"); }))
        return {};
    return QToolTip::text();
}

void double_click(QWidget* w, QPoint p) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
}

std::vector<int> table_rows() {
    std::vector<int> rows;
    // Reading through the view's model follows its present sort and filter. These are listing
    // numbers, not the row indices that pixel_of takes.
    for (int r = 0; r < model()->rowCount(); ++r) rows.push_back(model()->index(r, 0).data().toInt());
    return rows;
}

void wheel(QPoint p, int angle) {
    // The pixel delta is null, so the turn is carried by the angle alone, in eighths of a degree:
    // 120 is one notch of a common wheel.
    QWheelEvent e(p, plot()->mapToGlobal(p), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &e);
    plot()->replot();
}

} // namespace env

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    use_instant_tooltips();
    inspect_attach(panelhandle);
    QWidget* top = host::panel_top(panelhandle);
    top->resize(1280, 900);
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top)) std::fprintf(stderr, "the panel did not become active\n");
    // The window as the program starts, taken before any test runs, for the test that checks it.
    QHeaderView* header = env::table()->horizontalHeader();
    // The values follow the order of StartState's members: title, rows, sort column, sort order.
    env::at_start = {top->windowTitle().toStdString(), env::model()->rowCount(),
                     header->sortIndicatorSection(), header->sortIndicatorOrder()};
    return RUN_ALL_TESTS();
}
