// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum-number map, a step of the redraw, and the statistics the redraw writes.
#pragma once

#include "rules.h"
#include "store.h"

// Counts and sums of squares of what one redraw drew.
struct RedrawStats {
    int hidden = 0;
    int mw_shown = 0;
    int ir_shown = 0;
    double mw_sumsq = 0.0;
    double ir_sumsq = 0.0;
    // Beside them: the same sums kept safe from overflow, and the lines counted in `hidden` because
    // their bubble's size is not finite or its circle lies beyond what the graph can show.
    LargeSquares mw_large, ir_large;
    int unshowable = 0;
};

// Reads the map's settings (scale, factor, threshold, the six filters), resets the drawn counts and
// sums, and when `table` is not null draws one bubble per line that passes, into PANEL_GRAPH,
// accumulating `stats`. A line whose bubble cannot be drawn is held back and counted in `unshowable`
// too. The caller guarantees that positions a and b and a + dqn, b + dqn are runs of `table`.
void draw_map(const FitTable* table, int a, int b, int dqn_now, int normalise, RedrawStats& stats);
