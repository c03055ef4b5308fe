// SPDX-License-Identifier: GPL-3.0-or-later
// Commits from real widget input: each user action calls back once, with the six-argument contract.
#include "common.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Drives real widgets with mouse, key and focus events and checks the commits on two channels: the
// callback, whose calls recorded() keeps, and GetUserEvent, which hands out the committed control.
// PanelTest loads and shows a panel for each test built on it; the test acts, lets pending events
// run where needed, then inspects the channels. focusOut delivers its event directly and
// synchronously, so leaving a field does not depend on the window system moving the focus. The
// Close test stands apart and loads a panel of its own.
void focusOut(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// One user action: act receives the widget of the given control and casts it where it needs more
// than QWidget offers.
struct Action {
    const char* name;
    int control;
    std::function<void(QWidget*)> act;
};

class Commits : public PanelTest, public ::testing::WithParamInterface<Action> {};

TEST_P(Commits, UserActionCommitsExactlyOnce) {
    const Action& a = GetParam();
    a.act(widget(a.control));
    // Lets posted events run before counting, so that a late second commit would be seen.
    QApplication::processEvents();
    // The exact count catches both a lost and a doubled commit, and guards front() below.
    ASSERT_EQ(recorded().size(), 1u);
    const CallbackCall& call = recorded().front();
    EXPECT_EQ(call.panel, panel);
    EXPECT_EQ(call.control, a.control);
    EXPECT_EQ(call.event, EVENT_COMMIT);
    EXPECT_EQ(call.data, nullptr);
    EXPECT_EQ(call.e1, 0);
    EXPECT_EQ(call.e2, 0);
    int p = 0, c = 0;
    // With 0 as first argument GetUserEvent does not wait. It returns the control and also fills
    // in the panel and control.
    EXPECT_EQ(GetUserEvent(0, &p, &c), a.control);
    EXPECT_EQ(p, panel);
    EXPECT_EQ(c, a.control);
    // The one action left one event, so a second read finds nothing and gives 0. Null outputs are
    // accepted.
    EXPECT_EQ(GetUserEvent(0, nullptr, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Input, Commits,
    ::testing::Values(
        Action{"button_click", ids::Load, [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        Action{"enter_after_edit_then_leave", ids::Iteration,
               [](QWidget* w) {
                   // Selecting the text first makes the typed digit replace the old value instead
                   // of extending it.
                   static_cast<QAbstractSpinBox*>(w)->selectAll();
                   QTest::keyClicks(w, "6");
                   QTest::keyClick(w, Qt::Key_Return);
                   // Return has already committed the edit, so leaving the field afterwards must
                   // not commit it again.
                   focusOut(w);
               }},
        Action{"enter_on_double", ids::Threshold,
               [](QWidget* w) {
                   static_cast<QAbstractSpinBox*>(w)->selectAll();
                   QTest::keyClicks(w, "1.5");
                   // Key_Enter is the keypad key, distinct from the Key_Return used above; both
                   // have to commit.
                   QTest::keyClick(w, Qt::Key_Enter);
               }},
        Action{"arrow_key_then_leave", ids::Iteration,
               [](QWidget* w) {
                   QTest::keyClick(w, Qt::Key_Up);
                   // Whether the step or the departure commits, the total must stay at one.
                   focusOut(w);
               }},
        Action{"step_on_double", ids::Threshold,
               [](QWidget* w) { static_cast<QAbstractSpinBox*>(w)->stepUp(); }},
        Action{"focus_out_after_edit", ids::Iteration,
               [](QWidget* w) {
                   static_cast<QAbstractSpinBox*>(w)->selectAll();
                   QTest::keyClicks(w, "4");
                   focusOut(w);
                   // The second departure follows no new edit and must add nothing.
                   focusOut(w);
               }},
        Action{"ring_selection", ids::PlotMode, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }},
        Action{"check_box_toggle", ids::AutoScale, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }},
        Action{"check_box_click", ids::AutoScale,
               [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }}),
    [](const auto& info) { return std::string(info.param.name); });

class Events : public PanelTest {};

TEST_F(Events, CommittedValuesAreTheUsers) {
    auto* spin = static_cast<QAbstractSpinBox*>(widget(ids::Iteration));
    spin->selectAll();
    QTest::keyClicks(spin, "6");
    QTest::keyClick(spin, Qt::Key_Return);
    int v = 0;
    ASSERT_EQ(GetCtrlVal(panel, ids::Iteration, &v), 0);
    EXPECT_EQ(v, 6);
    // The value read back is the one attached to the item, not its index, which is 1 here.
    QTest::keyClick(widget(ids::PlotMode), Qt::Key_Down);
    ASSERT_EQ(GetCtrlVal(panel, ids::PlotMode, &v), 0);
    EXPECT_EQ(v, 3); // the second item carries 3
    // One commit for the spin box and one for the ring; reading values with GetCtrlVal adds none.
    EXPECT_EQ(recorded().size(), 2u);
}

// Stepping, Return and leaving are the gestures that commit on an editable spin box; here they
// must all be without effect.
TEST_F(Events, ReadOnlyReadOutDoesNotCommit) {
    QWidget* w = widget(ids::NIter);
    QTest::keyClick(w, Qt::Key_Up);
    QTest::keyClick(w, Qt::Key_Return);
    focusOut(w);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Events, GetUserEventWaitsForACommitAfterItsCallback) {
    QWidget* quit = widget(ids::Load);
    // The zero timer cannot fire until an event loop runs, so the click lands inside the waiting
    // GetUserEvent(1). Clicking beforehand would not test the wait.
    QTimer::singleShot(0, quit, [quit] { QTest::mouseClick(quit, Qt::LeftButton); });
    int p = 0, c = 0;
    EXPECT_EQ(GetUserEvent(1, &p, &c), ids::Load);
    EXPECT_EQ(c, ids::Load);
    EXPECT_EQ(p, panel);
    EXPECT_EQ(recorded().size(), 1u); // the callback had run before the wait returned
}

TEST_F(Events, ClosingByTheFrameCommitsTheCloseControl) {
    QWidget* top = seam::panelWidget(panel);
    ASSERT_TRUE(top->isVisible());
    // close() takes the same path as the window frame's button, a close event, which the panel
    // turns into a commit of ids::Quit.
    top->close();
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded().front().control, ids::Quit);
    EXPECT_EQ(GetUserEvent(0, nullptr, nullptr), ids::Quit);
}

TEST(Close, WithoutACloseControlTheFrameCannotCloseThePanel) {
    // The resourceId of 1 matches the last argument of LoadPanel below. The panel names no close
    // control.
    const std::string path = writeTemp("no_close.ui", R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>P</class><widget class="QWidget" name="P">
<property name="resourceId" stdset="0"><number>1</number></property>
</widget></ui>)");
    const int panel = LoadPanel(0, path.c_str(), 1);
    ASSERT_GT(panel, 0) << GetRuntimeErrorText();
    ASSERT_EQ(DisplayPanel(panel), 0);
    QWidget* top = seam::panelWidget(panel);
    // QWidget::close returns false when the close event is refused, and the widget then stays
    // visible.
    EXPECT_FALSE(top->close());
    EXPECT_TRUE(top->isVisible());
    // No fixture tears this panel down, so the test hides it itself.
    top->hide();
}

TEST_F(Events, ShortcutOfAButtonCommits) {
    QWidget* top = seam::panelWidget(panel);
    QApplication::setActiveWindow(top);
    // Qt matches shortcuts against the active window, so the key must wait until the panel is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    EXPECT_EQ(static_cast<QPushButton*>(widget(ids::Load))->shortcut(), QKeySequence("Ctrl+O"));
    // The key goes to the panel and not to the button, so the shortcut lookup itself is exercised.
    QTest::keyClick(top, Qt::Key_O, Qt::ControlModifier);
    // A button's shortcut clicks it the animated way, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([] { return !recorded().empty(); }, 5000));
    // Gives a repeated click the chance to show up before the count is taken.
    QApplication::processEvents();
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded().front().control, ids::Load);
}

} // namespace
