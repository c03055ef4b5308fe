// SPDX-License-Identifier: GPL-3.0-or-later
// Reload, reload when the file changes, drop a file on the window, and the busy state of a long load,
// through the real window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <qcustomplot.h>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "display.h"
#include "env.h"
#include "follow.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store.h"
#include "watching.h"

// Drives one running window by clicks, key presses and drop events, and checks what it then shows.
// The tests share that window, its panel controls and globals such as fitpath, so the Session
// fixture puts the settings and the watch check box into a known state before each test. A test
// writes generated listings into its own temporary folder, loads one, then changes the file,
// reloads or drops another. Results are read back from the controls, the captured messages and the
// redraw's load count, which is compared with a value taken just before the action.
extern bool watchStartedOff; // main.cpp: the check box as the window came up

namespace {

using env::follower;
using env::waitMs;

QCheckBox* watchBox() {
    return env::watch_box();
}

// Loads counted by the redraw's record: one per load or reload that went through.
unsigned long long loads() {
    return drawn.loads;
}

// Gives -1 when there is no table or it has no rows, so a comparison with an expected count fails
// plainly instead of working on an empty table.
int loadedQnPerState() {
    const FitTable* t = store_table(0);
    return t && t->rows > 0 ? table_dqn(*t) : -1;
}

// The aliases further down (Reload, Watch, Drop, Busy) are this same class under other names: they
// give the groups their own suite names while SetUp and TearDown stay common.
class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        seam::captureMessages(true);
        ASSERT_NE(watchBox(), nullptr);
        // The box is clicked rather than set, so whatever the window does on a user's click
        // happens here too. A test that ended with watching on cannot pass that state to the next
        // one.
        if (watchBox()->isChecked()) QTest::mouseClick(watchBox(), Qt::LeftButton);
        ASSERT_NE(follower(), nullptr);
        // The follower belongs to the window and outlives the test, so the changed settling time
        // has to be put back in TearDown.
        follower()->set_settle_ms(env::testSettleMs);
        // These start values are relied on later: a listing loaded without further changes has 3
        // quantum numbers per state, which the reload test then changes to 2.
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
        SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
        path = dir.filePath("fit.fit");
    }
    void TearDown() override {
        if (watchBox()->isChecked()) QTest::mouseClick(watchBox(), Qt::LeftButton);
        follower()->set_settle_ms(inspect::settle_ms);
    }
    // Writes a listing and loads it through the Load button.
    void loadListing(int iterations, int rows, double scale) {
        env::writeFile(path, env::listing(iterations, rows, scale));
        env::loadThroughButton(path.toStdString());
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        ASSERT_EQ(env::geti(PANEL_NITER), iterations);
    }
    // Watching starts after a listing has been loaded in the tests that use this, so there is a
    // path to follow when the box goes on.
    void startWatching() {
        QTest::mouseClick(watchBox(), Qt::LeftButton);
        ASSERT_TRUE(watchBox()->isChecked());
    }
    // Waits until `loads()` has grown by `n` and nothing more waits to settle: then no more come.
    bool reloadsSettleAt(unsigned long long from, unsigned long long n) {
        // The wait runs the event loop, which lets notifications and timers arrive. Reaching the
        // count is not enough: once the follower is quiet the count must still be exact. With from
        // = 7 and n = 1, a count of 8 passes, while 9 means that one change was read twice. Take
        // `from` before touching the file, or a quick reload is missed.
        const bool reached = QTest::qWaitFor([&] { return loads() >= from + n; }, waitMs);
        return reached && env::follower_quiet() && loads() == from + n;
    }
    // googletest builds a new fixture object for each test, so each gets an empty folder, which is
    // removed along with the object.
    QTemporaryDir dir;
    QString path;
};

using Reload = Session;

