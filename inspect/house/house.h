// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of itself: the listing's name in the title, its path and load time below.
#pragma once

namespace inspect {

class Hub;

// The window title (the listing's file name) and the status line's note of the path and load time,
// when it has nothing else to say.
void attach_window(Hub& hub);

// Makes the status line (status.h), which from then on composes PANEL_STATUS from the notes handed to it.
// Called before any view that has a note for it is attached.
void attach_status(Hub& hub);

} // namespace inspect
