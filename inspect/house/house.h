// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of itself: the listing's name in the title, its path and load time below.
#pragma once

namespace inspect {

class Hub;

// The window title (the listing's file name) and the status line's note of the path and load time.
void attach_window(Hub& hub);

// Writes the loaded listing's path and load time into PANEL_STATUS when it says nothing else: after
// every load and redraw, and as display's status_hook after every other write of the line.
void note_listing(int panel);

} // namespace inspect