TEST_F(Reload, KeepsSettingsSelectionAndIterationAndReadsTheNewListing) {
    loadListing(3, 8, 1.0);
    // The user's settings: iteration 2, the map, their own ranges and scale, a selected line.
    SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 5);
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 0);
    SetCtrlVal(panelhandle, PANEL_XMIN, -1.5);
    SetCtrlVal(panelhandle, PANEL_XMAX, 9.25);
    SetCtrlVal(panelhandle, PANEL_SCALE, 0.75);
    // The controls were set from code, so the commit callback is called by hand to have the new
    // settings acted on.
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_NE(inspect::hub(), nullptr);
    // Row 5 is chosen to exist in both listings of 8 rows and to be missing from the one of 4 rows
    // loaded at the end.
    inspect::hub()->select(5);
    ASSERT_EQ(inspect::hub()->selected_row(), 5);

    env::writeFile(path, env::listing(4, 8, 2.0));
    // Qt delivers a window shortcut only when its window is the active one; without this F5 could
    // go unheard.
    QApplication::setActiveWindow(env::window());
    // Watching is off here, so the rewrite above causes no load by itself and a rise in the count
    // comes from F5.
    const auto before = loads();
    QTest::keyClick(env::window(), Qt::Key_F5);
    // A shortcut presses its button as a click would be seen: the click lands a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads() > before; }, waitMs)) << "F5 did not reload";
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;

    EXPECT_EQ(env::geti(PANEL_NITER), 4);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 2);
    // The expected values fit 0.01 × scale × iteration: scale 2.0 at iteration 2 gives 0.04, and
    // scale 3.0 at iteration 1 gives 0.03 further down. By the same rule the old listing would
    // show 0.02 here, so stale data cannot pass.
    EXPECT_DOUBLE_EQ(env::getd(PANEL_ITER_RMS), 0.04); // the new listing's iteration 2
    EXPECT_EQ(env::geti(PANEL_PLOTMODE), 5);
    EXPECT_EQ(env::geti(PANEL_AUTOSCALE), 0);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_XMIN), -1.5);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_XMAX), 9.25);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_SCALE), 0.75);
    EXPECT_EQ(inspect::hub()->selected_row(), 5);
    EXPECT_GT(seam::ovalCount(panelhandle, PANEL_GRAPH), 0);

    // A listing with fewer iterations shows its last one; a row that is gone is no longer selected.
    env::writeFile(path, env::listing(1, 4, 3.0));
    // A click on the button itself is handled before mouseClick returns, so the results can be
    // checked at once, without the wait that F5 needs.
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(env::geti(PANEL_NITER), 1);
    EXPECT_EQ(env::geti(PANEL_ITERATION), 1);
    EXPECT_DOUBLE_EQ(env::getd(PANEL_ITER_RMS), 0.03);
    EXPECT_EQ(inspect::hub()->selected_row(), -1);
}

// The file stays the same between the two reads. Only the panel value changes, and no commit
// callback is called, so the reload itself must fetch the current value from the control.
TEST_F(Reload, ReadsWithTheQuantumNumbersPerStateSetNow) {
    loadListing(2, 6, 1.0);
    ASSERT_EQ(loadedQnPerState(), 3);
    SetCtrlVal(panelhandle, PANEL_NQN, 2);
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(loadedQnPerState(), 2);
}

