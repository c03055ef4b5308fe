// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's screenshot of the parameters and convergence views: loads a listing through the
// Load button, shows an iteration and writes the screen around the window as a PNG. Run under a
// display (xvfb-run -s "-screen 0 1600x1000x24").
// Usage: fit_screenshot LISTING NQN OUT.png [ITERATION [REFERENCE [VIEW]]]: a REFERENCE above 0 turns
// compare mode on against it; VIEW names the tab to bring forward (Parameters unless given).
#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "fit_views.h"
#include "host.h"
#include "panel.h"
#include "screen_window.h"
#include "seam.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LISTING NQN OUT.png [ITERATION [REFERENCE [VIEW]]]\n", argv[0]);
        return 2;
    }
    QWidget* top = show_viewer(argv, VORL_UIR);
    if (!top) return 1;

    SetCtrlVal(panelhandle, PANEL_NQN, std::atoi(argv[2]));
    seam::captureMessages(true);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, argv[1]);
    static_cast<QAbstractButton*>(host::control_widget(panelhandle, PANEL_LOAD))->click();
    if (!seam::messages().empty()) {
        std::fprintf(stderr, "%s\n", seam::messages().front().text.c_str());
        return 1;
    }
    inspect::FitViews* views = inspect::fit_views();
    if (argc > 4) {
        SetCtrlVal(panelhandle, PANEL_ITERATION, std::atoi(argv[4]));
        host::commit_control(panelhandle, PANEL_ITERATION);
    }
    if (argc > 5 && std::atoi(argv[5]) > 0) {
        views->compare_box()->click();
        views->reference_spin()->setValue(std::atoi(argv[5]));
    }
    // The chosen view in front of its tab group, as a user clicks its tab.
    const QString view = argc > 6 ? QString::fromUtf8(argv[6]) : QStringLiteral("Parameters");
    QDockWidget* shown = nullptr;
    QDockWidget* convergence = nullptr;
    for (QDockWidget* dock : top->findChildren<QDockWidget*>()) {
        if (dock->windowTitle() == view) shown = dock;
        if (dock->windowTitle() == QStringLiteral("Convergence")) convergence = dock;
    }
    if (shown) shown->raise();
    // Convergence beside the chosen view, as a user drags it there, so that both are in the picture.
    auto* window = shown ? qobject_cast<QMainWindow*>(shown->parentWidget()) : nullptr;
    if (window && convergence && convergence != shown) {
        const Qt::DockWidgetArea area = window->dockWidgetArea(shown);
        window->removeDockWidget(convergence);
        window->addDockWidget(area, convergence, Qt::Horizontal);
        convergence->show();
        shown->raise();
        window->resizeDocks({shown, convergence}, {62, 38}, Qt::Horizontal);
    }
    QTest::qWait(500);
    if (!save_window_shot(top, argv[3])) return 1;
    return 0;
}
