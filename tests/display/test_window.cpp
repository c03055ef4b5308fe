// SPDX-License-Identifier: GPL-3.0-or-later
// The real window driven as a user drives it: load a listing, switch plot modes and iterations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "display.h"
#include "headless_panel.h"
#include "panel.h"
#include "seam.h"

namespace {

int geti(int id) {
    int v = 0;
    EXPECT_EQ(GetCtrlVal(panelhandle, id, &v), 0) << "control " << id;
    return v;
}
double getd(int id) {
    double v = 0;
    EXPECT_EQ(GetCtrlVal(panelhandle, id, &v), 0) << "control " << id;
    return v;
}

template <class W> W* widget(int id) {
    auto* w = qobject_cast<W*>(seam::controlWidget(panelhandle, id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// The axis range the graph shows now.
QCPRange axis(int which) {
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(panelhandle, PANEL_GRAPH, which, &mode, &lo, &hi);
    return {lo, hi};
}

void expect_ranges_written_back() {
    EXPECT_DOUBLE_EQ(getd(PANEL_XMIN), axis(VAL_XAXIS).lower);
    EXPECT_DOUBLE_EQ(getd(PANEL_XMAX), axis(VAL_XAXIS).upper);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMIN), axis(VAL_LEFT_YAXIS).lower);
    EXPECT_DOUBLE_EQ(getd(PANEL_YMAX), axis(VAL_LEFT_YAXIS).upper);
}

TEST(Window, LoadSwitchModesAndIterations) {
    seam::reset();
    seam::captureMessages(true);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, FIXTURE_DIR "/two_iterations.fit");
    QTest::mouseClick(widget<QPushButton>(PANEL_LOAD), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(seam::lastFileDialog().calls, 1);

    // Counts of the listing and of iteration 1, drawn against frequency.
    EXPECT_EQ(geti(PANEL_NLINES), 6);
    EXPECT_EQ(geti(PANEL_NITER), 2);
    EXPECT_EQ(geti(PANEL_NROWS), 6);
    EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 0.0281);
    EXPECT_DOUBLE_EQ(getd(PANEL_RMS_ERROR), 1.23456);
    EXPECT_EQ(geti(PANEL_MW_SHOWN), 6);
    EXPECT_EQ(geti(PANEL_IR_SHOWN), 0);
    EXPECT_EQ(geti(PANEL_NOT_SHOWN), 0);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 1);
    QCustomPlot* plot = seam::graphPlot(panelhandle, PANEL_GRAPH);
    EXPECT_EQ(plot->graph(0)->dataCount(), 6);
    EXPECT_DOUBLE_EQ(plot->graph(0)->data()->begin()->key, 1250.6705);
    EXPECT_TRUE(axis(VAL_XAXIS).contains(35127.321));
    EXPECT_EQ(plot->xAxis->label().toStdString(), "Measured frequency");
    EXPECT_EQ(plot->yAxis->label().toStdString(), "Residual (obs - calc)");
    expect_ranges_written_back();

    // The plot-mode ring, stepped with the keyboard: 0 -> 3 (N up) -> 4 (Ka up) -> 5 (the map).
    auto* ring = widget<QComboBox>(PANEL_PLOTMODE);
    ring->setFocus();
    QTest::keyClick(ring, Qt::Key_Down);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 1);
    EXPECT_DOUBLE_EQ(plot->graph(0)->data()->begin()->key, 2.0);
    EXPECT_DOUBLE_EQ((plot->graph(0)->data()->end() - 1)->key, 5.0);
    QTest::keyClick(ring, Qt::Key_Down);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 1);
    EXPECT_DOUBLE_EQ((plot->graph(0)->data()->end() - 1)->key, 2.0);
    QTest::keyClick(ring, Qt::Key_Down);
    EXPECT_EQ(geti(PANEL_PLOTMODE), 5);
    EXPECT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 0);
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 6);
    EXPECT_EQ(plot->xAxis->label().toStdString(), "Upper-state quantum number at position 0 (A)");
    EXPECT_EQ(plot->yAxis->label().toStdString(), "Upper-state quantum number at position 1 (B)");
    EXPECT_EQ(geti(PANEL_MW_SHOWN), 4);
    EXPECT_EQ(geti(PANEL_IR_SHOWN), 2);
    EXPECT_NEAR(getd(PANEL_IR_RMS), std::sqrt((0.0004 * 0.0004 + 0.0011 * 0.0011) / 2), 1e-12);
    expect_ranges_written_back();

    // The iteration selector, stepped up to iteration 2.
    auto* iteration = widget<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    QTest::keyClick(iteration, Qt::Key_Up);
    EXPECT_EQ(geti(PANEL_ITERATION), 2);
    EXPECT_DOUBLE_EQ(getd(PANEL_ITER_RMS), 0.0093);
    EXPECT_DOUBLE_EQ(getd(PANEL_RMS_ERROR), 0.45678);
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 6);
    EXPECT_NEAR(getd(PANEL_MW_RMS),
                std::sqrt((0.005 * 0.005 + 0.003 * 0.003 + 0.01 * 0.01 + 0.015 * 0.015) / 4), 1e-12);
    EXPECT_NEAR(getd(PANEL_IR_RMS), std::sqrt((0.0002 * 0.0002 + 0.0005 * 0.0005) / 2), 1e-12);

    // Autoscale off, then a typed x range: the axis takes it as typed.
    QTest::mouseClick(widget<QCheckBox>(PANEL_AUTOSCALE), Qt::LeftButton);
    EXPECT_EQ(autoscale, 0);
    auto* xmin_spin = widget<QAbstractSpinBox>(PANEL_XMIN);
    xmin_spin->setFocus();
    QTest::keyClick(xmin_spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(xmin_spin, "1.5");
    QTest::keyClick(xmin_spin, Qt::Key_Return);
    EXPECT_EQ(getd(PANEL_XMIN), 1.5);
    EXPECT_EQ(axis(VAL_XAXIS).lower, 1.5);
    char status[RT_PATH_MAX] = "?";
    GetCtrlVal(panelhandle, PANEL_STATUS, status, static_cast<int>(sizeof status));
    EXPECT_STREQ(status, "");

    // Quantum numbers per state changed after the load: the map says why it cannot draw, at once.
    auto* nqn = widget<QSpinBox>(PANEL_NQN);
    nqn->setFocus();
    QTest::keyClick(nqn, Qt::Key_Up);
    GetCtrlVal(panelhandle, PANEL_STATUS, status, static_cast<int>(sizeof status));
    EXPECT_NE(std::string(status).find("load it again"), std::string::npos) << status;
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 0);
    QTest::keyClick(nqn, Qt::Key_Down);
    GetCtrlVal(panelhandle, PANEL_STATUS, status, static_cast<int>(sizeof status));
    EXPECT_STREQ(status, "");
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 6);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    return RUN_ALL_TESTS();
}