TEST_F(Reload, ARefusedReloadKeepsTheDataAndShowsTheLoadMessage) {
    loadListing(3, 8, 1.0);
    // The number of plots is taken while good data is shown; the same number after each refusal
    // shows that the graph was not cleared.
    const int plots = seam::graphCount(panelhandle, PANEL_GRAPH);
    ASSERT_GT(plots, 0);
    struct Case {
        const char* name;
        bool remove;
        const char* reason;
    } cases[] = {{"no header", false, "LINES REQUESTED="}, {"file gone", true, "No such file or directory"}};
    // The order of the cases matters: the first overwrites the file with text that is no listing,
    // the second removes it, after which nothing is left to read.
    for (const Case& c : cases) {
        // Drops the message of the case before, so that the count of one below belongs to this
        // click alone.
        seam::reset();
        if (c.remove)
            ASSERT_TRUE(QFile::remove(path));
        else
            env::writeFile(path, "this is not a fit listing\n");
        QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
        ASSERT_EQ(seam::messages().size(), 1u) << c.name;
        EXPECT_EQ(seam::messages().front().title, "Load fit listing");
        const std::string text = seam::messages().front().text;
        EXPECT_NE(text.find("Cannot load \"" + path.toStdString() + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(env::geti(PANEL_NITER), 3) << c.name;
        // Checked beside the control because the panel could show the old number while the loaded
        // data had already been replaced.
        EXPECT_EQ(nblocks, 3) << c.name;
        EXPECT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), plots) << c.name;
        EXPECT_EQ(std::string(fitpath), path.toStdString());
    }
}

TEST_F(Reload, BeforeAnyLoadItSaysThereIsNothingToReload) {
    // Earlier tests may have loaded files into the same window, so the state before any load is
    // imitated by blanking the path. The whole buffer is kept and copied back, since fitpath is
    // shared with the tests that follow.
    char kept[RT_PATH_MAX];
    std::memcpy(kept, fitpath, sizeof kept);
    std::memset(fitpath, 0, sizeof fitpath);
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find("Nothing to reload"), std::string::npos);
    std::memcpy(fitpath, kept, sizeof kept);
}

using Watch = Session;

TEST_F(Watch, IsOffWhenTheWindowOpens) {
    // SetUp has already switched the box off, so looking at it now would prove nothing. The flag
    // holds its state from when the window came up.
    EXPECT_TRUE(watchStartedOff);
}

TEST_F(Watch, OffMeansAChangedFileIsNotRead) {
    loadListing(2, 6, 1.0);
    // On and off again: what it watched is let go.
    startWatching();
    // Shows that watching had really begun; otherwise the empty lists after switching off would
    // pass even if the box did nothing.
    ASSERT_FALSE(follower()->watched_folders().isEmpty());
    QTest::mouseClick(watchBox(), Qt::LeftButton);
    ASSERT_FALSE(watchBox()->isChecked());
    const auto before = loads();
    env::writeFile(path, env::listing(3, 6, 1.0));
    // Nothing is watched, so no notification can come.
    EXPECT_TRUE(follower()->watched_folders().isEmpty());
    EXPECT_TRUE(follower()->watched_path().isEmpty());
    // Gives any event already queued its chance to be handled before the follower and the load
    // count are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(follower()->settling());
    EXPECT_EQ(loads(), before);
    EXPECT_EQ(env::geti(PANEL_NITER), 2);
}

// Rewriting a file in place can raise more than one notification, for the truncation and for the
// writes. The settling time has to merge them, hence the demand for exactly one reload.
TEST_F(Watch, ReloadsOnceAfterAnInPlaceRewrite) {
    loadListing(2, 6, 1.0);
    startWatching();
    const auto before = loads();
    env::writeFile(path, env::listing(5, 6, 1.0));
    EXPECT_TRUE(reloadsSettleAt(before, 1)) << loads() - before << " reloads";
    EXPECT_EQ(env::geti(PANEL_NITER), 5);
    EXPECT_TRUE(seam::messages().empty());
}

