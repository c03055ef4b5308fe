// SPDX-License-Identifier: GPL-3.0-or-later
// The settings a user makes on the main panel, taken as the program starts and put back before each
// GUI test, so that no test depends on what the one before it left on the panel.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "panel.h"

class PanelSettings {
  public:
    // Reads the settings off the panel as it is now.
    static PanelSettings take() {
        PanelSettings s;
        for (int id : int_ids) {
            int v = 0;
            GetCtrlVal(panelhandle, id, &v);
            s.ints_.push_back(v);
        }
        for (int id : double_ids) {
            double v = 0;
            GetCtrlVal(panelhandle, id, &v);
            s.doubles_.push_back(v);
        }
        return s;
    }
    // Puts them back; the count of quantum numbers first, as the positions' range follows it.
    void restore() const {
        for (std::size_t i = 0; i < std::size(int_ids); ++i)
            EXPECT_EQ(SetCtrlVal(panelhandle, int_ids[i], ints_[i]), 0) << "control " << int_ids[i];
        for (std::size_t i = 0; i < std::size(double_ids); ++i)
            EXPECT_EQ(SetCtrlVal(panelhandle, double_ids[i], doubles_[i]), 0) << "control " << double_ids[i];
    }

  private:
    static constexpr int int_ids[] = {PANEL_NQN,       PANEL_ITERATION, PANEL_QN_A,    PANEL_QN_B,
                                      PANEL_PLOTMODE,  PANEL_AUTOSCALE, PANEL_DB_POS,  PANEL_DB_ZERO,
                                      PANEL_DB_NEG,    PANEL_DA_POS,    PANEL_DA_ZERO, PANEL_DA_NEG,
                                      PANEL_NORMALIZE, PANEL_SIDE};
    static constexpr int double_ids[] = {PANEL_THRESHOLD, PANEL_FACTOR, PANEL_SCALE, PANEL_YMIN,
                                         PANEL_YMAX,      PANEL_XMIN,   PANEL_XMAX};
    std::vector<int> ints_;
    std::vector<double> doubles_;
};

// Puts the settings the panel had when it was appended back before each test of the program.
class PanelSettingsBeforeEachTest : public ::testing::EmptyTestEventListener {
  public:
    PanelSettingsBeforeEachTest() : start_(PanelSettings::take()) {}
    void OnTestStart(const ::testing::TestInfo&) override { start_.restore(); }

  private:
    PanelSettings start_;
};
