// SPDX-License-Identifier: GPL-3.0-or-later
// The real window driven as a user drives it: load a listing, switch plot modes and iterations.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app.h"
#include "display.h"
#include "headless_panel.h"
#include "panel.h"
#include "panel_settings.h"
#include "panel_values.h"
#include "seam.h"

// The panel's settings as the program starts.
PanelSettings start_settings;

namespace {

// Every test starts from the panel's settings as the program starts, whatever ran before it.
class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        start_settings.restore();
    }
};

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

TEST_F(Window, LoadSwitchModesAndIterations) {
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
    QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH);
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
    EXPECT_EQ(gets(PANEL_STATUS), "");

    // Quantum numbers per state changed after the load: the map says why it cannot draw, at once.
    auto* nqn = widget<QSpinBox>(PANEL_NQN);
    nqn->setFocus();
    QTest::keyClick(nqn, Qt::Key_Up);
    EXPECT_NE(gets(PANEL_STATUS).find("load it again"), std::string::npos) << gets(PANEL_STATUS);
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 0);
    QTest::keyClick(nqn, Qt::Key_Down);
    EXPECT_EQ(gets(PANEL_STATUS), "");
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 6);
}

// ---- what the user meets beyond good input --------------------------------------------------------

void load_fixture(const char* name) {
    seam::reset();
    seam::captureMessages(true);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, std::string(FIXTURE_DIR) + "/" + name);
    QTest::mouseClick(widget<QPushButton>(PANEL_LOAD), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
}

// Types text into a field and commits it with Enter, as a user does.
void type_into(int id, const char* text) {
    auto* field = widget<QAbstractSpinBox>(id);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Picks an item of a ring with the keyboard.
void pick(int id, Qt::Key key) {
    auto* ring = widget<QComboBox>(id);
    ring->setFocus();
    QTest::keyClick(ring, key);
}

void set_autoscale(bool on) {
    auto* box = widget<QCheckBox>(PANEL_AUTOSCALE);
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(autoscale != 0, on);
}

// Loads a fixture read with `nqn` quantum numbers per state and shows its first iteration.
void open_listing(const char* name, const char* nqn) {
    type_into(PANEL_NQN, nqn);
    load_fixture(name);
    type_into(PANEL_ITERATION, "1");
}

TEST_F(Window, AnInfiniteResidualIsLeftOutOfTheGraphAndSaidSo) {
    open_listing("unshowable.fit", "3");
    set_autoscale(true);
    pick(PANEL_PLOTMODE, Qt::Key_Home);
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 1);
    // The axes autoscale over the three finite residuals, -0.042 .. 0.0125.
    EXPECT_LT(axis(VAL_LEFT_YAXIS).lower, -0.042);
    EXPECT_GT(axis(VAL_LEFT_YAXIS).upper, 0.0125);
    EXPECT_LT(axis(VAL_LEFT_YAXIS).size(), 0.1);
    // The line without a residual to place has no place on the x axis either.
    EXPECT_LT(axis(VAL_XAXIS).lower, 21981.465);
    EXPECT_GT(axis(VAL_XAXIS).upper, 31850.402);
    EXPECT_LT(axis(VAL_XAXIS).upper, 35127.321);
    expect_ranges_written_back();
    EXPECT_NE(gets(PANEL_STATUS).find("1 line could not be drawn"), std::string::npos) << gets(PANEL_STATUS);

    // The map drawing every size above 0: the infinite one is held back, out of the RMS.
    pick(PANEL_PLOTMODE, Qt::Key_End);
    pick(PANEL_SIDE, Qt::Key_End);
    type_into(PANEL_THRESHOLD, "0");
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 3);
    EXPECT_EQ(geti(PANEL_MW_SHOWN), 3);
    EXPECT_EQ(geti(PANEL_NOT_SHOWN), 1);
    EXPECT_NEAR(getd(PANEL_MW_RMS), std::sqrt((0.0125 * 0.0125 + 0.008 * 0.008 + 0.042 * 0.042) / 3), 1e-12);
    EXPECT_NE(gets(PANEL_STATUS).find("1 line held back"), std::string::npos) << gets(PANEL_STATUS);
    pick(PANEL_SIDE, Qt::Key_Home);
}

TEST_F(Window, RangesTypedBeyondTheGraphShowTheNearestItCanAndSaySo) {
    open_listing("two_iterations.fit", "3");
    pick(PANEL_PLOTMODE, Qt::Key_Home);
    set_autoscale(false);
    type_into(PANEL_XMIN, "-1e300");
    type_into(PANEL_XMAX, "1e300");
    EXPECT_EQ(getd(PANEL_XMIN), -1e300) << "the box keeps what was typed";
    EXPECT_EQ(axis(VAL_XAXIS).lower, -RT_GRAPH_LIMIT);
    EXPECT_EQ(axis(VAL_XAXIS).upper, RT_GRAPH_LIMIT);
    EXPECT_NE(gets(PANEL_STATUS).find("x range -1e+300 to 1e+300 cannot be shown: showing -1e+249 to 1e+249"),
              std::string::npos)
        << gets(PANEL_STATUS);
    // A redraw keeps saying it; a range the graph can show ends it.
    auto* iteration = widget<QSpinBox>(PANEL_ITERATION);
    iteration->setFocus();
    QTest::keyClick(iteration, Qt::Key_Up);
    EXPECT_NE(gets(PANEL_STATUS).find("x range"), std::string::npos) << gets(PANEL_STATUS);
    type_into(PANEL_XMIN, "1000");
    type_into(PANEL_XMAX, "40000");
    EXPECT_EQ(axis(VAL_XAXIS).lower, 1000.0);
    EXPECT_EQ(gets(PANEL_STATUS), "");
    set_autoscale(true);
}

