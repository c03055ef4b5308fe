// SPDX-License-Identifier: GPL-3.0-or-later
// The window by keyboard, through the real window: the Tab order group by group and round again, tables
// that let Tab go, no stop on a hidden dock, the graph's focus frame and keys, and the focus back where
// it was after a dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <qcustomplot.h>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "env.h"
#include "host.h"
#include "hub.h"
#include "inspect.h"
#include "keyboard.h"
#include "panel.h"
#include "seam.h"

namespace {

const std::string lines_fit = std::string(FIXTURE_DIR) + "/two_iterations.fit";

QCustomPlot* plot() {
    return host::graph_plot(panelhandle, PANEL_GRAPH);
}

QMainWindow* area() {
    return host::view_area(panelhandle, PANEL_GRAPH);
}

QDockWidget* dock(const char* title) {
    for (QDockWidget* d : area()->findChildren<QDockWidget*>())
        if (d->windowTitle() == title) return d;
    return nullptr;
}

QString name_of(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    return w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName();
}

// Where a widget sits in the window: its group box's title, the dock's title, "graph", or "panel" for
// the panel's other controls (the row of buttons).
QString group_of(const QWidget* w) {
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (auto* box = qobject_cast<const QGroupBox*>(at)) return box->title();
        if (auto* d = qobject_cast<const QDockWidget*>(at)) return d->windowTitle();
        if (at == plot()) return QStringLiteral("graph");
        if (qobject_cast<const QTabBar*>(at) && at->parentWidget() == area()) return QStringLiteral("tabs");
        if (at == area()) return QStringLiteral("views");
    }
    return QStringLiteral("panel");
}

void focus(QWidget* w) {
    env::window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::focusWidget() == w; }))
        << name_of(w).toStdString();
}

// Presses `key` on the widget with the focus until the focus is back on `start` (or 200 presses), and
// lists every widget it stopped on, `start` last.
// The stops that were out of sight when the focus reached them (a control the pane had not scrolled to,
// a dock stacked behind another), filled by walk.
std::vector<QWidget*> unseen_stops;

std::vector<QWidget*> walk(QWidget* start, Qt::Key key) {
    std::vector<QWidget*> visited;
    unseen_stops.clear();
    focus(start);
    for (int i = 0; i < 200; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : env::window(), key);
        QApplication::processEvents();
        visited.push_back(QApplication::focusWidget());
        if (visited.back() && visited.back()->visibleRegion().isEmpty())
            unseen_stops.push_back(visited.back());
        if (visited.back() == start) break;
    }
    return visited;
}

QStringList names(const std::vector<QWidget*>& ws) {
    QStringList out;
    for (QWidget* w : ws) out << name_of(w);
    return out;
}

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        env::window()->activateWindow();
        if (QDockWidget* lines = dock("Lines")) lines->raise();
        QApplication::processEvents();
    }
    void TearDown() override {
        seam::captureMessages(false);
        hub_select(-1);
    }
    static void hub_select(int row) {
        if (inspect::hub()) inspect::hub()->select(row);
    }
    QWidget* load_button() const { return seam::control_widget(panelhandle, PANEL_LOAD); }
};

