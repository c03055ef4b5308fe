// SPDX-License-Identifier: GPL-3.0-or-later
// The record of what the last redraw drew, and the hook that tells the views beside the panel.
#include "drawn.h"

#include "display.h"
#include "panel.h"

DrawnView drawn;
void (*drawn_hook)() = nullptr;

void drawn_begin(int mode, int iteration, int qn_a, int qn_b) {
    drawn.mode = mode;
    drawn.iteration = iteration;
    drawn.qn_a = qn_a;
    drawn.qn_b = qn_b;
    drawn.items.clear();
    drawn.held.clear();
}

void drawn_points(const FitTable& table, const void* x, int x_type, int colour) {
    drawn.items.reserve(static_cast<std::size_t>(table.rows));
    for (int i = 0; i < table.rows; ++i) {
        const double xi =
            x_type == VAL_INTEGER ? static_cast<const int*>(x)[i] : static_cast<const double*>(x)[i];
        drawn.items.push_back({i, xi, table.res[static_cast<std::size_t>(i)], 0.0, colour});
    }
}

void drawn_rows(const std::vector<int>& rows, const double* x, const double* y, int colour) {
    drawn.items.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) drawn.items.push_back({rows[k], x[k], y[k], 0.0, colour});
}

void drawn_bubble(int row, double x, double y, double d, double size, int colour) {
    drawn.items.push_back({row, x, y, d, colour, size});
}

void drawn_held(int row) {
    drawn.held.push_back(row);
}

void drawn_end() {
    ++drawn.redraws;
    if (drawn_hook) drawn_hook();
}

int redraw_after_load(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
    ++drawn.loads;
    const unsigned long long before = drawn.redraws;
    Change_X(panel, control, event, callbackData, eventData1, eventData2);
    if (drawn.redraws == before) {
        // Nothing to draw (a listing without lines): the views still learn that the store changed.
        drawn_begin(-1, -1, 0, 0);
        if (drawn_hook) drawn_hook();
    }
    return 0;
}
