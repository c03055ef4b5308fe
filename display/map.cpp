// SPDX-License-Identifier: GPL-3.0-or-later
// The quantum-number map: one hollow circle per line on the plane of two upper quantum numbers.
#include "map.h"

#include <cmath>

#include "display.h"
#include "drawn.h"
#include "panel.h"
#include "rules.h"

int da_neg = 0, da_zero = 0, da_pos = 0, db_neg = 0, db_zero = 0, db_pos = 0;

// Each row ends in one of three ways: skipped without a trace, held back and counted in
// stats.hidden, or drawn and added to its class's count and sums.
void draw_map(const FitTable* table, int a, int b, int dqn_now, int normalise, RedrawStats& stats) {
    const int h = panelhandle;
    double factor = 0.0;
    GetCtrlVal(h, PANEL_SCALE, &scale);
    GetCtrlVal(h, PANEL_FACTOR, &factor);
    GetCtrlVal(h, PANEL_THRESHOLD, &threshold);
    GetCtrlVal(h, PANEL_DA_NEG, &da_neg);
    GetCtrlVal(h, PANEL_DA_ZERO, &da_zero);
    GetCtrlVal(h, PANEL_DA_POS, &da_pos);
    GetCtrlVal(h, PANEL_DB_NEG, &db_neg);
    GetCtrlVal(h, PANEL_DB_ZERO, &db_zero);
    GetCtrlVal(h, PANEL_DB_POS, &db_pos);

    // stats.hidden is not reset here; it starts at zero because Change_X passes a fresh
    // RedrawStats.
    stats.mw_shown = 0;
    stats.ir_shown = 0;
    stats.mw_sumsq = 0.0;
    stats.ir_sumsq = 0.0;
    stats.mw_large = stats.ir_large = LargeSquares{};
    stats.unshowable = 0;
    // Returning only now leaves the settings refreshed and the totals at zero when there is
    // nothing to draw.
    if (table == nullptr) return;

    MapSettings s;
    s.filters = {da_neg, da_zero, da_pos, db_neg, db_zero, db_pos};
    s.normalise = normalise;
    s.factor = factor;
    s.threshold = threshold;
    s.side = side;

    // Lower-state runs follow the dqn_now upper ones: with dqn_now 3 and a 1, the upper run is 1
    // and the lower run 4.
    const int* a_up = table->qn_run(a);
    const int* a_low = table->qn_run(a + dqn_now);
    const int* b_up = table->qn_run(b);
    const int* b_low = table->qn_run(b + dqn_now);
    const double* res = table->res.data();
    const double* unc = table->unc.data();
    for (int i = 0; i < table->rows; ++i) {
        const int delta_a = change_of(a_up[i], a_low[i]);
        const int delta_b = change_of(b_up[i], b_low[i]);
        const LineVerdict v = judge_line(delta_a, delta_b, res[i], unc[i], s);
        if (v.fate == LineFate::skipped) continue;
        // A size that is not finite has no circle, on whichever side of the threshold.
        const bool finite = std::isfinite(v.size);
        // Must come before the sums, since a single NaN size would turn the whole sum of squares
        // into NaN.
        if (v.fate == LineFate::hidden || !finite) {
            ++stats.hidden;
            if (!finite) ++stats.unshowable;
            drawn_held(i);
            continue;
        }
        const BubbleRect r = bubble_rect(a_up[i], b_up[i], v.size * scale);
        if (!rect_showable(r, RT_GRAPH_LIMIT)) {
            ++stats.hidden;
            ++stats.unshowable;
            drawn_held(i);
            continue;
        }
        // The sums take the size before the scale: size 2 at scale 0.5 draws diameter 1 but adds
        // 4, so rescaling leaves the RMS alone.
        const bool infrared = v.cls == LineClass::infrared;
        (infrared ? stats.ir_sumsq : stats.mw_sumsq) += v.size * v.size;
        (infrared ? stats.ir_large : stats.mw_large).add(v.size);
        const ColourParts c = change_colour(delta_a, delta_b);
        const int colour = MakeColor(c.red, c.green, c.blue);
        // Keeping only the last result is enough, because the next redraw deletes all plots
        // together when it is non-zero.
        plothandle = PlotOval(h, PANEL_GRAPH, r.x1, r.y1, r.x2, r.y2, colour, VAL_TRANSPARENT);
        if (plothandle > 0) drawn_bubble(i, a_up[i], b_up[i], v.size * scale, v.size, colour);
        ++(infrared ? stats.ir_shown : stats.mw_shown);
    }
}
