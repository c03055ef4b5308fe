// SPDX-License-Identifier: GPL-3.0-or-later
// The panel settings the redraw benchmark measures under, shared with the map snapshot that draws them.
#pragma once

#include "panel.h"

// Every kind of change shown, axes autoscaled, every line with an uncertainty drawn.
inline void show_every_change() {
    const int h = panelhandle;
    SetCtrlVal(h, PANEL_AUTOSCALE, 1);
    SetCtrlVal(h, PANEL_SIDE, 0);
    SetCtrlVal(h, PANEL_THRESHOLD, 1e9);
    for (int id : {PANEL_DA_NEG, PANEL_DA_ZERO, PANEL_DA_POS, PANEL_DB_NEG, PANEL_DB_ZERO, PANEL_DB_POS})
        SetCtrlVal(h, id, 1);
}

// The synthetic table's settings (two quantum numbers per state, map over both) in plot mode `mode`.
inline void set_display(int mode, int rows) {
    const int h = panelhandle;
    SetCtrlVal(h, PANEL_NLINES, rows);
    SetCtrlVal(h, PANEL_NQN, 2);
    SetCtrlVal(h, PANEL_PLOTMODE, mode);
    SetCtrlVal(h, PANEL_ITERATION, 1);
    SetCtrlVal(h, PANEL_QN_A, 0);
    SetCtrlVal(h, PANEL_QN_B, 1);
    SetCtrlVal(h, PANEL_NORMALIZE, 0);
    SetCtrlVal(h, PANEL_SCALE, 0.5);
    SetCtrlVal(h, PANEL_FACTOR, 1.0);
    show_every_change();
}
