// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the main panel's controls in GUI tests: typed values, and the widget behind a control id.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "panel.h"
#include "seam.h"

// The control's value; a read the run-time refuses fails the test and gives 0 (text: "").
inline int geti(int id) {
    int v = 0;
    EXPECT_EQ(GetCtrlVal(panelhandle, id, &v), 0) << "control " << id;
    return v;
}
inline double getd(int id) {
    double v = 0;
    EXPECT_EQ(GetCtrlVal(panelhandle, id, &v), 0) << "control " << id;
    return v;
}
// Room for a full path and the words around it.
inline std::string gets(int id) {
    char buf[4096] = "";
    EXPECT_EQ(GetCtrlVal(panelhandle, id, buf, static_cast<int>(sizeof buf)), 0) << "control " << id;
    return buf;
}

// The widget of control `id` as a W, or null (failing the test) when it is none.
template <class W> W* widget(int id) {
    auto* w = qobject_cast<W*>(seam::control_widget(panelhandle, id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}
