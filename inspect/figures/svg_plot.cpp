// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the summary's plots as SVG.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace inspect {
namespace {

// Turns series of points into the text of one SVG image. svg_plot() first runs over the data to
// find the ranges, then fixes the two mappings from values to pixels, and after that appends
// frame, ticks, labels, rules and series in painting order. On a logarithmic y axis the range is
// held in exponents of ten while points, ticks and rules stay plain values until the mapping takes
// their logarithm. Coordinates are written with one decimal.
std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// From a million up and below a thousandth, three significant digits are kept, so 2500000 prints
// as 2.5e+06. In between, ten digits hide summing noise: 0.30000000000000004 prints as 0.3. A
// negative zero prints as 0.
std::string tick_text(double v) {
    char buf[32];
    if (v != 0 && (std::fabs(v) >= 1e6 || std::fabs(v) < 1e-3))
        std::snprintf(buf, sizeof buf, "%.3g", v);
    else
        std::snprintf(buf, sizeof buf, "%.10g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return buf;
}

// Starts reversed, from plus to minus infinity, so the first value taken sets both ends and lo >
// hi means that nothing was taken.
struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void take(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    void finish(bool log) {
        if (!(lo <= hi)) lo = log ? 0.1 : 0, hi = log ? 10 : 1;
        // A single value needs some width, or the pixel mapping would divide by zero. On a linear
        // axis 5 becomes 4 to 6, and the margin below makes it 3.9 to 6.1. A logarithmic range
        // stays equal here and is widened by svg_plot().
        if (lo == hi) {
            const double m = log ? 0 : std::max(std::fabs(lo) * 0.1, 1.0);
            lo -= m, hi += m;
        }
        if (log) return;
        const double m = (hi - lo) * 0.05;
        lo -= m, hi += m;
    }
};

} // namespace

// Works character by character, so the ampersands it writes are not escaped again. Apostrophes
// pass unchanged, so the result suits element text and double-quoted attributes.
std::string xml_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The raw step is rounded up to 1, 2, 5 or 10 times a power of ten. For 0 to 37 with want = 5 it
// is 7.4, which becomes 10 and gives 0, 10, 20 and 30. An empty or infinite range has no ticks.
std::vector<double> nice_ticks(double lo, double hi, int want) {
    std::vector<double> t;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
    const double raw = (hi - lo) / std::max(want, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * p;
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p) {
            step = m * p;
            break;
        }
    // Starts at the first multiple of the step inside the range. The small tolerance keeps a last
    // tick that repeated adding has pushed just above hi.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) t.push_back(v);
    return t;
}

std::string svg_plot(const SvgPlot& plot) {
    const double left = 70, right = 16, top = plot.title.empty() ? 12 : 30, bottom = 46;
    const double w = plot.width - left - right, h = plot.height - top - bottom;
    const bool log = plot.log_y;
    Range xr, yr;
    for (const SvgSeries& s : plot.series)
        for (std::size_t k = 0; k < std::min(s.x.size(), s.y.size()); ++k) {
            // The drawing loop below skips points by the same test; the two must agree, or points
            // could be drawn outside the range.
            if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k]) || (log && s.y[k] <= 0)) continue;
            xr.take(s.x[k]);
            yr.take(log ? std::log10(s.y[k]) : s.y[k]);
        }
    // Rules widen the y range too, so that a limit far from the data still falls inside the frame.
    for (double r : plot.y_rules)
        if (std::isfinite(r) && (!log || r > 0)) yr.take(log ? std::log10(r) : r);
    xr.finish(false);
    yr.finish(log);
    // Whole decades replace the margin of a linear axis. If the values are all 100, both ends are
    // 2 and the next line makes the axis run from 100 to 1000.
    if (log) yr.lo = std::floor(yr.lo), yr.hi = std::ceil(yr.hi);
    if (log && yr.lo == yr.hi) yr.hi += 1;
    const auto px = [&](double x) { return left + (x - xr.lo) / (xr.hi - xr.lo) * w; };
    // Subtracts from the bottom edge because SVG's y grows downwards. It takes the logarithm
    // itself, so callers pass values, not exponents.
    const auto py = [&](double y) {
        const double v = log ? std::log10(y) : y;
        return top + h - (v - yr.lo) / (yr.hi - yr.lo) * h;
    };

    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(plot.width) +
                    "\" height=\"" + std::to_string(plot.height) + "\" viewBox=\"0 0 " +
                    std::to_string(plot.width) + " " + std::to_string(plot.height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    if (!plot.title.empty())
        s += "<text x=\"" + fmt(left + w / 2) + "\" y=\"18\" text-anchor=\"middle\" font-size=\"13\">" +
             xml_escape(plot.title) + "</text>\n";
    s += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(w) + "\" height=\"" + fmt(h) +
         "\" fill=\"none\" stroke=\"#444\"/>\n";
    std::vector<double> xt = nice_ticks(xr.lo, xr.hi);
    if (plot.x_integers) {
        // Whole steps of at least 1, counted in integers so that no tick is lost to rounding.
        const double step = xt.size() >= 2 ? std::max(1.0, std::round(xt[1] - xt[0])) : 1.0;
        xt.clear();
        // With step 1 and a range of -0.1 to 2.1, k starts at 0 and the ticks are 0, 1 and 2.
        for (double k = std::ceil(xr.lo / step); k * step <= xr.hi; k += 1) xt.push_back(k * step);
    }
    for (double t : xt) {
        const double x = px(t);
        s += "<line x1=\"" + fmt(x) + "\" y1=\"" + fmt(top + h) + "\" x2=\"" + fmt(x) + "\" y2=\"" +
             fmt(top + h + 4) + "\" stroke=\"#444\"/><text x=\"" + fmt(x) + "\" y=\"" + fmt(top + h + 16) +
             "\" text-anchor=\"middle\">" + tick_text(t) + "</text>\n";
    }
    std::vector<double> yt;
    if (log)
        for (double e = yr.lo; e <= yr.hi + 1e-9; e += 1) yt.push_back(std::pow(10.0, e));
    else
        yt = nice_ticks(yr.lo, yr.hi);
    for (double t : yt) {
        const double y = py(t);
        s += "<line x1=\"" + fmt(left - 4) + "\" y1=\"" + fmt(y) + "\" x2=\"" + fmt(left) + "\" y2=\"" +
             fmt(y) + "\" stroke=\"#444\"/><text x=\"" + fmt(left - 6) + "\" y=\"" + fmt(y + 4) +
             "\" text-anchor=\"end\">" + tick_text(t) + "</text>\n";
    }
    if (!plot.x_label.empty())
        s += "<text x=\"" + fmt(left + w / 2) + "\" y=\"" + fmt(plot.height - 8.0) +
             "\" text-anchor=\"middle\">" + xml_escape(plot.x_label) + "</text>\n";
    if (!plot.y_label.empty())
        s += "<text transform=\"translate(14," + fmt(top + h / 2) +
             ") rotate(-90)\" text-anchor=\"middle\">" + xml_escape(plot.y_label) + "</text>\n";
    // Drawn before the series, so the data is painted over the dashed lines.
    for (double r : plot.y_rules) {
        if (!std::isfinite(r) || (log && r <= 0)) continue;
        s += "<line x1=\"" + fmt(left) + "\" y1=\"" + fmt(py(r)) + "\" x2=\"" + fmt(left + w) + "\" y2=\"" +
             fmt(py(r)) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    }
    double legend_y = top + 14;
    for (const SvgSeries& ser : plot.series) {
        std::string path, dots;
        for (std::size_t k = 0; k < std::min(ser.x.size(), ser.y.size()); ++k) {
            const double x = ser.x[k], y = ser.y[k];
            if (!std::isfinite(x) || !std::isfinite(y) || (log && y <= 0)) continue;
            // A skipped point leaves no gap: the next good point is joined to the last one drawn.
            path += (path.empty() ? "M" : " L") + fmt(px(x)) + " " + fmt(py(y));
            if (ser.points) dots += "<circle cx=\"" + fmt(px(x)) + "\" cy=\"" + fmt(py(y)) + "\" r=\"2.5\"/>";
        }
        s += "<g class=\"series\" fill=\"" + ser.colour + "\" stroke=\"none\"><title>" +
             xml_escape(ser.name) + "</title>";
        if (ser.line && !path.empty())
            s += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + ser.colour + "\" stroke-width=\"1.5\"" +
                 (ser.dashed ? " stroke-dasharray=\"5 3\"" : "") + "/>";
        // The dots follow the path so that they are painted on top of the line.
        s += dots + "</g>\n";
        // A lone series gets no legend entry; its name remains in the group's title element.
        if (!ser.name.empty() && plot.series.size() > 1) {
            s += "<text x=\"" + fmt(left + w - 8) + "\" y=\"" + fmt(legend_y) +
                 "\" text-anchor=\"end\" fill=\"" + ser.colour + "\">" + xml_escape(ser.name) + "</text>\n";
            legend_y += 14;
        }
    }
    s += "</svg>\n";
    return s;
}

} // namespace inspect
