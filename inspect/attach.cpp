// SPDX-License-Identifier: GPL-3.0-or-later
// Attaching the views and the session commands to the panel, and the hook through which the redraw
// tells them.
#include "inspect.h"

#include "display.h"
#include "fit_log.h"
#include "fit_loop.h"
#include "fit_views.h"
#include "host.h"
#include "house.h"
#include "hub.h"
#include "kept_display.h"
#include "keyboard.h"
#include "line_edit.h"
#include "map_view.h"
#include "panel.h"
#include "place.h"
#include "preferences.h"
#include "recent.h"
#include "runs.h"
#include "settings.h"
#include "statistics_view.h"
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
    // Before the session commands: Run fit writes into it.
    docked.fit_log = attach_fit_log();
    docked.statistics = attach_statistics(*the_hub);
    attach_steering(*the_hub);
    docked.histogram = attach_histogram(*the_hub);
    attach_workflow(*the_hub);
    const RunsDocks runs = attach_runs(*the_hub);
    docked.runs = runs.runs;
    docked.comparison = runs.comparison;
    // After the session's commands: its Save line list follows their Open in the File menu.
    attach_line_edit(*the_hub, host::graph_plot(panel, PANEL_GRAPH));
    inspect::join_fit_loop();
    attach_map_aids(*the_hub);
    attach_kept_display(panel);
    attach_preferences(panel);
    // After the workflow's File menu, so that it stays first in the menu bar.
    attach_publish(*the_hub, fit_views() ? fit_views()->params()->table() : nullptr);
    // Last: the window has all its rows when the layout of the last run is put back.
    place_views(*the_hub, docked);
    // After the docks are placed: the Tab order follows where everything ended up.
    attach_keyboard(*the_hub);
    drawn_hook = on_drawn;
}

int inspect_remembered_nqn(const char* path) {
    if (!path || !*path) return -1;
    return inspect::Settings().remembered_nqn(inspect::listing_key(QFile::decodeName(QByteArray(path))));
}
