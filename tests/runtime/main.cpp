// SPDX-License-Identifier: GPL-3.0-or-later
// Test main: headless Qt platform, the run-time started once, then every test.
#include "seam.h"
#include "userint.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (InitCVIRTEEx(nullptr, argv, nullptr) != 1) return 2;
    seam::captureMessages(true);
    return RUN_ALL_TESTS();
}