TEST_F(Watch, FollowsAFileReplacedByRename) {
    loadListing(2, 6, 1.0);
    startWatching();
    // Two replacements in a row: a rename puts a different file behind the same path, so the
    // second is noticed only if the watch was taken up again after the first.
    for (int iterations : {4, 6}) {
        // The new listing is finished under another name in the same folder, so the rename swaps
        // in a complete file and no half-written one appears under the watched path.
        const QString temp = dir.filePath("fit.fit.new");
        env::writeFile(temp, env::listing(iterations, 6, 1.0));
        const auto before = loads();
        // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses
        // to. Zero means success.
        ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
        EXPECT_TRUE(reloadsSettleAt(before, 1)) << iterations << ": " << loads() - before << " reloads";
        EXPECT_EQ(env::geti(PANEL_NITER), iterations);
    }
    // Other files of the folder coming and going are not the listing.
    const auto before = loads();
    // The spy is in place before the write so that the notification cannot slip by. Waiting for
    // the follower to finish with it gives meaning to the unchanged count: the change was seen and
    // passed over, not merely late.
    QSignalSpy seen(follower(), &inspect::Follower::change_seen);
    env::writeFile(dir.filePath("other.txt"), "x\n");
    EXPECT_TRUE(env::follower_done_with(seen));
    EXPECT_EQ(loads(), before);
}

// Each step of the listing follows the one before within the settling time (here longer than the
// test): nothing is read until the writes stop and the settling time runs out, then the listing is
// read once, whole.
TEST_F(Watch, ReadsAListingWrittenInStepsOnlyOnceItSettles) {
    loadListing(1, 6, 1.0);
    startWatching();
    // One hour in milliseconds. With the timer unable to run out during the loop, the checks do
    // not depend on how fast the machine writes.
    follower()->set_settle_ms(3600 * 1000);
    const std::string full = env::listing(6, 40, 1.0);
    const int steps = 6;
    const auto before = loads();
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    for (int s = 1; s <= steps; ++s) {
        // A new spy for each step, so that the wait is for this step's change and not satisfied by
        // an earlier one.
        QSignalSpy seen(follower(), &inspect::Follower::change_seen);
        // Multiplying before dividing makes the pieces meet without gap or overlap and the last
        // one end exactly at the full size. For 1000 bytes in 6 steps they are 0 to 166, 166 to
        // 333, and so on up to 833 to 1000.
        const std::size_t from = full.size() * static_cast<std::size_t>(s - 1) / steps;
        const std::size_t to = full.size() * static_cast<std::size_t>(s) / steps;
        out.write(full.data() + from, static_cast<std::streamsize>(to - from));
        // Without the flush a small piece could stay in the stream's buffer, the file would not
        // change and the wait below would time out.
        out.flush();
        ASSERT_TRUE(seen.wait(waitMs)) << "step " << s << " was not noticed";
        EXPECT_TRUE(follower()->settling()) << "step " << s;
        EXPECT_EQ(loads(), before) << "read after step " << s;
    }
    out.close();
    // The writes have stopped: the settling time runs out now.
    follower()->set_settle_ms(env::testSettleMs);
    EXPECT_TRUE(reloadsSettleAt(before, 1)) << loads() - before << " reloads";
    // The listing loaded at first had 1 iteration and 6 rows, so 6 and 40 together show that the
    // finished file was read.
    EXPECT_EQ(env::geti(PANEL_NITER), 6);
    EXPECT_EQ(env::geti(PANEL_NROWS), 40);
}

TEST_F(Watch, ARefusedAutomaticReloadKeepsTheDataAndSaysWhyInTheStatusLine) {
    loadListing(3, 8, 1.0);
    const int plots = seam::graphCount(panelhandle, PANEL_GRAPH);
    startWatching();
    env::writeFile(path, "half a listing, not yet a header\n");
    // A refused reload does not raise the load count, so the wait is for the text in the status
    // line instead.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return env::gets(PANEL_STATUS).find("Not reloaded") != std::string::npos; }, waitMs))
        << env::gets(PANEL_STATUS);
    EXPECT_NE(env::gets(PANEL_STATUS).find("LINES REQUESTED="), std::string::npos) << env::gets(PANEL_STATUS);
    // A reload nobody asked for must not interrupt with a message; the button's refusal, by
    // contrast, does show one.
    EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(env::geti(PANEL_NITER), 3);
    EXPECT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), plots);
    // Once the fit has written the listing whole, it is read.
    const auto before = loads();
    env::writeFile(path, env::listing(4, 8, 1.0));
    EXPECT_TRUE(reloadsSettleAt(before, 1));
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
}

