// SPDX-License-Identifier: GPL-3.0-or-later
// Picking what the redraw drew under a pixel, and the graph's pieces attached together.
#include "graph.h"
#include "views.h"

#include "display.h"
#include "host.h"
#include "panel.h"

#include <qcustomplot.h>

#include <cmath>

namespace inspect {
namespace {

constexpr int pick_pixels = 6; // half the side of the box a click or hover picks from

} // namespace

bool in_plot_area(const QCustomPlot& plot, QPointF pixel) {
    return plot.axisRect()->rect().contains(pixel.toPoint());
}

GraphPicks::GraphPicks(Hub& hub, QCustomPlot* plot) : QObject(&hub), plot_(plot) {
    setObjectName("graphPicks");
    // A load or redraw does not wait for the index: the first hover or click after it builds it.
    connect(&hub, &Hub::refreshed, this, [this] { index_stale_ = true; });
}

const PointIndex& GraphPicks::index() const {
    if (index_stale_) {
        const bool pickable = is_marker_mode(drawn.mode) || drawn.mode == mode_map;
        index_.build(pickable ? std::span<const DrawnItem>(drawn.items) : std::span<const DrawnItem>());
        index_stale_ = false;
    }
    return index_;
}

std::vector<int> GraphPicks::hits_at(QPointF p) const {
    std::vector<int> hits;
    if (index().size() == 0 || !in_plot_area(*plot_, p)) return hits;
    const double x = plot_->xAxis->pixelToCoord(p.x()), y = plot_->yAxis->pixelToCoord(p.y());
    const double hx = std::fabs(plot_->xAxis->pixelToCoord(p.x() + pick_pixels) - x);
    const double hy = std::fabs(plot_->yAxis->pixelToCoord(p.y() + pick_pixels) - y);
    index().find(x, y, hx, hy, hits);
    return hits;
}

int GraphPicks::nearest(QPointF p) const {
    if (index().size() == 0 || !in_plot_area(*plot_, p)) return -1;
    const QRect area = plot_->axisRect()->rect();
    const double x = plot_->xAxis->pixelToCoord(p.x()), y = plot_->yAxis->pixelToCoord(p.y());
    const QCPRange keys = plot_->xAxis->range(), values = plot_->yAxis->range();
    const double reach = std::hypot(area.width(), area.height());
    std::vector<int> hits;
    // A box growing from the pick box's size: the first that finds one in view finds the nearest.
    for (double r = pick_pixels;; r = std::min(2 * r, reach)) {
        const double hx = std::fabs(plot_->xAxis->pixelToCoord(p.x() + r) - x);
        const double hy = std::fabs(plot_->yAxis->pixelToCoord(p.y() + r) - y);
        index().find(x, y, hx, hy, hits);
        for (int k : hits) {
            const DrawnItem& item = drawn.items[static_cast<std::size_t>(k)];
            if (keys.contains(item.x) && values.contains(item.y)) return k;
        }
        if (r >= reach) return -1;
    }
}

void attach_graph(Hub& hub) {
    QCustomPlot* plot = host::graph_plot(hub.panel(), PANEL_GRAPH);
    if (!plot) return;
    plot->setFocusPolicy(Qt::StrongFocus);
    auto* picks = new GraphPicks(hub, plot);
    // The marks before the ring: the ring draws over them.
    attach_excluded_marks(hub, plot);
    attach_selection(hub, plot, *picks);
    attach_readout(hub, plot, *picks);
    attach_navigation(hub, plot);
}

} // namespace inspect