TEST_F(Keyboard, TabGoesGroupByGroupAndComesBackToTheStart) {
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const std::vector<QWidget*> visited = walk(load_button(), Qt::Key_Tab);
    const QStringList seen = names(visited);
    ASSERT_EQ(visited.back(), load_button()) << "Tab never came back: " << seen.join(' ').toStdString();

    // Each place once, in the window's order: the panel's groups, its buttons, the graph, the stacked
    // docks' tabs, the docks in front.
    QStringList groups;
    for (QWidget* w : visited)
        if (groups.isEmpty() || groups.back() != group_of(w)) groups << group_of(w);
    QStringList expected_groups{"Listing", "View",  "Axes", "Quantum-number map",
                                "panel",   "graph", "tabs", "Lines"};
    // The convergence plot beside the tabs where the window has room for it, else one of them.
    if (area()->tabifiedDockWidgets(dock("Convergence")).isEmpty()) expected_groups << "Convergence";
    // The status line's button, when shown, comes after the views; the walk ends on the start.
    QStringList without_end = groups;
    while (!without_end.isEmpty() && (without_end.back() == "panel" || without_end.back() == "Listing"))
        without_end.removeLast();
    EXPECT_EQ(without_end.join(", ").toStdString(), expected_groups.join(", ").toStdString())
        << seen.join(' ').toStdString();

    // The panel's own controls in the order of its resource, with the rows added beside them in their
    // places: Reload beside Load and the two boxes below them, the image and data buttons below Export.
    const QStringList panel_order{
        "loadButton",    "reloadButton", "watchCheck",     "followCheck",     "nqnSpin",
        "iterationSpin", "plotModeRing", "autoscaleCheck", "xminSpin",        "xmaxSpin",
        "yminSpin",      "ymaxSpin",     "qnASpin",        "qnBSpin",         "daNegCheck",
        "daZeroCheck",   "daPosCheck",   "dbNegCheck",     "dbZeroCheck",     "dbPosCheck",
        "scaleSpin",     "factorSpin",   "thresholdSpin",  "sideRing",        "normalizeCheck",
        "fontButton",    "exportButton", "quitButton",     "saveImageButton", "saveDataButton"};
    QStringList in_order;
    QStringList from_load = seen;
    from_load.prepend("loadButton");
    for (const QString& n : from_load)
        if (panel_order.contains(n) && !in_order.contains(n)) in_order << n;
    EXPECT_EQ(in_order.join(' ').toStdString(), panel_order.join(' ').toStdString());

    // Within a group, top to bottom and, on one row, left to right.
    QWidget* top = env::window();
    for (std::size_t i = 1; i < visited.size(); ++i) {
        QWidget *a = visited[i - 1], *b = visited[i];
        if (group_of(a) != group_of(b) || group_of(a) == "graph") continue;
        const QRect ra(a->mapTo(top, QPoint()), a->size()), rb(b->mapTo(top, QPoint()), b->size());
        const bool same_row = ra.top() < rb.bottom() && rb.top() < ra.bottom();
        EXPECT_TRUE(same_row ? ra.left() < rb.left() : ra.top() < rb.top())
            << name_of(a).toStdString() << " before " << name_of(b).toStdString();
    }

    // Every stop once, every stop shown: none of a dock stacked behind the one in front.
    for (std::size_t i = 0; i < visited.size(); ++i) {
        ASSERT_NE(visited[i], nullptr) << "the focus left the window after " << i << " presses";
        // Shown, and on screen: a dock stacked behind another counts as shown, but lies outside.
        EXPECT_TRUE(visited[i]->isVisible()) << name_of(visited[i]).toStdString();
        EXPECT_EQ(std::count(unseen_stops.begin(), unseen_stops.end(), visited[i]), 0)
            << name_of(visited[i]).toStdString();
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(visited[i], visited[j]) << name_of(visited[i]).toStdString() << " twice";
    }
    for (const char* behind : {"Parameters", "Correlations"})
        for (QWidget* w : visited) EXPECT_FALSE(dock(behind)->isAncestorOf(w)) << name_of(w).toStdString();
    EXPECT_TRUE(seen.contains("linesTable"));
    EXPECT_TRUE(seen.contains(plot()->objectName()));
}

TEST_F(Keyboard, ShiftTabGoesTheSameWayBack) {
    std::vector<QWidget*> forth = walk(load_button(), Qt::Key_Tab);
    std::vector<QWidget*> back = walk(load_button(), Qt::Key_Backtab);
    ASSERT_EQ(forth.back(), load_button());
    ASSERT_EQ(back.back(), load_button());
    forth.pop_back();
    back.pop_back();
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(names(back).join(' ').toStdString(), names(forth).join(' ').toStdString());
}

