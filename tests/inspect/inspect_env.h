// SPDX-License-Identifier: GPL-3.0-or-later
// The real window with the views attached, and what the inspect tests share: stores, widgets, input.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <qcustomplot.h>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

#include "display.h"
#include "host.h"
#include "hub.h"
#include "lines_model.h"
#include "marks.h"
#include "panel.h"
#include "panel_values.h"
#include "store.h"

namespace env {

inline QWidget* top() {
    return host::panel_top(panelhandle);
}
inline QCustomPlot* plot() {
    return host::graph_plot(panelhandle, PANEL_GRAPH);
}
inline inspect::Hub& hub() {
    return *inspect::hub();
}
inline inspect::MarksLayer* marks() {
    for (int i = 0; i < plot()->plottableCount(); ++i)
        if (auto* m = dynamic_cast<inspect::MarksLayer*>(plot()->plottable(i))) return m;
    return nullptr;
}
inline inspect::SelectionRing* ring() {
    for (int i = 0; i < plot()->plottableCount(); ++i)
        if (auto* r = dynamic_cast<inspect::SelectionRing*>(plot()->plottable(i))) return r;
    return nullptr;
}
inline QTableView* table() {
    return top()->findChild<QTableView*>("linesTable");
}
inline inspect::LinesModel* model() {
    return static_cast<inspect::LinesModel*>(table()->model());
}
template <class W> W* control(int id) {
    return qobject_cast<W*>(host::control_widget(panelhandle, id));
}

// The window as the program starts, before any test: its title, the lines table's rows and its sort.
struct StartState {
    std::string title;
    int rows = -1;
    int sort_column = -1;
    Qt::SortOrder sort_order = Qt::DescendingOrder;
};
extern StartState at_start;

// Waits for `done` while events are delivered; false when it has not come within fifteen seconds (a
// bound on waiting, never a measure of speed).
bool wait_until(const std::function<bool()>& done);

// One row of a hand-made table, with the figures the reader keeps per row.
struct Row {
    std::vector<int> up, low;
    double mfs = 0, cfs = 0, res = 0, unc = 0, est_err = 0;
    bool excluded = false;
    bool blend = false;
    double own_calc = 0, own_diff = 0, wt = 1;
};
FitTable make_rows(const std::vector<Row>& rows);

// The six lines of fixtures/lines.fit, iteration 1 (scale 1) or 2 (residuals halved, row 5 doubled):
// row index 1 is left out of the fit, 2 is a blend, 3 is infrared, 5 has uncertainty 0.
std::vector<Row> six_rows(int iteration);
FitStore six_lines();
// A store of one iteration holding `rows` (three quantum numbers per state).
FitStore one_iteration(const std::vector<Row>& rows);

// What every fixture starts from: no queued dialog answers, messages captured, autoscale on, the map's
// threshold out of the way with sizes below it drawn as they are, positions A = 0 and B = 1, the lines
// table showing every line in the order it opens with, and the window active (a window a test showed
// and closed leaves none active, and Qt shows tooltips only over the active one).
void start_views();

// Makes the window the active one again, as Qt shows tooltips only over the active window.
void activate();
// Hides the tooltip shown, if any, at once.
void hide_tooltip();

// Puts `s` in the store and the panel as a load does, and runs the redraw a load runs.
void install(FitStore s);

// Loads a listing through the load button; false (with the message) when it is refused.
bool load(const std::string& path);
// The same, without counting a refusal as a failure.
bool try_load(const std::string& path);

// Plot mode through the ring, as a user picks it (each step commits).
void choose_mode(int mode);
// Types a value into a numeric control and presses Enter.
void type_into(int id, const std::string& text);

// The pixel (in the plot widget) of the marker or bubble centre drawn for row index `row`.
QPoint pixel_of(int row);

// Hovers `p` on the graph and returns the tooltip that appears (empty when none does). The tests' style
// shows tooltips at once (main), so this waits for the tooltip, not for Qt's delay.
QString hover(QPoint p);

// A double click as a mouse makes one: press, release, double click, release. (QTest::mouseDClick
// alone leaves the button down for every later event of the program.)
void double_click(QWidget* w, QPoint p);

// The line numbers in view order, as the table's Line column shows them.
std::vector<int> table_rows();

void wheel(QPoint p, int angle);

} // namespace env
