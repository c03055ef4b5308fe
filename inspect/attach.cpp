// SPDX-License-Identifier: GPL-3.0-or-later
// Attaching the views and the session commands to the panel, and the hook through which the redraw
// tells them.
#include "inspect.h"

#include "display.h"
#include "fit_views.h"
#include "host.h"
#include "house.h"
#include "hub.h"
#include "panel.h"
#include "place.h"
#include "recent.h"
#include "settings.h"
#include "steer.h"
#include "views.h"
#include "workflow.h"

#include <QFile>
#include <QWidget>

namespace inspect {
namespace {

Hub* the_hub = nullptr;

void on_drawn() {
    if (the_hub) the_hub->refresh();
}

} // namespace

Hub* hub() {
    return the_hub;
}

} // namespace inspect

void inspect_attach(int panel) {
    using namespace inspect;
    QWidget* top = host::panel_top(panel);
    if (the_hub || !top || !host::graph_plot(panel, PANEL_GRAPH)) return;
    the_hub = new Hub(panel, top);
    QObject::connect(the_hub, &QObject::destroyed, [] { the_hub = nullptr; });
    attach_status(*the_hub);
    attach_window(*the_hub);
    // Before the graph's tools: their marks and the selection ring draw above the infrared marks.
    attach_units(*the_hub);
    attach_graph(*the_hub);
    attach_skipped(*the_hub);
    DockedViews docked;
    docked.lines = attach_lines(*the_hub);
    attach_fit_views(*the_hub);
    if (FitViews* fit = fit_views()) {
        docked.parameters = fit->params();
        docked.correlations = fit->correlations();
        docked.convergence = fit->convergence();
    }
    attach_steering(*the_hub);
    docked.histogram = attach_histogram(*the_hub);
    attach_workflow(*the_hub);
    // After the workflow's File menu, so that it stays first in the menu bar.
    attach_publish(*the_hub, fit_views() ? fit_views()->params()->table() : nullptr);
    // Last: the window has all its rows when the layout of the last run is put back.
    place_views(*the_hub, docked);
    drawn_hook = on_drawn;
}

int inspect_remembered_nqn(const char* path) {
    if (!path || !*path) return -1;
    return inspect::Settings().remembered_nqn(inspect::listing_key(QFile::decodeName(QByteArray(path))));
}
