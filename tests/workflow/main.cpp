// SPDX-License-Identifier: GPL-3.0-or-later
// The session-command tests run in the real window, with the views and commands attached as at start.
#include <gtest/gtest.h>

#include "app.h"
#include "headless_panel.h"
#include "inspect.h"
#include "panel.h"
#include "workflow.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    inspect_attach(panelhandle);
    inspect_attach_workflow(panelhandle);
    return RUN_ALL_TESTS();
}
