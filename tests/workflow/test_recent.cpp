// SPDX-License-Identifier: GPL-3.0-or-later
// Opening listings through the real window: the File menu, Open recent and the counts it keeps, the
// folder the open dialog starts in, where a new listing opens and where a reload goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "display.h"
#include "env.h"
#include "follow.h"
#include "load_file.h"
#include "panel.h"
#include "recent.h"
#include "seam.h"
#include "settings.h"

namespace {

constexpr int waitMs = 15000; // a bound on waiting, never a measure of speed

QCheckBox* check(const char* name) {
    return env::window()->findChild<QCheckBox*>(name);
}

QAction* fileAction(const char* name) {
    return env::window()->findChild<QAction*>(name);
}

// What Open recent lists now, as the user sees it when the menu opens.
QList<QAction*> recentShown() {
    QMenu* menu = inspect::recent_menu();
    EXPECT_NE(menu, nullptr);
    if (!menu) return {};
    menu->popup(QPoint(0, 0));
    QList<QAction*> shown;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().isValid()) shown << a;
    menu->hide();
    // The popup took the window's activation, which the offscreen platform does not give back.
    QApplication::setActiveWindow(env::window());
    return shown;
}

class Open : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        seam::captureMessages(true);
        inspect::Settings().set_recent_listings({});
        if (check("watchCheck")->isChecked()) QTest::mouseClick(check("watchCheck"), Qt::LeftButton);
        if (!check("followCheck")->isChecked()) QTest::mouseClick(check("followCheck"), Qt::LeftButton);
        if (!fileAction("openOnLastIteration")->isChecked()) fileAction("openOnLastIteration")->trigger();
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
    }
    void TearDown() override {
        if (check("watchCheck")->isChecked()) QTest::mouseClick(check("watchCheck"), Qt::LeftButton);
        if (!fileAction("openOnLastIteration")->isChecked()) fileAction("openOnLastIteration")->trigger();
    }
    QString write(const QString& name, int iterations, double scale = 1.0) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        env::writeFile(path, env::listing(iterations, 8, scale));
        return path;
    }
    void load(const QString& path, int nqn) { env::load_with(nqn, path.toStdString()); }
    // The user's own view: iteration 1 and typed ranges far from every point.
    void typedRangesOnIterationOne() {
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
        SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 0);
        SetCtrlVal(panelhandle, PANEL_XMIN, 1.0e9);
        SetCtrlVal(panelhandle, PANEL_XMAX, 2.0e9);
        SetCtrlVal(panelhandle, PANEL_YMIN, 500.0);
        SetCtrlVal(panelhandle, PANEL_YMAX, 600.0);
        change_axes(panelhandle, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0);
        Change_X(panelhandle, PANEL_ITERATION, EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_EQ(env::geti(PANEL_ITERATION), 1);
    }
    QTemporaryDir dir;
};

TEST_F(Open, RecentListingsKeepTheirCountsAndOpenWithThemAfterARestart) {
    const QString a = write("a.fit", 2), b = write("b.fit", 3);
    load(a, 2);
    load(b, 3);
    // A new settings object reads what the window wrote: what the next run starts with.
    const QList<inspect::RecentListing> kept = inspect::Settings().recent_listings();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], (inspect::RecentListing{b, 3}));
    EXPECT_EQ(kept[1], (inspect::RecentListing{a, 2}));
    EXPECT_EQ(inspect::Settings().remembered_nqn(a), 2);
    EXPECT_EQ(inspect::Settings().remembered_nqn(b), 3);

    const QList<QAction*> shown = recentShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1]->text().contains("a.fit")) << shown[1]->text().toStdString();
    EXPECT_TRUE(shown[1]->text().contains("2 quantum numbers per state")) << shown[1]->text().toStdString();
    // Chosen while the window reads 3 per state: it opens with the 2 it was read with.
    shown[1]->trigger();
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(std::string(fitpath), a.toStdString());
    EXPECT_EQ(env::geti(PANEL_NQN), 2);
    EXPECT_EQ(load_nqn_check.used, 2);
    EXPECT_EQ(inspect::Settings().recent_listings().front(), (inspect::RecentListing{a, 2}));
}

