// SPDX-License-Identifier: GPL-3.0-or-later
// Every dock of the window is placed here, in the order of the tabs below the graph.
#include "place.h"

#include "host.h"
#include "hub.h"
#include "panel.h"
#include "settings.h"
#include "views.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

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
constexpr std::array<Slot, 8> tabs{{
    {&DockedViews::lines, "linesView", "Lines"},
    {&DockedViews::parameters, "parametersView", "Parameters"},
    {&DockedViews::correlations, "correlationView", "Correlations"},
    {&DockedViews::statistics, "statisticsView", "Statistics"},
    {&DockedViews::histogram, "histogramView", "Histogram"},
    {&DockedViews::runs, "runsView", "Runs"},
    {&DockedViews::comparison, "comparisonView", "Comparison"},
    {&DockedViews::fit_log, "fitLogView", "Fit log"},
}};
// The convergence plot is small and worth seeing beside the parameters of the same iteration: to the
// right of the tabs where the lines table keeps room for its figures up to residual ÷ uncertainty, else
// the last of the tabs.
// The most a docked view may ask of the area's least size: the lines table's and a short table's.
constexpr int max_view_width = 400, max_view_height = 110;
constexpr Slot beside_tabs{&DockedViews::convergence, "convergenceView", "Convergence"};

// When the window gets shorter, QMainWindow takes the height from the graph alone: on a window made to fit
// a small screen that leaves the graph a strip. The views below it give up height too, down to their
// two fifths of the window's.
class ShareHeight : public QObject {
  public:
    ShareHeight(QMainWindow* area, QWidget* graph) : QObject(area), area_(area) {
        graph->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* r = static_cast<QResizeEvent*>(event);
            if (r->oldSize().isValid() && r->size().height() < r->oldSize().height())
                // After this layout pass, not inside it.
                QMetaObject::invokeMethod(
                    this, [this] { share(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void share() {
        QDockWidget* below = nullptr;
        for (QDockWidget* d : area_->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (d->isVisible() && !d->isFloating() && area_->dockWidgetArea(d) == Qt::BottomDockWidgetArea &&
                (!below || d->height() > below->height()))
                below = d;
        const int h = area_->height();
        if (below && below->height() > h * 2 / 5) area_->resizeDocks({below}, {h * 2 / 5}, Qt::Vertical);
    }

    QMainWindow* area_;
};

void keep_layout(int panel, const QMainWindow& area) {
    Settings settings;
    settings.set_window_geometry(host::window_geometry(panel));
    settings.set_dock_layout(area.saveState(layout_version));
}

} // namespace

void place_views(Hub& hub, const DockedViews& views) {
    const int panel = hub.panel();
    QMainWindow* area = host::view_area(panel, PANEL_GRAPH);
    if (!area) return;
    // The controls scroll, collapse and float, and the graph gives up height to the views, so that the
    // window fits a small or scaled screen (1366 x 768 at 125 %, 1920 x 1080 at 200 %).
    if (QWidget* graph = host::control_widget(panel, PANEL_GRAPH))
        graph->setMinimumSize(std::min(graph->minimumWidth(), 320), std::min(graph->minimumHeight(), 180));
    if (host::controls_pane(panel, PANEL_GRAPH)) {
        host::set_controls_collapsed(panel, Settings().controls_collapsed());
        host::on_controls_collapsed(panel, [](bool on) { Settings().set_controls_collapsed(on); });
    }
    QMenu* menu = host::menu(panel, QObject::tr("&View"));
    const auto dock = [&](const Slot& slot) -> QDockWidget* {
        QWidget* view = views.*slot.view;
        if (!view) return nullptr;
        // Tabs share one area: the widest or tallest view would set the least size of all, and keep
        // the window from fitting a small screen. A view below its wish is squeezed instead.
        const QSize wish = view->minimumSizeHint();
        if (wish.width() > max_view_width || wish.height() > max_view_height)
            view->setMinimumSize(std::min(wish.width(), max_view_width),
                                 std::min(wish.height(), max_view_height));
        QDockWidget* d = host::add_dock(panel, PANEL_GRAPH, view, slot.name, QObject::tr(slot.title),
                                        host::DockArea::below_graph);
        if (!d) delete view;
        return d;
    };
    std::vector<QDockWidget*> docks;
    for (const Slot& slot : tabs)
        if (QDockWidget* d = dock(slot)) docks.push_back(d);
    QDockWidget* convergence = dock(beside_tabs);
    if (docks.empty()) return;
    QDockWidget* front = docks.front();

    host::lay_out_now(panel);
    const int w = area->width(), h = area->height();
    if (convergence) {
        const int conv = std::clamp(w * 3 / 10, 260, 420);
        // A dock split from a tabbed one would only become another tab: out of the tabs first.
        area->removeDockWidget(convergence);
        if (w - conv < lines_figures_width(views.lines)) {
            area->tabifyDockWidget(docks.back(), convergence);
            convergence->show();
        } else {
            area->addDockWidget(Qt::BottomDockWidgetArea, convergence, Qt::Horizontal);
            convergence->show();
            host::lay_out_now(panel);
            area->resizeDocks({front, convergence}, {w - conv, conv}, Qt::Horizontal);
        }
        docks.push_back(convergence);
    }
    front->raise();
    // The views take the bottom two fifths of the height, the graph the rest; on a short (small or
    // scaled) screen too, where a floor of their own would leave the graph a strip.
    area->resizeDocks({front}, {h * 2 / 5}, Qt::Vertical);
    if (QWidget* graph = host::control_widget(panel, PANEL_GRAPH)) new ShareHeight(area, graph);
    if (menu)
        for (QDockWidget* d : docks) menu->addAction(d->toggleViewAction());

    const Settings settings;
    host::restore_window_geometry(panel, settings.window_geometry());
    area->restoreState(settings.dock_layout(), layout_version);
    host::on_close(panel, [panel, at = QPointer<QMainWindow>(area)] {
        if (at) keep_layout(panel, *at);
    });
}

} // namespace inspect
