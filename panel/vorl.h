// SPDX-License-Identifier: GPL-3.0-or-later
// Identifiers of the main panel and its controls, as "vorl.uir" carries them.
#pragma once

constexpr int PANEL = 1; // resource id of the main panel

// Commands (the logic never addresses these; the resource binds them).
constexpr int PANEL_LOAD = 2;
constexpr int PANEL_QUIT = 3;
constexpr int PANEL_FONT = 29;
constexpr int PANEL_EXPORT = 30;

constexpr int PANEL_NLINES = 4;     // int, lines per table from the header
constexpr int PANEL_NITER = 5;      // int, iteration blocks read
constexpr int PANEL_NPARAMS = 6;    // int, parameters from the header
constexpr int PANEL_ITERATION = 7;  // int, selected iteration, 1-based
constexpr int PANEL_IR_RMS = 8;     // double
constexpr int PANEL_MW_RMS = 9;     // double
constexpr int PANEL_IR_SHOWN = 10;  // int
constexpr int PANEL_MW_SHOWN = 11;  // int
constexpr int PANEL_NOT_SHOWN = 12; // int
constexpr int PANEL_NLONG = 13;     // int
constexpr int PANEL_NSHORT = 14;    // int
constexpr int PANEL_PLOTMODE = 15;  // int
constexpr int PANEL_THRESHOLD = 16; // double
constexpr int PANEL_FACTOR = 17;    // double
constexpr int PANEL_SCALE = 18;     // double
constexpr int PANEL_YMIN = 19;      // double
constexpr int PANEL_YMAX = 20;      // double
constexpr int PANEL_XMIN = 21;      // double
constexpr int PANEL_XMAX = 22;      // double
constexpr int PANEL_AUTOSCALE = 23; // int
constexpr int PANEL_QN_B = 24;      // int
constexpr int PANEL_QN_A = 25;      // int
constexpr int PANEL_NQN = 26;       // int
constexpr int PANEL_RMS_ERROR = 27; // double
constexpr int PANEL_ITER_RMS = 28;  // double
constexpr int PANEL_GRAPH = 31;     // graph
constexpr int PANEL_DB_POS = 32;    // int flags of the map's change filters
constexpr int PANEL_DB_ZERO = 33;
constexpr int PANEL_DB_NEG = 34;
constexpr int PANEL_DA_POS = 35;
constexpr int PANEL_DA_ZERO = 36;
constexpr int PANEL_DA_NEG = 37;
constexpr int PANEL_NORMALIZE = 38; // int
constexpr int PANEL_SIDE = 39;      // int, parity picks the side of the threshold
constexpr int PANEL_STATUS = 40;    // text, why the last redraw could not draw everything
constexpr int PANEL_NROWS = 41;     // int, rows the selected iteration's table held
