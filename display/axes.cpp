// SPDX-License-Identifier: GPL-3.0-or-later
// Axis ranges of the graph: manual from the range controls, or autoscale.
#include "display.h"
#include "panel.h"

double scale = 0, threshold = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
int autoscale = 0;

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

    if (autoscale != 0) {
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, VAL_AUTOSCALE, 0.0, 0.0);
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0.0, 0.0);
    } else {
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_XAXIS, VAL_MANUAL, xmin, xmax);
        SetAxisScalingMode(h, PANEL_GRAPH, VAL_LEFT_YAXIS, VAL_MANUAL, ymin, ymax);
    }
    return 0;
}
