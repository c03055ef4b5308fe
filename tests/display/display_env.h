// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the display tests over the run-time layer: the test panel and control helpers.
#pragma once

#include <gtest/gtest.h>

#include "display.h"
#include "panel.h"
#include "panel_values.h"
#include "store.h"

inline void seti(int id, int v) {
    ASSERT_EQ(SetCtrlVal(panelhandle, id, v), 0) << "control " << id;
}
inline void setd(int id, double v) {
    ASSERT_EQ(SetCtrlVal(panelhandle, id, v), 0) << "control " << id;
}
inline void sets(int id, const char* v) {
    ASSERT_EQ(SetCtrlVal(panelhandle, id, v), 0) << "control " << id;
}

// Runs the redraw as a commit of the plot mode does.
inline void redraw() {
    Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0);
}
