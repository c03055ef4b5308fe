// SPDX-License-Identifier: GPL-3.0-or-later
// The graph's pieces beside the redraw: the read-out under the mouse, click selection, navigation and
// the marks of lines left out. Each is an object of its own with its own event filter, so that one
// that fails or is left out leaves the others working.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include <vector>

#include "hub.h"
#include "point_index.h"

class QCustomPlot;

namespace inspect {

// Whether `pixel` (in the plot widget) lies in the plot's axis rectangle.
bool in_plot_area(const QCustomPlot& plot, QPointF pixel);

// What the last redraw drew, indexed for picking: rebuilt after a redraw when first asked for.
class GraphPicks : public QObject {
  public:
    GraphPicks(Hub& hub, QCustomPlot* plot);

    // Indices into drawn.items of the markers or bubbles under `pixel` (a box of a few pixels),
    // nearest first; none outside the plot area, or in a plot mode that draws nothing to pick.
    std::vector<int> hits_at(QPointF pixel) const;

    // Index into drawn.items of the marker or bubble nearest `pixel` whose centre the view shows;
    // -1 when it shows none.
    int nearest(QPointF pixel) const;

  private:
    const PointIndex& index() const;

    QCustomPlot* plot_;
    mutable PointIndex index_;
    mutable bool index_stale_ = true; // drawn.items changed since index_ was built
};

// The read-out for row `row` of `t` under the mouse, with `others` more lines at the same place: its
// numbers exactly as the lines table shows them (`decimals` from line_decimals(t)), in rich text.
QString hover_text(const FitTable& t, int row, const std::vector<int>& decimals, std::size_t others);

// The pieces, each following the hub; picks must outlive them (all are children of the hub).
void attach_readout(Hub& hub, QCustomPlot* plot, const GraphPicks& picks);
void attach_selection(Hub& hub, QCustomPlot* plot, const GraphPicks& picks);
void attach_navigation(Hub& hub, QCustomPlot* plot);
void attach_excluded_marks(Hub& hub, QCustomPlot* plot);

} // namespace inspect
