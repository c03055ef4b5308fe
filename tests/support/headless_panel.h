// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up shared by the GUI tests: the layer on Qt's offscreen platform and one panel shown.
#pragma once

#include <span>

#include "panel.h"

// Starts the run-time headless, binds `callbacks` (an empty table keeps the one registered already)
// and loads and shows `resource` as the main panel in panelhandle. False, with a line on stderr naming
// the resource and the fault, when that cannot be done.
bool start_headless_panel(char** argv, std::span<const CallbackEntry> callbacks, const char* resource);
