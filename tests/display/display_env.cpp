// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the run-time layer for the display tests.
#include "display_env.h"

#include <cstdio>
#include <cstdlib>

bool start_display_panel(int /*argc*/, char** argv, const char* resource) {
    // gtest_discover_tests does not pass the environment on.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return false;
    static const CallbackEntry table[] = {{"Change_X", Change_X}, {"change_axes", change_axes}};
    RegisterCallbacks(table);
    panelhandle = LoadPanel(0, resource, PANEL);
    if (panelhandle <= 0) {
        std::fprintf(stderr, "cannot load %s: %s\n", resource, GetRuntimeErrorText());
        return false;
    }
    DisplayPanel(panelhandle);
    return true;
}
