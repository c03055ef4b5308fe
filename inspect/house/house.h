// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of itself: the listing's name in the title, its path and load time below.
#pragma once

namespace inspect {

class Hub;

// The window title (the listing's file name) and the status line's note of the path and load time,
// when it has nothing else to say.
void attach_window(Hub& hub);

// The status line (status.h), which composes PANEL_STATUS from every note for it from then on. First:
// the other views hand their notes to it.
void attach_status(Hub& hub);

} // namespace inspect
