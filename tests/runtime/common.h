// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the run-time tests: the test panel, its control ids and a recording callback.
#pragma once

#include "seam.h"
#include "userint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ids {
constexpr int Load = 2, Quit = 3, NIter = 5, Iteration = 7, PlotMode = 15, Threshold = 16, Factor = 17,
              AutoScale = 23, QnA = 25, Graph = 31, Status = 40, Note = 41;
}

struct CallbackCall {
    int panel, control, event;
    void* data;
    int e1, e2;
};

// Every call of the callback "record" since the fixture began.
std::vector<CallbackCall>& recorded();

// Registers "record" and loads the test panel (found beside the test executable), shown.
class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    QWidget* widget(int control) const { return seam::control_widget(panel, control); }
    int panel = 0;
};

// Writes text to a file in the test's temporary folder and returns its path.
std::string writeTemp(const std::string& name, const std::string& text);
// A temporary folder for this test, removed at exit.
std::string tempDir();