TEST_F(Watch, FollowsTheListingLoadedNext) {
    loadListing(2, 6, 1.0);
    startWatching();
    const QString second = dir.filePath("second.fit");
    env::writeFile(second, env::listing(3, 6, 1.0));
    env::loadThroughButton(second.toStdString());
    ASSERT_EQ(env::geti(PANEL_NITER), 3);
    // From here on the name means this local pointer and hides the function of the same name used
    // by the other tests.
    auto* follower = env::window()->findChild<inspect::Follower*>("follower");
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->watched_path(), second);
    const auto before = loads();
    env::writeFile(path, env::listing(5, 6, 1.0)); // the first listing: no longer watched
    env::writeFile(second, env::listing(4, 6, 1.0));
    // The iteration count tells the files apart: 4 comes from the second listing, while reading
    // the first would give 5.
    EXPECT_TRUE(reloadsSettleAt(before, 1));
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
}

using Drop = Session;

TEST_F(Drop, ADroppedFileLoadsAsLoadWould) {
    loadListing(2, 6, 1.0);
    const QString dropped = dir.filePath("dropped.fit");
    env::writeFile(dropped, env::listing(4, 7, 1.0));
    // Changed after the first load, so the 2 expected at the end shows that a drop reads the
    // panel's settings as a load does.
    SetCtrlVal(panelhandle, PANEL_NQN, 2);
    QWidget* graph = seam::graph_plot(panelhandle, PANEL_GRAPH);
    ASSERT_TRUE(env::drop_on(graph, {QUrl::fromLocalFile(dropped)}));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_EQ(std::string(fitpath), dropped.toStdString());
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
    EXPECT_EQ(env::geti(PANEL_NLINES), 7);
    EXPECT_EQ(loadedQnPerState(), 2);
}

TEST_F(Drop, OverASpinBoxTheFileLoadsAndTheTextStays) {
    loadListing(2, 6, 1.0);
    const QString dropped = dir.filePath("dropped.fit");
    env::writeFile(dropped, env::listing(3, 6, 1.0));
    auto* spin = qobject_cast<QSpinBox*>(seam::control_widget(panelhandle, PANEL_QN_A));
    ASSERT_NE(spin, nullptr);
    const QString text = spin->text();
    // This is the object name Qt gives the editor inside a spin box. The editor lies under the
    // pointer and takes dropped text of its own accord, so it is the place where a file's address
    // could end up as text. If it is not found, the spin box itself is the target.
    QWidget* edit = spin->findChild<QWidget*>("qt_spinbox_lineedit");
    ASSERT_TRUE(env::drop_on(edit ? edit : spin, {QUrl::fromLocalFile(dropped)}));
    EXPECT_EQ(env::geti(PANEL_NITER), 3);
    EXPECT_EQ(spin->text(), text);
}

TEST_F(Drop, SeveralFilesLoadTheFirstAndSaySo) {
    loadListing(2, 6, 1.0);
    const QString first = dir.filePath("first.fit"), second = dir.filePath("second.fit");
    env::writeFile(first, env::listing(3, 6, 1.0));
    env::writeFile(second, env::listing(5, 6, 1.0));
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    // The two files differ in their iteration counts, 3 and 5, so this value shows which one was
    // loaded.
    EXPECT_EQ(env::geti(PANEL_NITER), 3);
    EXPECT_EQ(std::string(fitpath), first.toStdString());
    EXPECT_NE(env::gets(PANEL_STATUS).find("2 files were dropped"), std::string::npos)
        << env::gets(PANEL_STATUS);
    EXPECT_NE(env::gets(PANEL_STATUS).find("first.fit"), std::string::npos) << env::gets(PANEL_STATUS);
}

