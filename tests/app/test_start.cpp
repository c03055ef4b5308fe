// SPDX-License-Identifier: GPL-3.0-or-later
// The program in-process, started with a listing on its command line: the window shows it, read with
// the count its rows fit, before the first event is waited for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "app.h"
#include "panel.h"
#include "seam.h"
#include "store.h"

namespace {

char progname[] = "fitlens";
char listing[] = APP_FIXTURES "/two_qn.fit";
char* argv_[] = {progname, listing, nullptr};

} // namespace

TEST(Start, TheListingOnTheCommandLineIsShownWithTheCountItsRowsFit) {
    struct Seen {
        QString title;
        int nqn = -1, nlines = -1, niter = -1;
        std::string status;
    } seen;
    running = 1;
    QTimer::singleShot(0, [&seen] {
        QWidget* window = seam::panelWidget(panelhandle);
        ASSERT_NE(window, nullptr);
        seen.title = window->window()->windowTitle();
        GetCtrlVal(panelhandle, PANEL_NQN, &seen.nqn);
        GetCtrlVal(panelhandle, PANEL_NLINES, &seen.nlines);
        GetCtrlVal(panelhandle, PANEL_NITER, &seen.niter);
        char status[2048] = "";
        GetCtrlVal(panelhandle, PANEL_STATUS, status, static_cast<int>(sizeof status));
        seen.status = status;
        QTest::mouseClick(seam::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton);
    });
    EXPECT_EQ(app_main(2, argv_), 0);
    EXPECT_EQ(seen.title, QStringLiteral("two_qn.fit — fitlens"));
    // The window's count is 3 at start; the rows fit 2, and a reload reads with what the panel shows.
    EXPECT_EQ(seen.nqn, 2);
    EXPECT_EQ(seen.nlines, 200); // the fixture's LINES REQUESTED
    EXPECT_GT(seen.niter, 0);
    EXPECT_NE(seen.status.find("Read with 2 quantum numbers per state, the count its rows fit"),
              std::string::npos)
        << seen.status;
}

QObject* graph() {
    return seam::control_widget(panelhandle, PANEL_GRAPH);
}

// Counts the resizes of the graph once a listing is in the store: each draws the whole listing again.
class GraphResizes : public QObject {
  public:
    int after_load = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == graph() && !tables.empty()) ++after_load;
        return false;
    }
};

TEST(Start, TheWindowIsLaidOutBeforeTheListingIsDrawn) {
    store_release();
    tables.clear();
    GraphResizes resizes;
    qApp->installEventFilter(&resizes);
    running = 1;
    // Quits once the start's events have all been delivered.
    QTimer::singleShot(
        300, [] { QTest::mouseClick(seam::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton); });
    EXPECT_EQ(app_main(2, argv_), 0);
    qApp->removeEventFilter(&resizes);
    EXPECT_EQ(resizes.after_load, 0);
}

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    if (InitCVIRTEEx(nullptr, argv_, nullptr) == 0) return 1;
    seam::captureMessages(true);
    return RUN_ALL_TESTS();
}
