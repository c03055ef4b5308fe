// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the drawn markers and bubbles under a point of the graph without a pass over all of them.
#pragma once

#include <span>
#include <vector>

#include "display.h"

namespace inspect {

// A uniform grid over the centres of what one redraw drew, built once per redraw. Each cell keeps the
// largest bubble radius among its items, so a lookup visits only the cells that can hold a hit.
class PointIndex {
  public:
    // Indexes `items` (kept by reference: they must outlive the index and stay unchanged). Items with
    // a non-finite centre or diameter are left out. O(n).
    void build(std::span<const DrawnItem> items);

    // Indices into the items of those under (x, y), in data units, with a pick box reaching hx across
    // and hy up from the point (a few pixels, converted by the caller): a marker whose centre lies
    // within the box's ellipse, a bubble whose centre or outline does (bubbles are hollow: the inside
    // of a large one is not on it). Nearest first, by the distance in pick boxes to the centre or the
    // outline, then smaller bubbles first, then lower rows. `out` is cleared first. A non-finite point
    // or a pick box without size finds nothing.
    void find(double x, double y, double hx, double hy, std::vector<int>& out) const;

    std::size_t size() const { return order_.size(); }

  private:
    std::span<const DrawnItem> items_;
    double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1; // grid origin and cell size
    int nx_ = 0, ny_ = 0;
    double rmax_ = 0;               // largest bubble radius of all
    std::vector<int> start_;        // per cell, where its items begin in order_ (nx*ny + 1 entries)
    std::vector<int> order_;        // item indices grouped by cell
    std::vector<double> cell_rmax_; // per cell, its largest bubble radius
};

} // namespace inspect