TEST_F(Keyboard, TheDockInFrontIsTheOneTabVisits) {
    QDockWidget* params = dock("Parameters");
    ASSERT_NE(params, nullptr);
    params->raise();
    ASSERT_TRUE(QTest::qWaitFor([params] { return params->widget()->isVisible(); }));
    const std::vector<QWidget*> visited = walk(load_button(), Qt::Key_Tab);
    ASSERT_EQ(visited.back(), load_button());
    bool in_params = false;
    for (QWidget* w : visited) {
        EXPECT_FALSE(dock("Lines")->isAncestorOf(w)) << name_of(w).toStdString();
        in_params = in_params || params->isAncestorOf(w);
    }
    EXPECT_TRUE(in_params) << names(visited).join(' ').toStdString();
}

// By keyboard alone to a dock behind another: Tab to the tabs, an arrow brings the next one to the front,
// and Tab goes on into it.
TEST_F(Keyboard, TheTabsLeadToTheDocksBehind) {
    QTabBar* bar = nullptr;
    for (QWidget* w : walk(load_button(), Qt::Key_Tab))
        if (auto* b = qobject_cast<QTabBar*>(w)) bar = b;
    ASSERT_NE(bar, nullptr) << "Tab never came to the tabs";
    focus(bar);
    ASSERT_EQ(bar->tabText(bar->currentIndex()), "Lines");
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(bar->tabText(bar->currentIndex()), "Parameters");
    QDockWidget* params = dock("Parameters");
    ASSERT_TRUE(QTest::qWaitFor([params] { return !params->widget()->visibleRegion().isEmpty(); }));
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_TRUE(params->isAncestorOf(QApplication::focusWidget()))
        << name_of(QApplication::focusWidget()).toStdString();
    // Back as the tests found it.
    focus(bar);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->tabText(bar->currentIndex()), "Lines");
}

// Tab leaves every table of the window; the arrows still move inside it.
TEST_F(Keyboard, TablesLetTabGo) {
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    for (QAbstractItemView* view : env::window()->findChildren<QAbstractItemView*>())
        EXPECT_FALSE(view->tabKeyNavigation()) << name_of(view).toStdString();

    auto* table = env::window()->findChild<QTableView*>("linesTable");
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->model()->rowCount(), 2);
    focus(table);
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1) << "the arrows move inside the table";
    const QModelIndex current = table->currentIndex();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table);
    EXPECT_EQ(table->currentIndex(), current) << "Tab moved inside the table";
    focus(table);
    QTest::keyClick(table, Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), table);
}

// Whether the frame round the graph shows, as drawn: the ring in the highlight colour, or nothing.
bool frame_lit(QWidget* frame) {
    const bool said = frame->property("focusShown").toBool();
    const QImage drawn = frame->grab().toImage();
    const bool ring = drawn.pixelColor(0, 0) == frame->palette().color(QPalette::Highlight);
    EXPECT_EQ(said, ring) << "the frame says it shows the focus, but draws otherwise";
    return said && ring;
}

