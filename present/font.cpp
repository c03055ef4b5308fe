// SPDX-License-Identifier: GPL-3.0-or-later
// One typeface, size, weight and colour for all the text of the graph.
#include <algorithm>
#include <cstring>

#include "present.h"

char fontname[RT_TYPEFACE_MAX] = "Times New Roman";
int fontbold = 0;
int fontcolor = 0x000001;

namespace {

constexpr int min_point_size = 4;
constexpr int max_point_size = 60;

} // namespace

int Change_Font(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;

    int size = 0;
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_XYLABEL_POINT_SIZE, &size);
    size = std::clamp(size, min_point_size, max_point_size);

    // The dialog works on copies so that a cancel, or a dialog that fails half-way, leaves the
    // remembered choice untouched.
    char name[RT_TYPEFACE_MAX];
    std::memcpy(name, fontname, sizeof name);
    int bold = fontbold;
    int color = fontcolor;
    const int result = FontSelectPopup("Choose Font", "example", 0, name, &bold, nullptr, nullptr, nullptr,
                                       nullptr, &color, &size, min_point_size, max_point_size, 0, 0);
    if (result != VAL_FONT_CHOSEN) return 0;

    name[RT_TYPEFACE_MAX - 1] = '\0';
    std::memcpy(fontname, name, sizeof fontname);
    fontbold = bold;
    fontcolor = color;
    size = std::clamp(size, min_point_size, max_point_size);

    const int h = panelhandle;
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_LABEL_FONT, fontname);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYNAME_FONT, fontname);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYLABEL_FONT, fontname);

    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYNAME_POINT_SIZE, size);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYLABEL_POINT_SIZE, size);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_LABEL_POINT_SIZE, size);

    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYNAME_BOLD, fontbold);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYLABEL_BOLD, fontbold);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_LABEL_BOLD, fontbold);

    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYNAME_COLOR, fontcolor);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_LABEL_COLOR, fontcolor);
    SetCtrlAttribute(h, PANEL_GRAPH, ATTR_XYLABEL_COLOR, fontcolor);
    return 0;
}
