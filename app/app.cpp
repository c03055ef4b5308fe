// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the event loop, quitting and the callback table.
#include "app.h"

#include <cstdio>

#include "display.h"
#include "inspect.h"
#include "load_file.h"
#include "panel.h"
#include "present.h"
#include "store.h"

int running = 1;

int quit_selected(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    running = 0;
    return 0;
}

void app_register_callbacks() {
    static const CallbackEntry table[] = {
        {"load_file", load_file},     {"Change_X", Change_X},         {"change_axes", change_axes},
        {"Change_Font", Change_Font}, {"Output_Graph", Output_Graph}, {"quit_selected", quit_selected},
    };
    RegisterCallbacks(table);
    // The reader asks for a redraw at the end of every load; the views beside the panel hear of it.
    load_redraw = redraw_after_load;
}

int app_main(int argc, char* argv[]) {
    (void)argc;
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    app_register_callbacks();
    panelhandle = LoadPanel(0, "vorl.uir", PANEL);
    if (panelhandle < 0) {
        // Without its panel the program has nothing to show: say why and fail.
        std::fprintf(stderr, "fitlens: %s\n", GetRuntimeErrorText());
        return 1;
    }
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    do {
        GetUserEvent(1, nullptr, nullptr);
    } while (running);
    store_release();
    return 0;
}
