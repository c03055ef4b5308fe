// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's screenshot of the lines table and a hover read-out: loads a listing, hovers the
// worst line and writes the screen around the window as a PNG. Run under a display (xvfb-run).
// Usage: inspect_screenshot [--size=WxH] [--set=ID=VALUE]... [--collapsed] [--compare=FIT] LISTING NQN
// OUT.png [PLOT_MODE [VIEW [SCALE]]], VIEW the title of a tab to bring to the front (Parameters,
// Correlations..., "-" for none), SCALE a bubble scale typed after the plot mode (the map as it is before Fit
// bubbles), WxH the window's size in device pixels (as on a small screen; QT_SCALE_FACTOR scales what it
// holds), ID=VALUE a panel control's value before the load (vorl.h's numbers), --collapsed the controls
// collapsed to their strip, FIT another listing to compare the shown one with.
#include <QApplication>
#include <QCursor>
#include <qcustomplot.h>
#include <QDockWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "display.h"
#include "host.h"
#include "hub.h"
#include "lines_model.h"
#include "panel.h"
#include "runs.h"
#include "screen_window.h"
#include "seam.h"

int main(int argc, char** argv) {
    int width = 0, height = 0;
    bool collapsed = false;
    const char* compare = nullptr;
    std::vector<std::pair<int, double>> values;
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        int id = 0;
        double value = 0;
        if (std::sscanf(argv[1], "--size=%dx%d", &width, &height) == 2) {
        } else if (std::sscanf(argv[1], "--set=%d=%lf", &id, &value) == 2) {
            values.emplace_back(id, value);
        } else if (std::strcmp(argv[1], "--collapsed") == 0) {
            collapsed = true;
        } else if (std::strncmp(argv[1], "--compare=", 10) == 0) {
            compare = argv[1] + 10;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[1]);
            return 2;
        }
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s [--size=WxH] [--set=ID=VALUE]... [--collapsed] [--compare=FIT] LISTING NQN OUT.png "
            "[PLOT_MODE [VIEW [SCALE]]]\n",
            argv[0]);
        return 2;
    }
    QWidget* top = show_viewer(argv, VORL_UIR);
    if (!top) return 1;
    if (width > 0 && height > 0) {
        const double scale = top->devicePixelRatioF();
        top->resize(static_cast<int>(width / scale), static_cast<int>(height / scale));
        QTest::qWait(200);
    }
    if (collapsed) host::set_controls_collapsed(panelhandle, true);
    for (const auto& [id, value] : values)
        if (SetCtrlVal(panelhandle, id, value) != 0) SetCtrlVal(panelhandle, id, static_cast<int>(value));

    SetCtrlVal(panelhandle, PANEL_NQN, std::atoi(argv[2]));
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, argv[1]);
    static_cast<QAbstractButton*>(host::control_widget(panelhandle, PANEL_LOAD))->click();
    if (argc > 4) {
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, std::atoi(argv[4]));
        Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
    }
    if (argc > 6) {
        // Typed as a user types it, so that it is the user's own scale.
        auto* spin = static_cast<QAbstractSpinBox*>(host::control_widget(panelhandle, PANEL_SCALE));
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::fromUtf8(argv[6]));
        QTest::keyClick(spin, Qt::Key_Return);
    }
    std::printf("bubble scale %.6g\n", [] {
        QTest::qWait(100);
        double s = 0;
        GetCtrlVal(panelhandle, PANEL_SCALE, &s);
        return s;
    }());
    QTest::qWait(300);

    // Of the ten worst lines (the table's first rows), the one drawn highest: its tooltip then opens
    // over the graph and leaves the table in view. Select it in the table, then hover it.
    auto* table = top->findChild<QTableView*>("linesTable");
    QCustomPlot* plot = host::graph_plot(panelhandle, PANEL_GRAPH);
    plot->replot();
    int best = -1;
    QPoint at;
    const auto* lines = dynamic_cast<const inspect::LinesModel*>(table->model());
    for (int r = 0; lines && r < std::min(10, lines->rowCount()); ++r) {
        // The first column names the line by its listing number; the drawn items by table row.
        const int row = lines->line_at(r);
        for (const DrawnItem& it : drawn.items)
            if (it.row == row) {
                const QPoint p(static_cast<int>(plot->xAxis->coordToPixel(it.x)),
                               static_cast<int>(plot->yAxis->coordToPixel(it.y)));
                if (best < 0 || p.y() < at.y()) best = r, at = p;
            }
    }
    if (best >= 0) {
        table->selectRow(best);
        QTest::qWait(200);
        QCursor::setPos(plot->mapToGlobal(at + QPoint(1, 1)));
    }
    for (int i = 0; i < 50 && !QToolTip::isVisible(); ++i) QTest::qWait(100);
    if (compare && inspect::runs_keeper() &&
        !inspect::runs_keeper()->compare_with_file(QString::fromLocal8Bit(compare)))
        std::fprintf(stderr, "cannot compare with %s\n", compare);
    QTest::qWait(200);
    if (argc > 5)
        for (QDockWidget* d : top->findChildren<QDockWidget*>())
            if (d->windowTitle() == QString::fromUtf8(argv[5])) d->raise();
    QTest::qWait(300);
    if (!save_window_shot(top, argv[3])) return 1;
    std::printf("tooltip %s\n", QToolTip::isVisible() ? "shown" : "not shown");
    return 0;
}