TEST_F(Keyboard, GraphTakesFocusByClickAndTabAndShowsIt) {
    auto* frame = plot()->parentWidget()->findChild<QWidget*>("graphFocusFrame");
    ASSERT_NE(frame, nullptr);
    focus(load_button());
    EXPECT_FALSE(frame_lit(frame));

    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, plot()->rect().center());
    ASSERT_TRUE(plot()->hasFocus());
    EXPECT_TRUE(frame_lit(frame));
    // Beside the plot: a widget of its own over the graph's edge, not a drawing of the plot.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), plot()->geometry());
    EXPECT_FALSE(frame->mask().contains(frame->rect().center()));
    EXPECT_TRUE(frame->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The focus frame changes nothing the plot draws.
    QApplication::processEvents();
    const int replots = seam::replotCount(panelhandle, PANEL_GRAPH);
    QTest::keyClick(plot(), Qt::Key_Tab);
    EXPECT_FALSE(plot()->hasFocus());
    EXPECT_FALSE(frame_lit(frame));
    QApplication::processEvents();
    EXPECT_EQ(seam::replotCount(panelhandle, PANEL_GRAPH), replots);

    // Tab reaches it from the last of the panel's controls.
    focus(env::sessionButton("saveDataButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), plot());
    EXPECT_TRUE(frame_lit(frame));
}

// One click on the graph gives it the focus and the frame and selects the line under it, the mouse
// having come from elsewhere on the graph.
TEST_F(Keyboard, AClickThatGivesTheGraphFocusStillSelects) {
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    ASSERT_FALSE(drawn.items.empty());
    focus(load_button());
    // The replot the load queued lays the axes out where the click will find them.
    const int replots = seam::replotCount(panelhandle, PANEL_GRAPH);
    plot()->replot(QCustomPlot::rpQueuedReplot);
    ASSERT_TRUE(QTest::qWaitFor([replots] { return seam::replotCount(panelhandle, PANEL_GRAPH) > replots; }));
    const DrawnItem item = drawn.items.front();
    const QPoint at(qRound(plot()->xAxis->coordToPixel(item.x)), qRound(plot()->yAxis->coordToPixel(item.y)));
    ASSERT_TRUE(plot()->axisRect()->rect().contains(at));
    // The mouse last seen over the graph, away from where the click comes.
    const QRect area = plot()->axisRect()->rect();
    const QPoint before(at.x() < area.center().x() ? area.right() - 4 : area.left() + 4,
                        at.y() < area.center().y() ? area.bottom() - 4 : area.top() + 4);
    QTest::mouseMove(plot(), before);
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(plot()->hasFocus());
    EXPECT_EQ(inspect::hub()->selected_row(), item.row);
}

struct Range {
    double xmin, xmax, ymin, ymax;
};

Range ranges() {
    Range r{};
    GetCtrlVal(panelhandle, PANEL_XMIN, &r.xmin);
    GetCtrlVal(panelhandle, PANEL_XMAX, &r.xmax);
    GetCtrlVal(panelhandle, PANEL_YMIN, &r.ymin);
    GetCtrlVal(panelhandle, PANEL_YMAX, &r.ymax);
    return r;
}

void set_view(const Range& r) {
    SetCtrlVal(panelhandle, PANEL_XMIN, r.xmin);
    SetCtrlVal(panelhandle, PANEL_XMAX, r.xmax);
    SetCtrlVal(panelhandle, PANEL_YMIN, r.ymin);
    SetCtrlVal(panelhandle, PANEL_YMAX, r.ymax);
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 0);
    host::commit_control(panelhandle, PANEL_AUTOSCALE);
    QApplication::processEvents();
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    Range after; // from x 0..100, y -1..1
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class GraphKeys : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GraphKeys, MoveTheViewThroughThePanelsRanges) {
    const KeyCase& c = GetParam();
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    set_view({0, 100, -1, 1});
    focus(plot());
    QTest::keyClick(plot(), c.key, c.mods);
    const Range r = ranges();
    EXPECT_NEAR(r.xmin, c.after.xmin, 1e-9);
    EXPECT_NEAR(r.xmax, c.after.xmax, 1e-9);
    EXPECT_NEAR(r.ymin, c.after.ymin, 1e-9);
    EXPECT_NEAR(r.ymax, c.after.ymax, 1e-9);
    // The axes show what the panel says.
    EXPECT_NEAR(plot()->xAxis->range().lower, r.xmin, 1e-9);
    EXPECT_NEAR(plot()->yAxis->range().upper, r.ymax, 1e-9);
    int autoscale = -1;
    GetCtrlVal(panelhandle, PANEL_AUTOSCALE, &autoscale);
    EXPECT_EQ(autoscale, 0);
    EXPECT_EQ(QApplication::focusWidget(), plot()) << "a key of the graph moved the focus";
}

// A wheel step in or out about the centre: 50 -+ 50 * 0.85, and 50 -+ 50 / 0.85.
constexpr double in = 50 * 0.85, out = 50 / 0.85;
INSTANTIATE_TEST_SUITE_P(
    Keys, GraphKeys,
    ::testing::Values(
        KeyCase{"left", Qt::Key_Left, Qt::NoModifier, {-10, 90, -1, 1}},
        KeyCase{"right", Qt::Key_Right, Qt::NoModifier, {10, 110, -1, 1}},
        KeyCase{"up", Qt::Key_Up, Qt::NoModifier, {0, 100, -0.8, 1.2}},
        KeyCase{"down", Qt::Key_Down, Qt::NoModifier, {0, 100, -1.2, 0.8}},
        KeyCase{"keypad_left", Qt::Key_Left, Qt::KeypadModifier, {-10, 90, -1, 1}},
        KeyCase{"plus", Qt::Key_Plus, Qt::ShiftModifier, {50 - in, 50 + in, -0.85, 0.85}},
        KeyCase{"equals", Qt::Key_Equal, Qt::NoModifier, {50 - in, 50 + in, -0.85, 0.85}},
        KeyCase{"keypad_plus", Qt::Key_Plus, Qt::KeypadModifier, {50 - in, 50 + in, -0.85, 0.85}},
        KeyCase{"minus", Qt::Key_Minus, Qt::NoModifier, {50 - out, 50 + out, -1 / 0.85, 1 / 0.85}},
        KeyCase{"keypad_minus", Qt::Key_Minus, Qt::KeypadModifier, {50 - out, 50 + out, -1 / 0.85, 1 / 0.85}},
        // With Ctrl or Alt the keys are not the graph's: the view stays.
        KeyCase{"ctrl_left", Qt::Key_Left, Qt::ControlModifier, {0, 100, -1, 1}},
        KeyCase{"alt_plus", Qt::Key_Plus, Qt::AltModifier, {0, 100, -1, 1}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Keyboard, HomeOnTheGraphAutoscales) {
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    set_view({0, 100, -1, 1});
    focus(plot());
    QTest::keyClick(plot(), Qt::Key_Home);
    int autoscale = 0;
    GetCtrlVal(panelhandle, PANEL_AUTOSCALE, &autoscale);
    EXPECT_EQ(autoscale, 1);
    const Range r = ranges();
    EXPECT_NEAR(r.xmin, plot()->xAxis->range().lower, 1e-9);
    EXPECT_NE(r.xmax, 100);
}

// Enter selects the line drawn nearest the middle of the view, as drawn; Escape clears it.
TEST_F(Keyboard, EnterSelectsTheLineNearestTheMiddleAndEscapeClears) {
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    ASSERT_GE(drawn.items.size(), 3u);
    inspect::Hub& hub = *inspect::hub();
    focus(plot());
    const double width = 5, height = 0.5;
    for (std::size_t k = 0; k < 3; ++k) {
        const DrawnItem item = drawn.items[k];
        // The view's middle a little off the line, nearer it than any other.
        const double cx = item.x + width / 40, cy = item.y - height / 40;
        set_view({cx - width / 2, cx + width / 2, cy - height / 2, cy + height / 2});
        hub.select(-1);
        QTest::keyClick(plot(), Qt::Key_Return);
        EXPECT_EQ(hub.selected_row(), item.row) << "item " << k;
        QTest::keyClick(plot(), Qt::Key_Escape);
        EXPECT_EQ(hub.selected_row(), -1) << "item " << k;
    }
    // The keypad's Enter too.
    const DrawnItem first = drawn.items[0];
    set_view({first.x - width / 2, first.x + width / 2, first.y - height / 2, first.y + height / 2});
    QTest::keyClick(plot(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(hub.selected_row(), first.row);
    // A view that shows no line selects none and keeps the selection.
    double far_x = 0;
    for (const DrawnItem& i : drawn.items) far_x = std::max(far_x, i.x);
    set_view({far_x + 1000, far_x + 2000, -1, 1});
    QTest::keyClick(plot(), Qt::Key_Return);
    EXPECT_EQ(hub.selected_row(), first.row);
}

// After a dialog a command opened closes, the focus is where it was when the dialog opened, so the
// next key goes on from there.
struct DialogCase {
    const char* name;
    const char* button; // object name of the session button, or empty for the panel's Load button
    std::string answer; // the file the file dialog's answer names
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class FocusAfterDialog : public Keyboard, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(FocusAfterDialog, ReturnsToWhereItWas) {
    const DialogCase& c = GetParam();
    env::loadThroughButton(lines_fit);
    ASSERT_TRUE(seam::messages().empty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget* button = *c.button ? env::sessionButton(c.button) : load_button();
    ASSERT_NE(button, nullptr);
    const std::string answer = c.answer.empty() ? dir.filePath("graph.png").toStdString() : c.answer;
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, answer);
    bool seen = false;
    if (std::string(c.button) == "saveImageButton") {
        env::answerModal<QDialog>(
            [](QDialog* d) {
                QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            },
            &seen, "imageSizeDialog");
    } else {
        // The message a refused load shows, in a real box, closed by its button.
        seam::captureMessages(false);
        env::answerModal<QMessageBox>(
            [](QMessageBox* box) { QTest::mouseClick(box->buttons().front(), Qt::LeftButton); }, &seen);
    }
    focus(button);
    QTest::keyClick(button, Qt::Key_Space);
    seam::captureMessages(true);
    ASSERT_TRUE(seen) << "no dialog came";
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(QTest::qWaitFor([button] { return QApplication::focusWidget() == button; }))
        << "focus on " << name_of(QApplication::focusWidget()).toStdString();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), button);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FocusAfterDialog,
                         ::testing::Values(DialogCase{"image_size", "saveImageButton", ""},
                                           DialogCase{"load_refused", "", "/nonexistent/none.fit"}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

// The order read off a window of another shape: the panel inside a scroll area, or in a dock of its own
// beside the graph, as a smaller screen may hold it.
struct Shape {
    const char* name;
    bool panel_in_dock; // else in a scroll area right of the views window
};

void PrintTo(const Shape& c, std::ostream* os) {
    *os << c.name;
}

class OtherShapes : public ::testing::TestWithParam<Shape> {};

QLineEdit* edit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

TEST_P(OtherShapes, PanelFirstThenTheGraphThenTheDocks) {
    const Shape& c = GetParam();
    auto top = std::make_unique<QWidget>();
    top->resize(900, 600);
    // The panel: two columns of groups; the first column's group a form of two rows.
    auto* panel = new QWidget;
    auto* columns = new QHBoxLayout(panel);
    auto* left = new QVBoxLayout;
    auto* first = new QGroupBox("first");
    auto* form = new QFormLayout(first);
    QLineEdit* start = edit("a1");
    form->addRow("a1", start);
    form->addRow("a2", edit("a2"));
    auto* second = new QGroupBox("second");
    (new QVBoxLayout(second))->addWidget(edit("b1"));
    left->addWidget(first);
    left->addWidget(second);
    auto* right = new QGroupBox("third");
    (new QVBoxLayout(right))->addWidget(edit("c1"));
    columns->addLayout(left);
    columns->addWidget(right);

    auto* views = new QMainWindow;
    views->setWindowFlags(Qt::Widget);
    QLineEdit* graph = edit("graph");
    views->setCentralWidget(graph);
    QDockWidget* docks[3];
    const char* titles[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        docks[i] = new QDockWidget(titles[i], views);
        docks[i]->setObjectName(titles[i]);
        docks[i]->setWidget(edit(titles[i]));
        views->addDockWidget(Qt::BottomDockWidgetArea, docks[i], Qt::Horizontal);
    }
    views->tabifyDockWidget(docks[0], docks[1]);
    docks[0]->raise();
    auto* row = new QHBoxLayout(top.get());
    row->addWidget(views, 1);
    if (c.panel_in_dock) {
        auto* holder = new QDockWidget("panel", views);
        holder->setWidget(panel);
        views->addDockWidget(Qt::RightDockWidgetArea, holder);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(panel);
        row->addWidget(scroll);
    }
    top->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    QApplication::processEvents();

    QStringList order;
    for (QWidget* w : inspect::tab_order(top.get(), start, views))
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTabBar*>(w)) order << name_of(w);
    // The docks stacked behind the one in front are left out; their tab bar leads to them.
    EXPECT_EQ(order.join(' ').toStdString(), "a1 a2 b1 c1 graph QTabBar one three");
}

INSTANTIATE_TEST_SUITE_P(Shapes, OtherShapes,
                         ::testing::Values(Shape{"panel_in_a_scroll_area", false},
                                           Shape{"panel_in_a_dock", true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
