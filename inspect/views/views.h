// SPDX-License-Identifier: GPL-3.0-or-later
// The views inspect_attach sets up, each following the hub.
#pragma once

#include "hub.h"

#include <QString>
#include <QWidget>

#include <vector>

class QCustomPlot;
class QSpinBox;
class QWidget;

namespace inspect {

// The graph's pieces (graph.h), each on its own: the hover read-out, click selection, navigation (zoom,
// pan, rubber band, autoscale), and the marks of lines left out of the fit with their count below the
// iteration's read-outs.
void attach_graph(Hub& hub);

// The units on the axis titles after every redraw, and the marks of infrared lines in the residual
// plots of a listing with both kinds, with their check box and count below the iteration's read-outs.
void attach_units(Hub& hub);

// The lines table, for the window to dock (place_views).
QWidget* attach_lines(Hub& hub);
// A lines table over the hub's table, with the columns views add to it, not placed anywhere.
QWidget* make_lines_view(Hub& hub);
// The width lines view `view` needs to show its columns up to residual ÷ uncertainty; 0 for another
// widget.
int lines_figures_width(const QWidget* view);

// The parameters, convergence and correlation views (fit_views() holds them, for the window to dock),
// with compare mode's control below the Iteration control.
void attach_fit_views(Hub& hub);

// The count of the records the fit skipped, below the iteration's read-outs, listing them in its
// tooltip (their line number and text).
void attach_skipped(Hub& hub);
QString skipped_text(const std::vector<SkippedLine>& skipped);

// The views' own layer of the graph's plot, above the redraw's plots: made on first call and declared
// to the host, so that the BMP export leaves it out. Returns its name.
const char* views_layer(int panel, QCustomPlot* plot);

// A read-only count for the rows below the panel's read-outs, named `name`, with tooltip `tip`.
QSpinBox* make_count_box(const char* name, const QString& tip);

} // namespace inspect