// A value set in a double field through the accessibility interface, as a screen reader or automation
// sets it, is the one the redraw uses at the commit that follows.
TEST_F(Window, ValuesSetThroughAccessibilityAreTheOnesDrawn) {
    open_listing("two_iterations.fit", "3");
    set_autoscale(true);
    pick(PANEL_PLOTMODE, Qt::Key_End);
    type_into(PANEL_THRESHOLD, "1e9");
    type_into(PANEL_SCALE, "1");
    type_into(PANEL_FACTOR, "1");
    ASSERT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 6);
    const auto set_and_commit = [](int id, double value) {
        auto* field = widget<QAbstractSpinBox>(id);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(access, nullptr);
        ASSERT_NE(access->valueInterface(), nullptr);
        access->valueInterface()->setCurrentValue(value);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    };
    // Iteration 1's first line: microwave, residual 0.0125; its fifth: infrared, residual 0.0004.
    set_and_commit(PANEL_SCALE, 4.0);
    auto ov = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ov.size(), 6u);
    EXPECT_NEAR(ov[0].rect.width(), 4 * 0.0125, 1e-12);
    set_and_commit(PANEL_FACTOR, 10.0);
    ov = seam::ovals(panelhandle, PANEL_GRAPH);
    ASSERT_EQ(ov.size(), 6u);
    EXPECT_NEAR(ov[4].rect.width(), 4 * 10 * 0.0004, 1e-12);
    EXPECT_NEAR(getd(PANEL_IR_RMS), 10 * std::sqrt((0.0004 * 0.0004 + 0.0011 * 0.0011) / 2), 1e-12);
    set_and_commit(PANEL_THRESHOLD, 0.01); // holds back 0.0125, 0.031, 0.042 and 0.011
    EXPECT_EQ(geti(PANEL_NOT_SHOWN), 4);
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 2);
    set_autoscale(false);
    set_and_commit(PANEL_YMAX, 7.5);
    EXPECT_EQ(axis(VAL_LEFT_YAXIS).upper, 7.5);
    EXPECT_EQ(ymax, 7.5);
    set_autoscale(true);

    // A read-out shows what the program wrote, whoever tries to set it.
    auto* readout = widget<QAbstractSpinBox>(PANEL_IR_RMS);
    const double shown = getd(PANEL_IR_RMS);
    QAccessible::queryAccessibleInterface(readout)->valueInterface()->setCurrentValue(123.0);
    EXPECT_EQ(getd(PANEL_IR_RMS), shown);
    EXPECT_NE(readout->text().toStdString(), "123");
}

TEST_F(Window, ALinearMoleculeOpensWithThePositionsItHas) {
    open_listing("linear.fit", "1");
    EXPECT_EQ(geti(PANEL_NQN), 1);
    for (int id : {PANEL_QN_A, PANEL_QN_B}) {
        EXPECT_EQ(widget<QSpinBox>(id)->maximum(), 0) << "control " << id;
        EXPECT_EQ(geti(id), 0) << "control " << id;
    }
    pick(PANEL_PLOTMODE, Qt::Key_End);
    type_into(PANEL_THRESHOLD, "1e9");
    EXPECT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 4);
    EXPECT_EQ(gets(PANEL_STATUS), "");
    // Stepping up past the last position does nothing.
    auto* b = widget<QSpinBox>(PANEL_QN_B);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(geti(PANEL_QN_B), 0);

    // A new count of quantum numbers per state gives the positions its room at once.
    auto* nqn = widget<QSpinBox>(PANEL_NQN);
    nqn->setFocus();
    QTest::keyClick(nqn, Qt::Key_Up);
    EXPECT_EQ(widget<QSpinBox>(PANEL_QN_B)->maximum(), 1);
    EXPECT_NE(gets(PANEL_STATUS).find("load it again"), std::string::npos) << gets(PANEL_STATUS);
    type_into(PANEL_NQN, "3");
}

// Every control tells a screen reader, and every label a reader, which figure it holds.
TEST_F(Window, EveryControlHasANameOfItsOwn) {
    std::map<std::string, int> names;
    std::map<std::string, int> labels;
    const QList<QLabel*> all_labels = seam::panelWidget(panelhandle)->findChildren<QLabel*>();
    for (int id = 1; id <= 60; ++id) {
        QWidget* w = seam::control_widget(panelhandle, id);
        if (w == nullptr) continue;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(access, nullptr) << "control " << id;
        const std::string name = access->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(name.empty()) << "control " << id;
        const auto [at, fresh] = names.emplace(name, id);
        EXPECT_TRUE(fresh) << "controls " << at->second << " and " << id << " are both \"" << name << "\"";
        for (const QLabel* l : all_labels)
            if (l->buddy() == w) {
                const auto [lat, lfresh] = labels.emplace(l->text().toStdString(), id);
                EXPECT_TRUE(lfresh) << "controls " << lat->second << " and " << id << " are both labelled \""
                                    << l->text().toStdString() << "\"";
            }
    }
    EXPECT_EQ(names.at("Microwave RMS of the fit"), PANEL_ITER_RMS);
    EXPECT_EQ(names.at("RMS error of the fit"), PANEL_RMS_ERROR);
    EXPECT_EQ(names.at("RMS of drawn microwave sizes"), PANEL_MW_RMS);
    EXPECT_EQ(names.at("RMS of drawn infrared sizes"), PANEL_IR_RMS);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    start_settings = PanelSettings::take();
    return RUN_ALL_TESTS();
}
