// SPDX-License-Identifier: GPL-3.0-or-later
// Every dock of the window is placed here, in the order of the tabs below the graph.
#include "place.h"

#include "host.h"
#include "hub.h"
#include "panel.h"
#include "settings.h"

#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>

namespace inspect {
namespace {

// The docks' layout as saveState writes it; a layout of another version is not put back.
constexpr int layout_version = 1;

struct Slot {
    QWidget* DockedViews::*view;
    const char* name; // what a saved layout knows the dock by
    const char* title;
};

// The tabs below the graph, left to right. Finding the bad lines comes first: that tab is in front.
constexpr std::array<Slot, 4> tabs{{
    {&DockedViews::lines, "linesView", "Lines"},
    {&DockedViews::parameters, "parametersView", "Parameters"},
    {&DockedViews::correlations, "correlationView", "Correlations"},
    {&DockedViews::convergence, "convergenceView", "Convergence"},
}};

void keep_layout(int panel, const QMainWindow& area) {
    Settings settings;
    settings.set_window_geometry(host::window_geometry(panel));
    settings.set_dock_layout(area.saveState(layout_version));
}

} // namespace

void place_views(Hub& hub, const DockedViews& views) {
    const int panel = hub.panel();
    QMainWindow* area = host::viewArea(panel, PANEL_GRAPH);
    if (!area) return;
    QMenu* menu = host::menu(panel, QObject::tr("&View"));
    std::vector<QDockWidget*> docks;
    for (const Slot& slot : tabs) {
        QWidget* view = views.*slot.view;
        if (!view) continue;
        QDockWidget* dock = host::add_dock(panel, PANEL_GRAPH, view, slot.name, QObject::tr(slot.title),
                                           host::DockArea::below_graph);
        if (!dock) {
            delete view;
            continue;
        }
        docks.push_back(dock);
        if (menu) menu->addAction(dock->toggleViewAction());
    }
    if (docks.empty()) return;
    docks.front()->raise();
    // The views take the bottom two fifths of the room left of the controls; the graph the rest. The
    // window's layout is settled now, so that the room is known before it is first shown.
    if (QWidget* window = area->window(); window && window->layout()) window->layout()->activate();
    area->resizeDocks({docks.front()}, {std::max(240, area->height() * 2 / 5)}, Qt::Vertical);

    const Settings settings;
    host::restore_window_geometry(panel, settings.window_geometry());
    area->restoreState(settings.dock_layout(), layout_version);
    host::on_close(panel, [panel, at = QPointer<QMainWindow>(area)] {
        if (at) keep_layout(panel, *at);
    });
}

} // namespace inspect
