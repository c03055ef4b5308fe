// SPDX-License-Identifier: GPL-3.0-or-later
// The views' places in the window: the tabs' order at start, closing a view and opening it again from
// the View menu, and the layout and window size the user left coming back at the next start. A start
// is a new panel in this process, over the settings folder the process has to itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app.h"
#include "fit_views.h"
#include "headless_panel.h"
#include "host.h"
#include "hub.h"
#include "inspect.h"
#include "panel.h"
#include "settings.h"

namespace {

QWidget* top() {
    return host::panel_top(panelhandle);
}

QMainWindow* area() {
    return host::view_area(panelhandle, PANEL_GRAPH);
}

QDockWidget* dock(const char* title) {
    for (QDockWidget* d : area()->findChildren<QDockWidget*>())
        if (d->windowTitle() == title) return d;
    ADD_FAILURE() << "no dock titled " << title;
    return nullptr;
}

// The tabs below the graph, left to right, and the one in front.
QStringList tabs(QString* front = nullptr) {
    for (QTabBar* bar : area()->findChildren<QTabBar*>()) {
        if (!bar->isVisible()) continue;
        QStringList titles;
        for (int i = 0; i < bar->count(); ++i) titles << bar->tabText(i);
        if (front) *front = bar->tabText(bar->currentIndex());
        return titles;
    }
    return {};
}

// Clicks the dock's own close button in its title bar, as a user closes it.
void close_by_its_button(QDockWidget* d) {
    auto* button = d->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

QMenu* view_menu() {
    auto* bar = top()->findChild<QMenuBar*>();
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->text().remove('&') == "View") return a->menu();
    return nullptr;
}

// Opens the View menu from the menu bar and clicks its entry `title`, as a user does.
void choose_in_view_menu(const QString& title) {
    auto* bar = top()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = view_menu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == title) entry = a;
    ASSERT_NE(entry, nullptr) << title.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QApplication::processEvents();
}

// Ends this start as the user does, by the Quit button, does `between`, and starts again: a new panel,
// the views attached to it as the program does.
void restart(const std::function<void()>& between = {}) {
    QTest::mouseClick(host::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton);
    // The views first, each while the window and the hub it looks into are whole; then the window.
    delete inspect::fit_views();
    delete inspect::hub();
    delete top();
    QApplication::processEvents();
    if (between) between();
    panelhandle = LoadPanel(0, VORL_UIR, PANEL);
    ASSERT_GT(panelhandle, 0);
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top()));
}

void forget_settings() {
    QFile::remove(inspect::settings_file());
}

class Place : public ::testing::Test {
  protected:
    // Each test starts from a first start: no settings kept.
    void SetUp() override {
        restart(forget_settings);
        running = 1;
    }
};

TEST_F(Place, SettingsStayInTheFolderTheProcessWasGiven) {
    const QString folder = qEnvironmentVariable("FITLENS_SETTINGS_DIR");
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(inspect::settings_file()).absolutePath(), QDir(folder).absolutePath());
    restart();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("fitlens.ini")));
}

TEST_F(Place, TabsInTheirOrderTheLinesInFront) {
    QString front;
    const QStringList order = tabs(&front);
    // The convergence plot is a tab of its own where the window is too narrow to show it beside them.
    ASSERT_GE(order.size(), 8);
    EXPECT_EQ(order.mid(0, 8), (QStringList{"Lines", "Parameters", "Correlations", "Statistics", "Histogram",
                                            "Runs", "Comparison", "Fit log"}));
    if (order.size() == 9) {
        EXPECT_EQ(order[8], "Convergence");
    }
    EXPECT_EQ(front, "Lines");
    QMenu* menu = view_menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) {
        entries << a->text();
        EXPECT_TRUE(a->isCheckable() && a->isChecked()) << a->text().toStdString();
    }
    EXPECT_EQ(entries, (QStringList{"Lines", "Parameters", "Correlations", "Statistics", "Histogram", "Runs",
                                    "Comparison", "Fit log", "Convergence"}));
    // The context menu of a dock's title or tab offers the same.
    std::unique_ptr<QMenu> context(area()->createPopupMenu());
    ASSERT_NE(context, nullptr);
    QStringList offered;
    for (QAction* a : context->actions())
        if (!a->isSeparator()) offered << a->text();
    EXPECT_EQ(offered.size(), 9);
    for (const QString& title : entries) EXPECT_TRUE(offered.contains(title)) << title.toStdString();
}

TEST_F(Place, TheViewMenuOpensAClosedView) {
    for (const char* title : {"Lines", "Correlations", "Convergence"}) {
        SCOPED_TRACE(title);
        QDockWidget* d = dock(title);
        ASSERT_NE(d, nullptr);
        close_by_its_button(d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->toggleViewAction()->isChecked());
        choose_in_view_menu(title);
        EXPECT_TRUE(d->toggleViewAction()->isChecked());
        // Back where it was: a tab again, or beside the tabs.
        EXPECT_EQ(area()->dockWidgetArea(d), Qt::BottomDockWidgetArea);
        EXPECT_FALSE(d->isFloating());
        d->raise();
        QApplication::processEvents();
        EXPECT_TRUE(d->isVisible());
    }
}