TEST_F(Drop, ARefusedDropShowsTheLoadMessageAndKeepsTheData) {
    loadListing(2, 6, 1.0);
    const QString bad = dir.filePath("notes.txt");
    env::writeFile(bad, "no listing here\n");
    // The drop counts as taken even though the load then fails: a local file is accepted first,
    // and its content is judged when it is read.
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(bad)}));
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(seam::messages().front().title, "Load fit listing");
    EXPECT_NE(seam::messages().front().text.find("Cannot load \"" + bad.toStdString() + "\""),
              std::string::npos);
    EXPECT_EQ(env::geti(PANEL_NITER), 2);
    EXPECT_EQ(std::string(fitpath), path.toStdString());
}

TEST_F(Drop, TheNoteOfSeveralFilesGoesWithTheNextDrop) {
    loadListing(2, 6, 1.0);
    const QString first = dir.filePath("first.fit"), second = dir.filePath("second.fit");
    const QString bad = dir.filePath("notes.txt"), good = dir.filePath("good.fit");
    env::writeFile(first, env::listing(3, 6, 1.0));
    env::writeFile(second, env::listing(5, 6, 1.0));
    env::writeFile(bad, "no listing here\n");
    env::writeFile(good, env::listing(4, 6, 1.0));
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    ASSERT_NE(env::gets(PANEL_STATUS).find("2 files were dropped"), std::string::npos)
        << env::gets(PANEL_STATUS);

    // One file refused: the line says so, and what is shown is still first.fit.
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(bad)}));
    // The earlier drop of two files left its note in the status line and no message, so this one
    // message is the refusal's.
    EXPECT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(env::gets(PANEL_STATUS).find("files were dropped"), std::string::npos)
        << env::gets(PANEL_STATUS);
    EXPECT_NE(env::gets(PANEL_STATUS).find("notes.txt"), std::string::npos) << env::gets(PANEL_STATUS);
    EXPECT_NE(env::gets(PANEL_STATUS).find("first.fit"), std::string::npos) << env::gets(PANEL_STATUS);
    EXPECT_EQ(std::string(fitpath), first.toStdString());

    // Several again, then one loaded: the line names what is loaded.
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    ASSERT_NE(env::gets(PANEL_STATUS).find("2 files were dropped"), std::string::npos)
        << env::gets(PANEL_STATUS);
    // A successful single drop has to clear the note as well; otherwise the line would still speak
    // of two files while good.fit is shown.
    ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(good)}));
    EXPECT_EQ(env::gets(PANEL_STATUS).find("files were dropped"), std::string::npos)
        << env::gets(PANEL_STATUS);
    EXPECT_NE(env::gets(PANEL_STATUS).find("good.fit"), std::string::npos) << env::gets(PANEL_STATUS);
}

TEST_F(Drop, WhatIsNotALocalFileIsNotTaken) {
    loadListing(2, 6, 1.0);
    // A web address and an empty list are both turned down at the drop itself, so no load is
    // tried, no message appears and the path stays.
    EXPECT_FALSE(env::drop_on(env::window(), {QUrl("https://example.org/fit.fit")}));
    EXPECT_FALSE(env::drop_on(env::window(), {}));
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(std::string(fitpath), path.toStdString());
}

// Records what the status line showed each time it was painted, with the cursor at that moment.
class StatusPaints : public QObject {
  public:
    struct Paint {
        std::string text;
        bool busy;
    };
    std::vector<Paint> paints;
    // An event filter runs before the widget handles the event, so the text noted is that of the
    // paint about to happen. Passing the event to the base class, which returns false, lets the
    // line still be painted.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            // Qt returns null when no override cursor is set, so the pointer is tested before its
            // shape.
            const QCursor* c = QApplication::overrideCursor();
            paints.push_back({env::gets(PANEL_STATUS), c && c->shape() == Qt::WaitCursor});
        }
        return QObject::eventFilter(o, e);
    }
};