TEST_F(Open, TheListKeepsTheLastTenEachOnce) {
    for (int i = 0; i < 12; ++i) load(write(QStringLiteral("f%1.fit").arg(i), 1), 3);
    load(dir.filePath("f5.fit"), 3);
    const QList<inspect::RecentListing> kept = inspect::Settings().recent_listings();
    ASSERT_EQ(kept.size(), 10);
    EXPECT_EQ(kept[0].path, dir.filePath("f5.fit"));
    EXPECT_EQ(kept[1].path, dir.filePath("f11.fit"));
    EXPECT_EQ(kept[9].path, dir.filePath("f2.fit"));
    EXPECT_EQ(recentShown().size(), 10);
}

TEST_F(Open, AMovedOrDeletedListingIsMarkedAndCanBeRemoved) {
    const QString a = write("a.fit", 2), b = write("b.fit", 2);
    load(a, 3);
    load(b, 3);
    ASSERT_TRUE(QFile::remove(a));
    QMenu* menu = inspect::recent_menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    QMenu* gone = menu->findChild<QMenu*>("missingListing");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->menuAction()->data().toString(), a);
    EXPECT_TRUE(gone->title().contains("moved or deleted")) << gone->title().toStdString();
    QAction* remove = gone->findChild<QAction*>("removeRecent");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    menu->hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return inspect::Settings().recent_listings().size() == 1; }, waitMs));
    EXPECT_EQ(inspect::Settings().recent_listings().front().path, b);
    const QList<QAction*> shown = recentShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->data().toString(), b);
    EXPECT_EQ(menu->findChild<QMenu*>("missingListing"), nullptr);
    EXPECT_EQ(std::string(fitpath), b.toStdString()); // what is shown stays
}

TEST_F(Open, ARecentListingThatCannotBeReadSaysWhyAndChangesNothing) {
    const QString a = write("a.fit", 2), b = write("b.fit", 2);
    load(a, 2);
    load(b, 3);
    env::writeFile(a, "this is not a fit listing\n");
    const QList<QAction*> shown = recentShown();
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(shown[1]->data().toString(), a);
    shown[1]->trigger();
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(seam::messages().front().title, "Load fit listing");
    EXPECT_NE(seam::messages().front().text.find("Cannot load \"" + a.toStdString() + "\""),
              std::string::npos);
    EXPECT_EQ(std::string(fitpath), b.toStdString());
    EXPECT_EQ(env::geti(PANEL_NQN), 3); // not the 2 the refused file was read with
    EXPECT_EQ(inspect::Settings().recent_listings().front().path, b);
}

TEST_F(Open, ANewListingOpensOnItsLastIterationWithTheAxesAutoscaled) {
    const QString a = write("a.fit", 3), b = write("b.fit", 4);
    load(a, 3);
    typedRangesOnIterationOne();
    load(b, 3);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 4);
    EXPECT_EQ(env::geti(PANEL_AUTOSCALE), 1);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_ITER_RMS), 0.04); // iteration 4's RMS
    // The ranges the graph chose: the lines (10000 MHz and up), not the typed ones.
    EXPECT_LT(env::getd(PANEL_XMIN), 1.0e9);
    EXPECT_LT(env::getd(PANEL_YMAX), 500.0);

    // Turned off, another file keeps the iteration and the ranges the user typed.
    fileAction("openOnLastIteration")->trigger();
    EXPECT_FALSE(inspect::Settings().open_on_last_iteration());
    typedRangesOnIterationOne();
    load(a, 3);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 1);
    EXPECT_EQ(env::geti(PANEL_AUTOSCALE), 0);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_XMIN), 1.0e9);
}