TEST_F(Place, TheLayoutAndTheWindowComeBackAtTheNextStart) {
    // Convergence moved to the right of the graph, Correlations closed, Parameters in front, the window
    // made smaller.
    area()->addDockWidget(Qt::RightDockWidgetArea, dock("Convergence"));
    close_by_its_button(dock("Correlations"));
    dock("Parameters")->raise();
    top()->resize(1400, 850);
    QApplication::processEvents();
    restart();
    EXPECT_EQ(area()->dockWidgetArea(dock("Convergence")), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock("Correlations")->toggleViewAction()->isChecked());
    EXPECT_FALSE(dock("Correlations")->isVisible());
    QString front;
    EXPECT_EQ(tabs(&front), (QStringList{"Lines", "Parameters", "Statistics", "Histogram", "Runs",
                                         "Comparison", "Fit log"}));
    EXPECT_EQ(front, "Parameters");
    EXPECT_EQ(top()->size(), QSize(1400, 850));
    // And the closed view opens again from the menu, at the start after that too.
    choose_in_view_menu("Correlations");
    EXPECT_TRUE(dock("Correlations")->toggleViewAction()->isChecked());
    restart();
    EXPECT_TRUE(dock("Correlations")->toggleViewAction()->isChecked());
}

TEST_F(Place, TheTabInFrontComesBack) {
    for (const char* title : {"Correlations", "Lines", "Parameters"}) {
        SCOPED_TRACE(title);
        dock(title)->raise();
        QApplication::processEvents();
        restart();
        QString front;
        tabs(&front);
        EXPECT_EQ(front, title);
    }
}

// Where the session commands' widgets sit relative to the panel's own controls.
enum class Where { right_of, below };

struct Placed {
    const char* name;   // the added widget's object name
    int anchor;         // the panel control it is placed by
    const char* beside; // or, when set, the added widget it is placed by
    Where where;
};

class PlacedWidgets : public Place, public ::testing::WithParamInterface<Placed> {};

TEST_P(PlacedWidgets, SitWhereTheyBelong) {
    const Placed& p = GetParam();
    QApplication::processEvents();
    auto* w = top()->findChild<QWidget*>(p.name);
    QWidget* anchor =
        p.beside ? top()->findChild<QWidget*>(p.beside) : host::control_widget(panelhandle, p.anchor);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(anchor, nullptr);
    ASSERT_TRUE(w->isVisible());
    const QRect a(anchor->mapTo(top(), QPoint()), anchor->size());
    const QRect r(w->mapTo(top(), QPoint()), w->size());
    if (p.where == Where::right_of) {
        // In the same row, just right of it.
        EXPECT_GE(r.left(), a.right());
        EXPECT_LT(r.left() - a.right(), 20);
        EXPECT_LT(std::abs(r.center().y() - a.center().y()), 4);
    } else {
        // In the next row down, starting in the same column.
        EXPECT_GT(r.top(), a.bottom());
        EXPECT_LT(r.top() - a.bottom(), a.height());
        EXPECT_LT(std::abs(r.left() - a.left()), a.width());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Place, PlacedWidgets,
    ::testing::Values(Placed{"reloadButton", PANEL_LOAD, nullptr, Where::right_of},
                      Placed{"runFitButton", 0, "reloadButton", Where::right_of},
                      Placed{"watchCheck", PANEL_LOAD, nullptr, Where::below},
                      // The row below that of Graph font…, Export BMP… and Quit, from its left.
                      Placed{"saveImageButton", PANEL_FONT, nullptr, Where::below},
                      Placed{"saveDataButton", 0, "saveImageButton", Where::right_of},
                      Placed{"compareCheck", PANEL_ITERATION, nullptr, Where::below}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot be a layout of this program is passed over: the views open as at a first start.
struct Kept {
    const char* name;
    const char* text; // the settings file's content
};

class PlaceKept : public Place, public ::testing::WithParamInterface<Kept> {};

TEST_P(PlaceKept, AKeptLayoutThatIsNoneOpensTheViewsAsAtFirst) {
    restart([] {
        QFile f(inspect::settings_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().text);
    });
    QString front;
    EXPECT_EQ(tabs(&front).mid(0, 3), (QStringList{"Lines", "Parameters", "Correlations"}));
    EXPECT_EQ(front, "Lines");
    for (QDockWidget* d : area()->findChildren<QDockWidget*>())
        EXPECT_TRUE(d->toggleViewAction()->isChecked()) << d->windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Place, PlaceKept,
    ::testing::Values(Kept{"empty", ""}, Kept{"not_ini", "\x01\x02 not settings\n"},
                      Kept{"garbage_values", "[window]\ngeometry=@ByteArray(xyz)\ndocks=@ByteArray(abc)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    inspect_attach(panelhandle);
    return RUN_ALL_TESTS();
}