using Busy = Session;

TEST_F(Busy, ALongLoadShowsReadingAndABusyCursorUntilItEnds) {
    // Rows of 103 bytes: enough of them to pass the size of a long load.
    const int rows = static_cast<int>(inspect::busy_bytes / 100);
    const QString big = dir.filePath("big.fit"), small = dir.filePath("small.fit");
    env::writeFile(big, env::listing(1, rows, 1.0));
    env::writeFile(small, env::listing(1, 20, 1.0));
    // Dividing by 100 while a row takes 103 bytes leaves a margin: a limit of 1,000,000 bytes
    // would give 10,000 rows and 1,030,000 bytes. If the row width shrank, the test would stop
    // here with a clear cause instead of a missing busy state.
    ASSERT_GE(QFileInfo(big).size(), inspect::busy_bytes);
    // The line can only be painted once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(env::window()));
    QWidget* line = seam::control_widget(panelhandle, PANEL_STATUS);
    // The small file is the counter-check: it must load without the busy cursor, so showing the
    // cursor for every load would fail.
    struct Case {
        QString file;
        bool busy;
    } cases[] = {{big, true}, {small, false}};
    for (const Case& c : cases) {
        StatusPaints seen;
        line->installEventFilter(&seen);
        // The redraw runs inside the load: note the cursor it runs under.
        bool busyDuringRedraw = false;
        auto connection = QObject::connect(inspect::hub(), &inspect::Hub::refreshed, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            busyDuringRedraw = cursor && cursor->shape() == Qt::WaitCursor;
        });
        env::loadThroughButton(c.file.toStdString());
        // The lambda writes to a variable that lives for one pass of the loop. Left connected, a
        // later redraw would write to it after its end.
        QObject::disconnect(connection);
        line->removeEventFilter(&seen);
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        const std::string reading = "Reading " + QFileInfo(c.file).fileName().toStdString() + "…";
        // Text and cursor must match in the same paint. Setting the text without a repaint during
        // the load would leave no such record, and the user would have seen nothing.
        const bool shown =
            std::any_of(seen.paints.begin(), seen.paints.end(),
                        [&](const StatusPaints::Paint& p) { return p.text == reading && p.busy; });
        EXPECT_EQ(shown, c.busy) << c.file.toStdString();
        EXPECT_EQ(busyDuringRedraw, c.busy) << c.file.toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(env::gets(PANEL_STATUS).find("Reading"), std::string::npos) << env::gets(PANEL_STATUS);
    }
}

TEST_F(Busy, ARefusedLongLoadPutsTheStatusLineBack) {
    loadListing(2, 6, 1.0);
    // The line says something of its own: a range the graph cannot show.
    SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 0);
    SetCtrlVal(panelhandle, PANEL_XMIN, -1e300);
    SetCtrlVal(panelhandle, PANEL_XMAX, 1e300);
    // Called by hand, as the values were set from code; it makes the line report the range.
    change_axes(panelhandle, PANEL_XMAX, EVENT_COMMIT, nullptr, 0, 0);
    const std::string before = env::gets(PANEL_STATUS);
    // Pins the starting text, with the asked ±1e300 shown as ±1e249. Were the line empty, the
    // comparison after the refusal would say little about its being put back.
    ASSERT_EQ(before, "x range -1e+300 to 1e+300 cannot be shown: showing -1e+249 to 1e+249");
    const QString junk = dir.filePath("junk.fit");
    // Ten bytes over the limit and without a header: large enough to count as a long load, yet
    // certain to be refused.
    env::writeFile(junk, std::string(static_cast<std::size_t>(inspect::busy_bytes) + 10, 'x'));
    env::loadThroughButton(junk.toStdString());
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(env::gets(PANEL_STATUS), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(env::geti(PANEL_NITER), 2);
}

} // namespace