TEST_F(Open, AReloadKeepsTheIterationUnlessFollowingTheWatchedFile) {
    const QString a = write("a.fit", 3);
    load(a, 3);
    typedRangesOnIterationOne();
    struct Case {
        const char* name;
        bool watch, follow;
        int expected; // iteration after reading a 5-iteration listing again
    };
    const Case cases[] = {
        {"not watching", false, true, 1},
        {"watching, not following", true, false, 1},
        {"watching and following", true, true, 5},
    };
    for (const Case& c : cases) {
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
        if (check("watchCheck")->isChecked() != c.watch)
            QTest::mouseClick(check("watchCheck"), Qt::LeftButton);
        if (check("followCheck")->isChecked() != c.follow)
            QTest::mouseClick(check("followCheck"), Qt::LeftButton);
        write("a.fit", 5);
        QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
        ASSERT_TRUE(seam::messages().empty()) << c.name;
        EXPECT_EQ(env::geti(PANEL_NITER), 5) << c.name;
        EXPECT_EQ(env::geti(PANEL_ITERATION), c.expected) << c.name;
        // A reload never autoscales: the typed ranges stay.
        EXPECT_EQ(env::geti(PANEL_AUTOSCALE), 0) << c.name;
        write("a.fit", 3);
        QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    }
    EXPECT_TRUE(inspect::Settings().follow_last_iteration());

    // The watcher's own reload follows too.
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    Change_X(panelhandle, PANEL_ITERATION, EVENT_COMMIT, nullptr, 0, 0);
    const auto before = drawn.loads;
    write("a.fit", 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.loads > before; }, waitMs));
    EXPECT_EQ(env::geti(PANEL_ITERATION), 6);

    // Turned off, it is remembered off.
    QTest::mouseClick(check("followCheck"), Qt::LeftButton);
    EXPECT_FALSE(inspect::Settings().follow_last_iteration());
}

TEST_F(Open, TheOpenDialogStartsInTheFolderTheLastListingCameFrom) {
    const QString a = write("one/a.fit", 2), b = write("two/b.fit", 2);
    load(a, 3);
    // Open… in the File menu does what the Load button does.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, b.toStdString());
    fileAction("openAction")->trigger();
    EXPECT_EQ(seam::lastFileDialog().directory, dir.filePath("one").toStdString());
    EXPECT_EQ(seam::lastFileDialog().pattern, "*.fit");
    EXPECT_EQ(std::string(fitpath), b.toStdString());
    EXPECT_EQ(inspect::Settings().last_folder(), dir.filePath("two"));
    // Ctrl+O opens it from anywhere in the window, as the menu says.
    EXPECT_TRUE(fileAction("openAction")->text().endsWith("\tCtrl+O"))
        << fileAction("openAction")->text().toStdString();
    const int calls = seam::lastFileDialog().calls;
    seam::queueFileAnswer(VAL_NO_FILE_SELECTED, "");
    QApplication::setActiveWindow(env::window());
    QTest::keyClick(env::window(), Qt::Key_O, Qt::ControlModifier);
    // A shortcut presses its button as a click would be seen: the click lands a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seam::lastFileDialog().calls > calls; }, waitMs));
    EXPECT_EQ(seam::lastFileDialog().calls, calls + 1);
    EXPECT_EQ(seam::lastFileDialog().directory, dir.filePath("two").toStdString());
    EXPECT_EQ(std::string(fitpath), b.toStdString()); // a cancel loads nothing

    // A recent listing's folder counts as well; the Load button starts there too.
    const QList<QAction*> shown = recentShown();
    ASSERT_EQ(shown.size(), 2);
    shown[1]->trigger();
    seam::queueFileAnswer(VAL_NO_FILE_SELECTED, "");
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_LOAD), Qt::LeftButton);
    EXPECT_EQ(seam::lastFileDialog().directory, dir.filePath("one").toStdString());
}

TEST(FileMenu, ComesFirstInTheMenuBarWithOpenAndOpenRecent) {
    auto* bar = env::window()->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    QMenu* file = bar->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->objectName(), "fileMenu");
    EXPECT_TRUE(file->actions().contains(fileAction("openAction")));
    EXPECT_TRUE(file->actions().contains(inspect::recent_menu()->menuAction()));
    EXPECT_TRUE(file->actions().contains(fileAction("openOnLastIteration")));
}

} // namespace
