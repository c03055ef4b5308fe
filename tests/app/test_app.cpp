// SPDX-License-Identifier: GPL-3.0-or-later
// The program in-process: quitting by the button, by the shortcut and by the window frame, and the
// main panel's controls with their value types.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "app.h"
#include "panel.h"
#include "seam.h"

namespace {

// A writable array rather than a string literal, because argv is a char** whose strings may be
// modified. The null entry closes the list after the single argument that run_program counts, and
// main passes the same list to InitCVIRTEEx.
char progname[] = "fitlens";
char* argv_[] = {progname, nullptr};

// Runs the whole program while `act` is done to its window once the loop waits.
template <class Act> int run_program(Act act) {
    // A finished run leaves this at 0, so it is set again here to keep the tests independent of
    // their order.
    running = 1;
    // The shot is queued before the program starts and fires only once an event loop runs.
    // panelhandle is read inside the lambda, at that moment, so act gets the window of this run
    // and not a handle left by an earlier one.
    QTimer::singleShot(0, [act] { act(seam::panelWidget(panelhandle)); });
    return app_main(1, argv_);
}

} // namespace

TEST(Program, QuitButtonEndsWithZero) {
    int rc = run_program(
        [](QWidget*) { QTest::mouseClick(seam::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(running, 0);
}

TEST(Program, ClosingTheWindowEndsLikeQuit) {
    int rc = run_program([](QWidget* window) {
        ASSERT_NE(window, nullptr);
        window->close();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(running, 0);
}

TEST(Program, CtrlQEndsWithZero) {
    bool fallback = false;
    // Should the shortcut not reach the window, quit anyway so that the failure shows instead of a hang.
    QTimer guard;
    // Started before the program, so the three seconds include its start-up. The timer is declared
    // after fallback and is destroyed before it; leaving the test also stops a pending shot from
    // clicking in a later one.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        fallback = true;
        QTest::mouseClick(seam::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton);
    });
    guard.start(3000);
    int rc = run_program([](QWidget* window) {
        // Qt matches a window's shortcuts only while that window is active, so it is activated
        // before the key is sent.
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(rc, 0);
    // The fallback click also ends the program with 0, so rc alone cannot tell whether the
    // shortcut worked; this flag can.
    EXPECT_FALSE(fallback) << "Ctrl+Q did not reach the quit command";
}

// Calls the callback directly, without an event loop. It returns 0 whether it quits or not, so
// only running shows the difference: it stays 1 through the four other events and drops to 0 on
// the commit.
TEST(Program, OnlyACommitQuits) {
    running = 1;
    for (int event : {EVENT_NONE, EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_CLOSE}) {
        EXPECT_EQ(quit_selected(1, PANEL_QUIT, event, nullptr, 0, 0), 0);
        EXPECT_EQ(running, 1) << "event " << event;
    }
    EXPECT_EQ(quit_selected(1, PANEL_QUIT, EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(running, 0);
}

TEST(Panel, EveryControlIsThereWithItsType) {
    app_register_callbacks();
    int panel = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    ASSERT_GT(panel, 0) << GetRuntimeErrorText();
    const int ints[] = {PANEL_NLINES,    PANEL_NITER,     PANEL_NPARAMS, PANEL_ITERATION, PANEL_IR_SHOWN,
                        PANEL_MW_SHOWN,  PANEL_NOT_SHOWN, PANEL_NLONG,   PANEL_NSHORT,    PANEL_PLOTMODE,
                        PANEL_AUTOSCALE, PANEL_QN_B,      PANEL_QN_A,    PANEL_NQN,       PANEL_DB_POS,
                        PANEL_DB_ZERO,   PANEL_DB_NEG,    PANEL_DA_POS,  PANEL_DA_ZERO,   PANEL_DA_NEG,
                        PANEL_NORMALIZE, PANEL_SIDE,      PANEL_NROWS};
    const int doubles[] = {PANEL_IR_RMS, PANEL_MW_RMS,    PANEL_THRESHOLD, PANEL_FACTOR,
                           PANEL_SCALE,  PANEL_YMIN,      PANEL_YMAX,      PANEL_XMIN,
                           PANEL_XMAX,   PANEL_RMS_ERROR, PANEL_ITER_RMS};
    for (int id : ints) {
        int i = 0;
        double d = 0;
        EXPECT_EQ(GetCtrlVal(panel, id, &i), RT_OK) << "control " << id;
        // The same control is read again through a pointer of the other type. An error is
        // expected, not a conversion, so a control whose type changes in the panel fails here.
        EXPECT_EQ(GetCtrlVal(panel, id, &d), RT_ERR_WRONG_TYPE) << "control " << id;
    }
    for (int id : doubles) {
        int i = 0;
        double d = 0;
        EXPECT_EQ(GetCtrlVal(panel, id, &d), RT_OK) << "control " << id;
        EXPECT_EQ(GetCtrlVal(panel, id, &i), RT_ERR_WRONG_TYPE) << "control " << id;
    }
    for (int id : {PANEL_GRAPH, PANEL_LOAD, PANEL_QUIT, PANEL_FONT, PANEL_EXPORT, PANEL_STATUS})
        EXPECT_NE(seam::control_widget(panel, id), nullptr) << "control " << id;
    EXPECT_NE(seam::graph_plot(panel, PANEL_GRAPH), nullptr);
}

TEST(Panel, EveryControlIsLabelledAndExplained) {
    app_register_callbacks();
    int panel = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    ASSERT_GT(panel, 0) << GetRuntimeErrorText();
    QWidget* top = seam::panelWidget(panel);
    const auto labels = top->findChildren<QLabel*>();
    int checked = 0;
    // PANEL_NROWS serves as the upper bound of the ids; a control numbered above it would not be
    // visited. Ids without a widget are skipped.
    for (int id = 1; id <= PANEL_NROWS; ++id) {
        QWidget* w = seam::control_widget(panel, id);
        if (!w || id == PANEL_GRAPH || id == PANEL_STATUS) continue;
        ++checked;
        EXPECT_FALSE(w->toolTip().isEmpty()) << "control " << id << " has no tooltip";
        // Buttons and check boxes carry their own text; every other control has a label as its buddy.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_FALSE(b->text().isEmpty()) << "control " << id;
            continue;
        }
        const bool labelled =
            std::any_of(labels.begin(), labels.end(), [w](QLabel* l) { return l->buddy() == w; });
        EXPECT_TRUE(labelled) << "control " << id << " (" << w->objectName().toStdString()
                              << ") has no label";
    }
}

TEST(Panel, InitialValuesDrawEveryLine) {
    app_register_callbacks();
    int panel = LoadPanel(0, FITLENS_PANEL_UIR, PANEL);
    ASSERT_GT(panel, 0) << GetRuntimeErrorText();
    struct {
        int id, expected;
    } ints[] = {{PANEL_NQN, 3},     {PANEL_ITERATION, 1}, {PANEL_AUTOSCALE, 1}, {PANEL_PLOTMODE, 0},
                {PANEL_DA_NEG, 1},  {PANEL_DA_ZERO, 1},   {PANEL_DA_POS, 1},    {PANEL_DB_NEG, 1},
                {PANEL_DB_ZERO, 1}, {PANEL_DB_POS, 1},    {PANEL_SIDE, 0},      {PANEL_NORMALIZE, 0}};
    for (auto c : ints) {
        // No expected value is -99, so a read that leaves the variable untouched shows up as a
        // mismatch. The zeros used for the doubles below do the same.
        int v = -99;
        GetCtrlVal(panel, c.id, &v);
        EXPECT_EQ(v, c.expected) << "control " << c.id;
    }
    double scale = 0, factor = 0, threshold = 0;
    GetCtrlVal(panel, PANEL_SCALE, &scale);
    GetCtrlVal(panel, PANEL_FACTOR, &factor);
    GetCtrlVal(panel, PANEL_THRESHOLD, &threshold);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(factor, 1.0);
    EXPECT_GE(threshold, 1e9); // with side 0, every size below it is drawn
}

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is created, so it is set first. A value
    // already in the environment is kept, which lets the tests run on a visible display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    if (InitCVIRTEEx(nullptr, argv_, nullptr) == 0) return 1;
    // A real message box would wait for someone to close it and stall the run.
    seam::captureMessages(true);
    return RUN_ALL_TESTS();
}
