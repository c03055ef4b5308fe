// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that steer the fit, and the summary to publish: the influence and robust-spread columns of
// the lines table with their read-outs and graph marks, the residual histogram, the LaTeX copies and
// the HTML fit summary.
#pragma once

#include <functional>
#include <vector>

#include "hub.h"
#include "text_table.h"

class QWidget;

namespace inspect {

// The influence and robust-spread columns of the lines table, their read-outs below the RMS error, and
// the graph's rings round lines beyond 3 and 10 robust spreads, with their check box.
void attach_steering(Hub& hub);

// The histogram of residual ÷ |uncertainty|, for the window to dock (place_views).
QWidget* attach_histogram(Hub& hub);

// Copy parameters / statistics as LaTeX (the parameters table's context menu and the Edit menu) and
// Save fit summary… (the File menu). `parameters` is the parameters table, which gets the context menu
// (null: the Edit menu only).
void attach_publish(Hub& hub, QWidget* parameters);

// Where the statistics by group come from for Copy statistics as LaTeX and the fit summary: a view that
// has them sets this (an empty function: none, and the copy is disabled).
struct StatisticsSource {
    std::function<TitledTable()> table;
};
void set_statistics_source(StatisticsSource source);

// The texts the publish commands write, for the iteration the hub shows.
QString parameters_latex(const Hub& hub);
QString statistics_latex();
std::string summary_html(const Hub& hub);

} // namespace inspect
