// SPDX-License-Identifier: GPL-3.0-or-later
// What the watcher does when the listing's file misbehaves: its folder goes and comes back, it becomes
// a loop of links, it changes while it is read, it holds no iteration; and what a reload keeps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTime>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "display.h"
#include "env.h"
#include "follow.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store.h"
#include "watching.h"

namespace {

using env::follower;
using env::waitMs;

QCheckBox* watchBox() {
    return env::watch_box();
}

bool statusHas(const std::string& part) {
    return env::gets(PANEL_STATUS).find(part) != std::string::npos;
}

// Loads that went through (one per load or reload installed).
unsigned long long loads() {
    return drawn.loads;
}

// A listing as the fit leaves it when done: its title line written again at the end.
std::string complete(int iterations, int rows) {
    const std::string text = env::listing(iterations, rows, 1.0);
    return text + text.substr(0, text.find('\n') + 1);
}

// The listing cut inside a number of its last iteration, as a read while the fit writes may find it.
std::string cutShort(int iterations, int rows) {
    const std::string text = complete(iterations, rows);
    const std::size_t rms = text.rfind("MICROWAVE RMS =");
    return text.substr(0, text.find('.', rms) + 2);
}

class Watching : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(follower(), nullptr);
        seam::reset();
        seam::captureMessages(true);
        if (watchBox()->isChecked()) QTest::mouseClick(watchBox(), Qt::LeftButton);
        // The settling time is the follower's own: these tests wait for what it does, not for its clock.
        follower()->set_settle_ms(env::testSettleMs);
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
    void loadListing(int iterations, int rows) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        env::writeFile(path, complete(iterations, rows));
        env::loadThroughButton(path.toStdString());
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        ASSERT_EQ(env::geti(PANEL_NITER), iterations);
    }
    void startWatching() {
        QTest::mouseClick(watchBox(), Qt::LeftButton);
        ASSERT_TRUE(watchBox()->isChecked());
    }
    // Waits until `loads()` has grown by `n` and nothing more waits to settle: then no more come.
    bool reloadsSettleAt(unsigned long long from, unsigned long long n) {
        const bool reached = QTest::qWaitFor([&] { return loads() >= from + n; }, waitMs);
        return reached && env::follower_quiet() && loads() == from + n;
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(Watching, AFolderRemovedAndMadeAgainIsFollowedAgain) {
    path = dir.filePath("run/fits/fit.fit");
    loadListing(2, 6);
    startWatching();
    ASSERT_TRUE(QDir(dir.filePath("run")).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([] { return statusHas("fit.fit is gone"); }, waitMs))
        << env::gets(PANEL_STATUS);
    // While the folders are gone, the nearest one that is left is watched for their return.
    EXPECT_EQ(follower()->watched_folders(), QStringList{dir.path()});
    const auto before = loads();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("run/fits")));
    env::writeFile(path, complete(5, 6));
    EXPECT_TRUE(reloadsSettleAt(before, 1)) << loads() - before << " reloads";
    EXPECT_EQ(env::geti(PANEL_NITER), 5);
    EXPECT_EQ(follower()->watched_folders(), QStringList{dir.filePath("run/fits")});
    // And it goes on following the file there.
    env::writeFile(path, complete(3, 6));
    EXPECT_TRUE(reloadsSettleAt(before + 1, 1));
    EXPECT_EQ(env::geti(PANEL_NITER), 3);
}

// The listing deleted, or renamed away, while it is watched: the status line says it is gone, what is
// shown stays, and it is read again when it comes back.
TEST_F(Watching, AFileGoneIsSaidToBeGoneAndReadWhenItComesBack) {
    const struct Case {
        const char* name;
        std::function<bool(const QString&)> take_away;
    } cases[] = {
        {"deleted", [](const QString& p) { return QFile::remove(p); }},
        {"renamed", [](const QString& p) { return QFile::rename(p, p + ".old"); }},
    };
    for (const Case& c : cases) {
        loadListing(3, 8);
        const int plots = seam::graphCount(panelhandle, PANEL_GRAPH);
        ASSERT_GT(plots, 0) << c.name;
        startWatching();
        const auto before = loads();
        seam::reset();
        SetCtrlVal(panelhandle, PANEL_STATUS, "");
        ASSERT_TRUE(c.take_away(path)) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([] { return !env::gets(PANEL_STATUS).empty(); }, waitMs)) << c.name;
        EXPECT_TRUE(env::follower_quiet()) << c.name;
        EXPECT_EQ(env::gets(PANEL_STATUS), "fit.fit is gone; it is read again when it comes back.") << c.name;
        EXPECT_TRUE(seam::messages().empty()) << c.name << ": " << seam::messages().front().text;
        EXPECT_EQ(loads(), before) << c.name;
        EXPECT_EQ(env::geti(PANEL_NITER), 3) << c.name;
        EXPECT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), plots) << c.name;
        // Its folder is still watched for its return.
        EXPECT_EQ(follower()->watched_folders(), QStringList{dir.path()}) << c.name;
        env::writeFile(path, complete(5, 8));
        EXPECT_TRUE(reloadsSettleAt(before, 1)) << c.name << ": " << loads() - before << " reloads";
        EXPECT_EQ(env::geti(PANEL_NITER), 5) << c.name;
        QTest::mouseClick(watchBox(), Qt::LeftButton);
    }
}

