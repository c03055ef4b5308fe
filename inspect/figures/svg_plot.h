// SPDX-License-Identifier: GPL-3.0-or-later
// Small plots as SVG text for the fit summary: axes with ticks, points and lines; no Qt, so that the
// window and fitlens-table write the same file.
#pragma once

#include <string>
#include <vector>

namespace inspect {

struct SvgSeries {
    std::string name, colour = "#1f3f9f";
    std::vector<double> x, y;
    bool points = true, line = false;
    bool dashed = false;
};

struct SvgPlot {
    std::string title, x_label, y_label;
    std::vector<SvgSeries> series;
    std::vector<double> y_rules; // horizontal rules across the plot (0 for residuals)
    bool log_y = false;          // values <= 0 are then left out
    bool x_integers = false;     // x ticks at whole numbers only (iterations)
    int width = 640, height = 320;
};

// The plot as one <svg> element, fit for inline use in HTML. Non-finite values are left out; an axis
// without values spans 0..1.
std::string svg_plot(const SvgPlot& plot);

// Tick positions between lo and hi at 1, 2 or 5 times a power of ten, about `want` of them.
std::vector<double> nice_ticks(double lo, double hi, int want = 6);

// Text with &, <, > and " as XML entities.
std::string xml_escape(const std::string& text);

} // namespace inspect
