// SPDX-License-Identifier: GPL-3.0-or-later
// Axis ranges of the graph: manual from the range controls, or autoscale.
#include <cstdio>
#include <string>

#include "display.h"
#include "panel.h"

double scale = 0, threshold = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
int autoscale = 0;
std::string axes_note;
void (*status_hook)(int panel, const std::string& note) = nullptr;

void show_notes(int panel) {
    const std::string line = join_notes(redraw_note, axes_note);
    if (status_hook)
        status_hook(panel, line);
    else
        SetCtrlVal(panel, PANEL_STATUS, line.c_str());
}

namespace {

// What became of a typed range that the graph did not take as it was; empty when it did.
std::string range_note(int h, int axis, int result, double lo, double hi) {
    if (result != RT_RANGE_ADJUSTED && result != RT_ERR_BAD_VALUE) return {};
    int mode = 0;
    double shown_lo = 0, shown_hi = 0;
    GetAxisScalingMode(h, PANEL_GRAPH, axis, &mode, &shown_lo, &shown_hi);
    char text[RT_PATH_MAX];
    std::snprintf(text, sizeof text, "%s range %.10g to %.10g cannot be shown: %s %.10g to %.10g",
                  axis == VAL_XAXIS ? "x" : "y", lo, hi, result < 0 ? "keeping" : "showing", shown_lo,
                  shown_hi);
    return text;
}

} // namespace

int change_axes(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;

    const int h = panelhandle;
    GetCtrlVal(h, PANEL_SCALE, &scale);
    GetCtrlVal(h, PANEL_THRESHOLD, &threshold);
    GetCtrlVal(h, PANEL_XMAX, &xmax);
    GetCtrlVal(h, PANEL_YMAX, &ymax);
    GetCtrlVal(h, PANEL_XMIN, &xmin);
    GetCtrlVal(h, PANEL_YMIN, &ymin);
    GetCtrlVal(h, PANEL_AUTOSCALE, &autoscale);

    const std::string before = axes_note;
    axes_note.clear();
    if (autoscale != 0) {
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, VAL_AUTOSCALE, 0.0, 0.0);
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0.0, 0.0);
    } else {
        const int x = SetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, VAL_MANUAL, xmin, xmax);
        const int y = SetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, VAL_MANUAL, ymin, ymax);
        axes_note =
            join_notes(range_note(h, VAL_XAXIS, x, xmin, xmax), range_note(h, VAL_LEFT_YAXIS, y, ymin, ymax));
    }
    // Said at once, beside what the last redraw said; the redraw says it again when it follows.
    if (!axes_note.empty() || !before.empty()) {
        show_notes(h);
    }
    return 0;
}

void copy_autoscaled_ranges(int h) {
    int scaling = 0;
    GetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, &scaling, &xmin, &xmax);
    GetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, &scaling, &ymin, &ymax);
    SetCtrlVal(h, PANEL_XMAX, xmax);
    SetCtrlVal(h, PANEL_YMAX, ymax);
    SetCtrlVal(h, PANEL_XMIN, xmin);
    SetCtrlVal(h, PANEL_YMIN, ymin);
}
