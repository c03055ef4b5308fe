// SPDX-License-Identifier: GPL-3.0-or-later
// The hook for the views: docks in their areas, the window's menu, and the work done before closing.
#include "common.h"
#include "host.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Drives the host hook from the caller's side: work queued before a close, menus by title, and
// docks around a graph's plot. The parameterized suite takes its cases from a table, each pairing
// a user action with whether the hook should run, while the remaining tests call the hook
// directly. They reach the real widgets through the seam, so clicks and closes take the same route
// as a user's.
struct Closing {
    const char* name;
    std::function<void(QWidget* top, QWidget* quit, QWidget* load)> act;
    bool runs;
};

class HostClosing : public PanelTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(HostClosing, RunsBeforeTheCloseControlsCallbackOnly) {
    int runs = 0;
    // Starts at a value the hook could not have stored, so the 0 expected below can only come from
    // the hook itself.
    std::size_t callbacks_before = 99;
    ASSERT_TRUE(host::on_close(panel, [&] {
        ++runs;
        callbacks_before = recorded().size();
    }));
    GetParam().act(seam::panelWidget(panel), widget(ids::Quit), widget(ids::Load));
    EXPECT_EQ(runs, GetParam().runs ? 1 : 0);
    if (GetParam().runs) {
        EXPECT_EQ(callbacks_before, 0u);
    }
    // One callback in every case: the work is added to the close callback, not put in its place,
    // and the load button's own callback still arrives.
    EXPECT_EQ(recorded().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Host, HostClosing,
    ::testing::Values(
        Closing{"quit_button",
                [](QWidget*, QWidget* quit, QWidget*) { QTest::mouseClick(quit, Qt::LeftButton); }, true},
        Closing{"window_frame", [](QWidget* top, QWidget*, QWidget*) { top->close(); }, true},
        Closing{"another_control",
                [](QWidget*, QWidget*, QWidget* load) { QTest::mouseClick(load, Qt::LeftButton); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Host, NothingToRunForAnUnknownPanel) {
    EXPECT_FALSE(host::on_close(12345, [] {}));
    EXPECT_EQ(host::menu(12345, "&View"), nullptr);
    EXPECT_EQ(host::add_dock(12345, ids::Graph, nullptr, "x", "X", host::DockArea::below_graph), nullptr);
}

using HostMenu = PanelTest;

TEST_F(HostMenu, OneMenuPerTitleOnOneBar) {
    QMenu* view = host::menu(panel, "&View");
    ASSERT_NE(view, nullptr);
    // Asking again by title must give the same menu, so two titles leave two entries on the bar.
    EXPECT_EQ(host::menu(panel, "&View"), view);
    QMenu* other = host::menu(panel, "&Fit");
    EXPECT_NE(other, view);
    auto* bar = seam::panelWidget(panel)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->actions().size(), 2);
}

using HostDocks = PanelTest;

TEST_F(HostDocks, EachInItsAreaTabbedBehindTheFirstAndClosable) {
    QDockWidget* a =
        host::add_dock(panel, ids::Graph, new QLabel("a"), "a", "A", host::DockArea::below_graph);
    QDockWidget* b =
        host::add_dock(panel, ids::Graph, new QLabel("b"), "b", "B", host::DockArea::below_graph);
    QDockWidget* c =
        host::add_dock(panel, ids::Graph, new QLabel("c"), "c", "C", host::DockArea::beside_graph);
    ASSERT_TRUE(a && b && c);
    QMainWindow* area = host::view_area(panel, ids::Graph);
    EXPECT_EQ(area->dockWidgetArea(a), Qt::BottomDockWidgetArea);
    EXPECT_EQ(area->dockWidgetArea(c), Qt::RightDockWidgetArea);
    // The list leaves out the dock asked about, so a reports just b.
    EXPECT_EQ(area->tabifiedDockWidgets(a), QList<QDockWidget*>{b});
    EXPECT_TRUE(area->tabifiedDockWidgets(c).isEmpty());
    EXPECT_EQ(a->objectName(), "view_a");
    for (QDockWidget* d : {a, b, c}) {
        EXPECT_TRUE(d->features() & QDockWidget::DockWidgetClosable);
        // A dock behind another tab may report itself as not visible. a and b pass with one tab
        // partner each; c has none and must be visible.
        EXPECT_TRUE(d->isVisible() || area->tabifiedDockWidgets(d).size() == 1);
    }
    // Not a graph: nothing is docked and the view stays the caller's.
    auto* orphan = new QLabel("x");
    EXPECT_EQ(host::add_dock(panel, ids::Load, orphan, "x", "X", host::DockArea::below_graph), nullptr);
    // A refused view gets no parent, which is why the test has to delete it.
    EXPECT_EQ(orphan->parent(), nullptr);
    delete orphan;
}

} // namespace
