// SPDX-License-Identifier: GPL-3.0-or-later
// Our own views over the store beside the panel: the entry point the application calls (no Qt here).
#pragma once

// Attaches the views to loaded panel `panel` (whose graph is PANEL_GRAPH): the lines table, the
// hover read-out, selection, zoom and pan on the graph, the marks of lines left out of the fit and of
// infrared lines, the units of the axes, the records the fit skipped, the parameters, convergence and
// correlation views with compare mode, the window title, the View menu; and the session commands:
// reload, watch, drop, image and data export, the quantum-number count check. Puts back the window's
// size and the views' layout of the last run, and keeps them when the panel's close control commits.
// Points drawn_hook at the views, so call it once, after LoadPanel and before the first load. A second
// call, or a panel that is not loaded, does nothing.
void inspect_attach(int panel);

// The count of quantum numbers per state the listing at `path` was last read with in the window (kept
// between runs), or -1 when none is kept.
int inspect_remembered_nqn(const char* path);
