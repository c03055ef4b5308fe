// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the event loop and quitting.
#pragma once

// 1 from the start until the quit command clears it; only quit_selected writes it.
extern int running;

// The quit command: on a commit it clears `running`. Always returns 0.
int quit_selected(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds the resource's callback names to the program's functions.
void app_register_callbacks();

// The whole program: starts the run-time, loads and shows the main panel, waits for commits until
// quit, releases the fit store. Returns 0 after a normal quit, -1 when the run-time cannot start,
// 1 when the panel resource cannot be loaded (with one line on stderr saying why).
int app_main(int argc, char* argv[]);
