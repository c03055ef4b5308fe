// SPDX-License-Identifier: GPL-3.0-or-later
// The presentation tests' shared set-up over the run-time layer.
#include "present_env.h"

#include "headless_panel.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "seam.h"

namespace {

// The last arm takes whatever is not Label or Names, so a group added to the enum needs its own
// branch here and in the two mappings below.
int size_attribute(Group g) {
    return g == Group::Label ? ATTR_LABEL_POINT_SIZE
                             : (g == Group::Names ? ATTR_XYNAME_POINT_SIZE : ATTR_XYLABEL_POINT_SIZE);
}
int bold_attribute(Group g) {
    return g == Group::Label ? ATTR_LABEL_BOLD : (g == Group::Names ? ATTR_XYNAME_BOLD : ATTR_XYLABEL_BOLD);
}
int color_attribute(Group g) {
    return g == Group::Label ? ATTR_LABEL_COLOR
                             : (g == Group::Names ? ATTR_XYNAME_COLOR : ATTR_XYLABEL_COLOR);
}

} // namespace

RememberedFont initial_font;

// Uses EXPECT because gtest's ASSERT cannot return from a function that yields a value; after a
// failed read the remaining attributes are still read.
TextGroup read_group(Group group) {
    TextGroup t;
    char name[RT_TYPEFACE_MAX] = "";
    // The enumerator's value is itself the typeface attribute, so a cast is enough here, while the
    // other three attributes need a mapping.
    EXPECT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, static_cast<int>(group), name), 0);
    t.typeface = name;
    EXPECT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, size_attribute(group), &t.size), 0);
    EXPECT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, bold_attribute(group), &t.bold), 0);
    EXPECT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, color_attribute(group), &t.color), 0);
    return t;
}

// A failed ASSERT leaves only this function: later attributes stay unwritten and the calling test
// goes on.
void write_group(Group group, const TextGroup& value) {
    ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, static_cast<int>(group), value.typeface.c_str()), 0);
    ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, size_attribute(group), value.size), 0);
    ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, bold_attribute(group), value.bold), 0);
    ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, color_attribute(group), value.color), 0);
}

// Resets the three globals only; the graph's text groups keep what they show.
void restore_initial_font() {
    std::snprintf(fontname, sizeof fontname, "%s", initial_font.name.c_str());
    fontbold = initial_font.bold;
    fontcolor = initial_font.color;
}

void click(int control) {
    QWidget* w = seam::control_widget(panelhandle, control);
    // Stops before mouseClick would be handed a null widget.
    ASSERT_NE(w, nullptr) << "control " << control;
    QTest::mouseClick(w, Qt::LeftButton);
}

bool start_present_panel(char** argv) {
    // Must come before the panel starts and any test runs, or restore_initial_font would bring
    // back changed values.
    initial_font = {fontname, fontbold, fontcolor};
    static const CallbackEntry table[] = {{"Change_Font", Change_Font}, {"Output_Graph", Output_Graph}};
    if (!start_headless_panel(argv, table, PRESENT_PANEL_UI)) return false;
    seam::captureMessages(true);
    return true;
}