TEST_F(Watching, ALoopOfSymbolicLinksIsSaidToBeOne) {
    loadListing(2, 6);
    startWatching();
    // Put in place by a rename, as a link made beside it and moved over the listing.
    const QByteArray link = QFile::encodeName(dir.filePath("loop.tmp"));
    ASSERT_EQ(::symlink("fit.fit", link.constData()), 0);
    ASSERT_EQ(std::rename(link.constData(), QFile::encodeName(path).constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return statusHas("fit.fit is a loop of symbolic links"); }, waitMs))
        << env::gets(PANEL_STATUS);
    EXPECT_FALSE(statusHas("gone"));
    EXPECT_EQ(env::geti(PANEL_NITER), 2);
    const auto before = loads();
    const QString real = dir.filePath("fit.fit.new");
    env::writeFile(real, complete(4, 6));
    ASSERT_EQ(std::rename(QFile::encodeName(real).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_TRUE(reloadsSettleAt(before, 1));
    EXPECT_EQ(env::geti(PANEL_NITER), 4);
}

// A listing read again without an iteration shows no RMS figure nor layout count of the one before.
TEST_F(Watching, AListingWithoutIterationsShowsNoFiguresOfTheOneBefore) {
    // The first iteration's table alone, cut before its RMS pair, and the title line again.
    std::string tableOnly = complete(1, 8);
    tableOnly.erase(tableOnly.find(" MICROWAVE RMS"),
                    tableOnly.find("\n", tableOnly.find(" END OF ITERATION")) + 1 -
                        tableOnly.find(" MICROWAVE RMS"));
    struct Case {
        const char* name;
        std::string text;
        int nshort; // the layout counts of its own last table, if any
    } cases[] = {
        {"header only", complete(0, 8), 0},
        {"no lines requested",
         "TESTMOL  made-up listing\nLINES REQUESTED=    0 NUMBER OF PARAMETERS=  3 NUMBER OF ITERATIONS=  5\n"
         "TESTMOL  made-up listing\n",
         0},
        {"a table without its RMS pair", tableOnly, 8},
    };
    for (const Case& c : cases) {
        loadListing(3, 8);
        ASSERT_GT(env::getd(PANEL_ITER_RMS), 0) << c.name;
        SetCtrlVal(panelhandle, PANEL_NSHORT, 99); // not this listing's count, to see it replaced
        ASSERT_EQ(env::geti(PANEL_NSHORT), 99) << c.name;
        startWatching();
        const auto before = loads();
        env::writeFile(path, c.text);
        EXPECT_TRUE(reloadsSettleAt(before, 1)) << c.name << ": " << env::gets(PANEL_STATUS);
        EXPECT_EQ(env::geti(PANEL_NITER), 0) << c.name;
        EXPECT_EQ(env::getd(PANEL_ITER_RMS), 0.0) << c.name;
        EXPECT_EQ(env::getd(PANEL_RMS_ERROR), 0.0) << c.name;
        EXPECT_EQ(env::geti(PANEL_NLONG), 0) << c.name;
        EXPECT_EQ(env::geti(PANEL_NSHORT), c.nshort) << c.name;
        QTest::mouseClick(watchBox(), Qt::LeftButton);
    }
}

// The busy display's hook, and a test's own step run at the start of the next read.
void (*busyProgress)(const char*, int) = nullptr;
std::function<void()> atNextRead;
void progressThenStep(const char* file, int reading) {
    if (busyProgress) busyProgress(file, reading);
    if (reading && atNextRead) {
        const std::function<void()> step = std::move(atNextRead);
        atNextRead = nullptr;
        step();
    }
}

// A read that the fit writes into is not shown: the listing is read again once it has settled. The
// writes are whole listings, so that only the change during the read tells them apart.
TEST_F(Watching, AListingRewrittenWhileItIsReadIsShownOnceItHasSettled) {
    struct Case {
        const char* name;
        std::string during; // what the read finds, written as it starts
    } cases[] = {{"a whole listing", complete(6, 6)}, {"half a listing", complete(6, 6).substr(0, 700)}};
    for (const Case& c : cases) {
        loadListing(2, 6);
        startWatching();
        busyProgress = load_progress;
        load_progress = progressThenStep;
        const std::string last = complete(7, 6);
        atNextRead = [&] {
            env::writeFile(path, c.during);
            QTimer::singleShot(0, [&] { env::writeFile(path, last); });
        };
        const auto before = loads();
        env::writeFile(path, complete(4, 6));
        const bool once = reloadsSettleAt(before, 1);
        load_progress = busyProgress;
        atNextRead = nullptr;
        EXPECT_TRUE(once) << c.name << ": " << loads() - before << " reloads";
        EXPECT_EQ(env::geti(PANEL_NITER), 7) << c.name;
        EXPECT_FALSE(statusHas("Not reloaded")) << env::gets(PANEL_STATUS);
        QTest::mouseClick(watchBox(), Qt::LeftButton);
    }
}

// While watching, a listing being written (or cut) does not replace the complete one shown: the status
// line says so, and the listing is read once it is complete, or when F5 asks for it.
TEST_F(Watching, AnIncompleteListingDoesNotReplaceACompleteOne) {
    struct Case {
        const char* name;
        bool pressF5;
    } cases[] = {{"completed by the fit", false}, {"read by F5", true}};
    for (const Case& c : cases) {
        // The note names the second of the load: one between these two.
        const QTime from = QTime::currentTime().addMSecs(-QTime::currentTime().msec() - 1);
        loadListing(3, 8);
        const QTime to = QTime::currentTime();
        const double rms = env::getd(PANEL_ITER_RMS);
        startWatching();
        const auto before = loads();
        env::writeFile(path, cutShort(5, 8));
        ASSERT_TRUE(
            QTest::qWaitFor([] { return statusHas("fit.fit is being written (or was cut)"); }, waitMs))
            << c.name << ": " << env::gets(PANEL_STATUS);
        const std::string status = env::gets(PANEL_STATUS);
        EXPECT_NE(status.find("; showing the listing read at "), std::string::npos) << status;
        const QTime noted =
            QTime::fromString(QString::fromStdString(status.substr(status.size() - 8)), "HH:mm:ss");
        ASSERT_TRUE(noted.isValid()) << status;
        // Across midnight the two ends change order; the note then only has to be a time.
        if (from <= to) {
            EXPECT_TRUE(from <= noted && noted <= to) << status;
        }
        ASSERT_TRUE(env::follower_quiet()) << c.name;
        EXPECT_EQ(loads(), before) << c.name;
        EXPECT_EQ(env::geti(PANEL_NITER), 3) << c.name;
        EXPECT_EQ(env::getd(PANEL_ITER_RMS), rms) << c.name;
        if (c.pressF5) {
            QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
            ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
            EXPECT_EQ(loads(), before + 1);
            EXPECT_EQ(env::geti(PANEL_NITER), 4) << "the cut iteration is not read";
            EXPECT_TRUE(statusHas("incomplete")) << env::gets(PANEL_STATUS);
        } else {
            env::writeFile(path, complete(5, 8));
            EXPECT_TRUE(reloadsSettleAt(before, 1)) << loads() - before << " reloads";
            EXPECT_EQ(env::geti(PANEL_NITER), 5);
            EXPECT_FALSE(statusHas("being written")) << env::gets(PANEL_STATUS);
        }
        QTest::mouseClick(watchBox(), Qt::LeftButton);
    }
}

// The fit writes its listing in pieces, with pauses longer than the settling time: it is read once,
// whole.
TEST_F(Watching, AListingWrittenWithPausesIsReadOnceWhole) {
    loadListing(1, 6);
    startWatching();
    const std::string full = complete(6, 40);
    const auto before = loads();
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    for (int s = 1; s <= 3; ++s) {
        QSignalSpy seen(follower(), &inspect::Follower::change_seen);
        out.write(full.data() + full.size() * (s - 1) / 3,
                  static_cast<std::streamsize>(full.size() * s / 3 - full.size() * (s - 1) / 3));
        out.flush();
        // The pause: the settling time runs out on the piece written so far.
        ASSERT_TRUE(env::follower_done_with(seen)) << "piece " << s;
        if (s < 3) {
            EXPECT_EQ(loads(), before) << "piece " << s << " was shown";
        }
    }
    out.close();
    EXPECT_TRUE(reloadsSettleAt(before, 1)) << loads() - before << " reloads";
    EXPECT_EQ(env::geti(PANEL_NITER), 6);
    EXPECT_EQ(env::geti(PANEL_NROWS), 40);
}

using ReloadKeeps = Watching;

TEST_F(ReloadKeeps, KeepsTheComparisonsReferenceAndAnotherListingStartsAtTheFirst) {
    loadListing(4, 8);
    auto* compare = env::window()->findChild<QCheckBox*>("compareCheck");
    auto* reference = env::window()->findChild<QSpinBox*>("compareSpin");
    ASSERT_TRUE(compare && reference);
    compare->setChecked(true);
    reference->setValue(3);
    ASSERT_EQ(reference->value(), 3);

    env::writeFile(path, complete(5, 8));
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    ASSERT_EQ(env::geti(PANEL_NITER), 5);
    EXPECT_EQ(reference->value(), 3);
    EXPECT_TRUE(compare->isChecked());

    // Read again with fewer iterations: the reference is held to the last one.
    env::writeFile(path, complete(2, 8));
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    EXPECT_EQ(reference->value(), 2);

    // Another listing's iterations are other fits.
    reference->setValue(2);
    const QString other = dir.filePath("other.fit");
    env::writeFile(other, complete(4, 8));
    env::loadThroughButton(other.toStdString());
    EXPECT_EQ(reference->value(), 1);
    compare->setChecked(false);
}

} // namespace
