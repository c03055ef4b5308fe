// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time layer's hook for our own views beside the panel (inspect/ and its tests only).
//
// The panel stays as its resource made it, but for the rows and buttons added below and beside its
// controls, a menu bar made on first use of menu(), and one change made on first use of view_area() or
// add_dock(): the graph control's placeholder becomes the central widget of a QMainWindow that takes
// its place in the panel's layout. Views are dock widgets of that window: they open where add_dock()
// puts them, and the user can drag them beside the graph, stack them, float them as windows or close
// them; the graph keeps the centre. Events on the graph (hover, click, wheel, drag, keys) are reached
// through the QCustomPlot that graph_plot() returns: install an event filter on it. The layer's own
// plots on it are its business; anything else added to it (a layer, a plottable that reports no range)
// is left alone by the redraw's deletion and by autoscale.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QCustomPlot;
class QDockWidget;
class QMainWindow;
class QMenu;
class QWidget;

namespace host {

// The top-level widget of a loaded panel; null for an unknown handle.
QWidget* panel_top(int panel);

// The widget behind a control; null when the panel or the control is unknown.
QWidget* control_widget(int panel, int control);

// The QCustomPlot behind a graph control; null when (panel, control) is not a graph.
QCustomPlot* graph_plot(int panel, int control);

// The window around graph control (panel, control) that holds the views, made on first call; null
// when (panel, control) is not a graph.
QMainWindow* view_area(int panel, int control);

// Where a dock goes in the views window: below the graph or to its right.
enum class DockArea { below_graph, beside_graph };

// Docks `view` under `title` in `area` of the window around graph control (panel, control), as a tab
// behind the docks already there; the dock is named "view_" + `name`, the name a saved layout knows it
// by. The dock takes ownership of `view`; it moves, floats and closes (its toggleViewAction() opens it
// again). Returns the dock, or null (and `view` is left unowned) when (panel, control) is not a graph.
QDockWidget* add_dock(int panel, int control, QWidget* view, const QString& name, const QString& title,
                      DockArea area);

// Inserts a row into the form layout that holds `control`, directly below the control's row: `label`
// and `field`, or `field` alone across both columns when `label` is empty. The layout takes ownership
// of `field`. False (and nothing changes) when the control is unknown or not in a form layout.
bool add_row_below(int panel, int control, const QString& label, QWidget* field);

// Puts `widget` right of control (panel, control) in the control's place (its form cell or its row),
// the control taking the room left. The panel takes ownership of `widget`. False (and nothing changes)
// when the control is unknown or in no layout.
bool add_beside(int panel, int control, QWidget* widget);

// Inserts a row of `widgets` (left to right) directly below control (panel, control): below its form
// row, across both columns, or, for a control in a row of buttons, as a row of its own below that row.
// The panel takes ownership of the widgets. False (and nothing changes) when the control is unknown or
// in no such layout.
bool add_row_below(int panel, int control, const QList<QWidget*>& widgets);

// The panel window's title.
void set_window_title(int panel, const QString& title);

// Makes the panel window at least `wanted` in size, as far as its screen has room.
void grow_window(int panel, QSize wanted);

// Lays the panel window out now, as it is when next shown, so that the views window's room is known
// (on a window not shown yet too).
void lay_out_now(int panel);

// The panel window's place and size (QWidget::saveGeometry), and putting them back; false when the
// panel is unknown or `geometry` is not such a record.
QByteArray window_geometry(int panel);
bool restore_window_geometry(int panel, const QByteArray& geometry);

// The menu titled `title` of the panel window's menu bar, made (with the bar) on first call; null for an
// unknown panel.
QMenu* menu(int panel, const QString& title);

// Runs `done` when the panel is about to close: when its close control commits (by the control or the
// window's frame), before the control's callback. False for an unknown panel.
bool on_close(int panel, std::function<void()> done);

// Asks `may_close` before the panel closes (by its close control or the window's frame), before the
// on_close functions; when it answers false the panel stays open and nothing of the close runs. False
// for an unknown panel.
bool ask_before_close(int panel, std::function<bool()> may_close);

// Declares the QCustomPlot layer `layer` of graph control (panel, control) as the views' own: the
// graph's BMP export (SaveCtrlDisplayToFile) leaves it out, and draws it again afterwards, so that
// the image shows what the redraw drew. False when (panel, control) is not a graph or has no such layer.
bool add_view_layer(int panel, int control, const QString& layer);

// Points of a view's own plot (the compare plot) that autoscale counts beside the layer's plots: the
// keys from span.left() to span.right() and the values from span.top() to span.bottom(), kept under
// `owner`; null removes them. The axes that autoscale take them at once. False when (panel, control)
// is not a graph.
bool setAutoscaleExtent(int panel, int control, const QString& owner, const QRectF* span);

// Commits control (panel, control) as a user's action on it does: runs its callback, then lets
// GetUserEvent return the commit. Set the control's value first (SetCtrlVal) to act as typing it
// would. False, and nothing runs, when the control is unknown.
bool commit_control(int panel, int control);

// Runs `done` after each commit of control (panel, control), after the control's callback: what the
// user did to the control (or commit_control), never a value the program set. False for an unknown
// control.
bool on_commit(int panel, int control, std::function<void()> done);

// The panel's controls beside graph control (panel, control) (the widgets after it in its row), moved
// on first call into a pane named "controlsPane": it scrolls when the window is smaller than they are,
// shows their columns one below the other when it is too narrow for them side by side, collapses to a
// strip at the window's edge and floats as a window of its own. Tab goes through the controls in the
// order it went before. Null when (panel, control) is not a graph or nothing is beside it.
QWidget* controls_pane(int panel, int control);

// The pane collapsed to its strip, or open again; false (and nothing changes) without a pane.
bool set_controls_collapsed(int panel, bool collapsed);
bool controls_collapsed(int panel);

// The pane in a window of its own, or back in its place beside the graph (closing its window puts it
// back too); false (and nothing changes) without a pane.
bool set_controls_floating(int panel, bool floating);
bool controls_floating(int panel);

// Runs `changed` when the pane is collapsed or opened, by its button or by set_controls_collapsed.
bool on_controls_collapsed(int panel, std::function<void(bool collapsed)> changed);

} // namespace host
