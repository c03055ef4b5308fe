// SPDX-License-Identifier: GPL-3.0-or-later
// The views inspect_attach sets up, each following the hub.
#pragma once

#include "hub.h"

namespace inspect {

// The window title (the listing's file name) and the status line's note of the path and load time.
void attach_window(Hub& hub);

} // namespace inspect
