// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up shared by the GUI tests.
#include "headless_panel.h"

#include <cstdio>
#include <cstdlib>

bool start_headless_panel(char** argv, std::span<const CallbackEntry> callbacks, const char* resource) {
    // gtest_discover_tests does not pass the environment on.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) {
        std::fprintf(stderr, "cannot start the run-time on the offscreen platform\n");
        return false;
    }
    if (!callbacks.empty()) RegisterCallbacks(callbacks);
    panelhandle = LoadPanel(0, resource, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "cannot load %s: %s\n", resource, GetRuntimeErrorText());
        return false;
    }
    DisplayPanel(panelhandle);
    return true;
}
