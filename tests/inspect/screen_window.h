// SPDX-License-Identifier: GPL-3.0-or-later
// What the screenshot tools share: the viewer's window on a real display, and its picture as a PNG.
#pragma once

class QWidget;

// Starts the run-time, loads `resource` as the main panel with the views attached and shows it at the
// screen's top left, active and exposed. Returns its top-level widget, or null (with a line on stderr)
// when that cannot be done. Run under a display (xvfb-run).
QWidget* show_viewer(char** argv, const char* resource);

// Writes the screen around `top` (its frame) as a PNG at `path`; false, with a line on stderr, when it
// cannot.
bool save_window_shot(QWidget* top, const char* path);
