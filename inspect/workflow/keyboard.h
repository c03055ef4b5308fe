// SPDX-License-Identifier: GPL-3.0-or-later
// The window by keyboard: a Tab order that follows the window, tables that let Tab go, and focus back
// where it was after a dialog.
#pragma once

#include <vector>

class QWidget;

namespace inspect {

class Hub;

// The widgets Tab visits in `top` (a panel window), in order: the control panel group by group (its
// layouts top to bottom, left to right, wherever the panel sits, in a scroll area or a dock too), then
// the views window: the graph, then each group of docks (its tab bar first, then its docks in their tab
// order), groups top to bottom and left to right; then the rest of the window (the status line's row).
// `panel_control` is one of the control panel's widgets and `views` the views window (or null), to tell
// the panel's place from the views'.
// Hidden widgets are listed in their places too (Tab passes over them); widgets of another window (a
// floating dock) are not.
std::vector<QWidget*> tab_order(QWidget* top, const QWidget* panel_control, const QWidget* views);

// Gives the window that Tab order, now and again each time Tab is pressed in it (docks move, views come
// and go); turns Tab navigation inside its tables off (arrows move in them, Tab leaves them); gives the
// tab bars of stacked docks keyboard focus; and after a modal dialog started from the window (a file
// dialog, a message, the image size) closes, puts the focus back on the widget that had it when the
// dialog opened. Call once, from inspect_attach, after every dock is placed.
void attach_keyboard(Hub& hub);

} // namespace inspect
