// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time layer's hook for our own views beside the panel (inspect/ and its tests only).
//
// The panel stays as its resource made it, with one change made on first use of viewArea() or
// addView(): the graph control's placeholder becomes the central widget of a QMainWindow that takes
// its place in the panel's layout. Views are dock widgets of that window: they open below the graph,
// tabbed together, and the user can drag them beside the graph, stack them, or float them as windows;
// the graph keeps the centre. Events on the graph (hover, click, wheel, drag, keys) are reached
// through the QCustomPlot that graphPlot() returns: install an event filter on it. The layer's own
// plots on it are its business; anything else added to it (a layer, a plottable that reports no range)
// is left alone by the redraw's deletion and by autoscale.
#pragma once

#include <QString>

class QCustomPlot;
class QDockWidget;
class QMainWindow;
class QWidget;

namespace host {

// The top-level widget of a loaded panel; null for an unknown handle.
QWidget* panelTop(int panel);

// The widget behind a control; null when the panel or the control is unknown.
QWidget* controlWidget(int panel, int control);

// The QCustomPlot behind a graph control; null when (panel, control) is not a graph.
QCustomPlot* graphPlot(int panel, int control);

// The window around graph control (panel, control) that holds the views, made on first call; null
// when (panel, control) is not a graph.
QMainWindow* viewArea(int panel, int control);

// Docks `view` under `title` beside graph control (panel, control): below the graph, as a tab beside
// the views already there. The dock takes ownership of `view`. Returns the dock, or null (and `view`
// is left unowned) when (panel, control) is not a graph. Docks move and float but do not close.
QDockWidget* addView(int panel, int control, QWidget* view, const QString& title);

// Inserts a row into the form layout that holds `control`, directly below the control's row: `label`
// and `field`, or `field` alone across both columns when `label` is empty. The layout takes ownership
// of `field`. False (and nothing changes) when the control is unknown or not in a form layout.
bool addRowBelow(int panel, int control, const QString& label, QWidget* field);

// Declares the QCustomPlot layer `layer` of graph control (panel, control) as the views' own: the
// graph's BMP export (SaveCtrlDisplayToFile) leaves it out, and draws it again afterwards, so that
// the image shows what the redraw drew. False when (panel, control) is not a graph or has no such layer.
bool addViewLayer(int panel, int control, const QString& layer);

// Commits control (panel, control) as a user's action on it does: runs its callback, then lets
// GetUserEvent return the commit. Set the control's value first (SetCtrlVal) to act as typing it
// would. False, and nothing runs, when the control is unknown.
bool commitControl(int panel, int control);

} // namespace host
