// SPDX-License-Identifier: GPL-3.0-or-later
// What Fit bubbles and the map's legend compute from the bubbles the map drew: the step of the grid of
// quantum numbers they sit on, the scale that makes the largest of them one step wide, a round size.
#pragma once

#include <span>

#include "display.h"

namespace inspect::map_fit {

// The step of the grid the bubbles' centres lie on: the smallest gap between two distinct centres
// along either axis; 1 when neither axis holds two values (a grid of quantum numbers steps by whole
// numbers).
double grid_step(std::span<const DrawnItem> bubbles);

// The largest size before the scale (DrawnItem::size) among the bubbles; 0 when there is none.
double largest_size(std::span<const DrawnItem> bubbles);

// The bubble scale that makes a bubble of size `largest` span `step`, rounded down to three significant
// figures and held to `maximum`, the largest value the scale control takes. 0 when `largest` or `step`
// is not positive and finite.
double fitted_scale(double step, double largest, double maximum);

// The roundest size not above `largest`: 1, 2 or 5 times a power of ten; 0 when `largest` is not
// positive and finite.
double round_size_below(double largest);

} // namespace inspect::map_fit
