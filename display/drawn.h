// SPDX-License-Identifier: GPL-3.0-or-later
// How the redraw and the map publish what they drew into `drawn`.
#pragma once

#include <vector>

#include "store.h"

// Starts a redraw's record: mode, iteration index (-1 without a table) and positions; clears the items.
void drawn_begin(int mode, int iteration, int qn_a, int qn_b);

// Records the scatter plot of all rows of `table`, x from `x` (VAL_INTEGER or VAL_DOUBLE values).
void drawn_points(const FitTable& table, const void* x, int x_type, int colour);
// Records a scatter plot of some rows: row rows[k] at (x[k], y[k]).
void drawn_rows(const std::vector<int>& rows, const double* x, const double* y, int colour);

// Records one bubble of the map, of size `size` before the scale and diameter d, or one row it held
// back (by its threshold, or as a bubble the graph cannot show).
void drawn_bubble(int row, double x, double y, double d, double size, int colour);
void drawn_held(int row);

// Ends the record and calls drawn_hook.
void drawn_end();
