// SPDX-License-Identifier: GPL-3.0-or-later
// Test main of the presentation tests: the layer started offscreen with the test panel, then every test.
#include <gtest/gtest.h>

#include "present_env.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!start_present_panel(argv)) return 2;
    return RUN_ALL_TESTS();
}
