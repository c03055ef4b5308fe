// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the presentation tests: the test panel, the graph's text groups and command clicks.
#pragma once

#include <string>

#include "present.h"

// What one text group of the graph shows.
struct TextGroup {
    std::string typeface;
    int size = 0;
    int bold = 0;
    int color = 0;
    bool operator==(const TextGroup&) const = default;
};

// The three text groups, each named by its typeface attribute; the other three attributes follow it.
enum class Group { Label = ATTR_LABEL_FONT, Names = ATTR_XYNAME_FONT, Numbers = ATTR_XYLABEL_FONT };
inline constexpr Group all_groups[] = {Group::Label, Group::Names, Group::Numbers};

TextGroup read_group(Group group);
void write_group(Group group, const TextGroup& value);

// fontname, fontbold and fontcolor as they were before any test ran.
struct RememberedFont {
    std::string name;
    int bold = 0;
    int color = 0;
};
extern RememberedFont initial_font;
void restore_initial_font();

// Clicks a command of the test panel as the user does.
void click(int control);

// Starts the layer offscreen, registers both callbacks and loads the test panel into panelhandle.
bool start_present_panel(char** argv);
