// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering the graph as its BMP export does, for the other image formats (inspect/ and its tests only).
#pragma once

#include <functional>

class QCustomPlot;

namespace host {

// Runs `render` on the QCustomPlot of graph control (panel, control) laid out exactly as
// SaveCtrlDisplayToFile lays it out for its image: without the graph's label unless `include_label`,
// with the fonts and colours the graph has, and with the layers of the views (add_view_layer), which the
// BMP export leaves out. The label is back, and a replot queued, when it returns.
// False, and `render` is not run, when (panel, control) is not a graph.
bool render_graph(int panel, int control, bool include_label,
                  const std::function<void(QCustomPlot&)>& render);

} // namespace host
