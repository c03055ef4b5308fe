// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the fit summary as HTML with inline SVG plots.
#include "report.h"
#include <filesystem>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fit_figures.h"
#include "influence.h"
#include "latex.h"
#include "lines_order.h"
#include "svg_plot.h"
#include "units.h"

#include <unistd.h>

namespace inspect {
namespace {

// Builds one HTML page, with its style and plots inline, from a parsed fit, and writes text to
// disk so that the target is replaced in one step. report_source makes a view of a store, and
// report_html picks an iteration and appends the sections to one string in page order. The view
// holds spans into the store's tables and iterations, so the store must stay alive and unchanged
// until the page is built. Missing or non-finite figures become blank cells.
std::string fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // A small negative value can round to a signed zero: -0.00003 with 4 decimals prints as
    // "-0.0000".
    return without_negative_zero(buf);
}

// A missing figure gives a blank cell, while a figure of 0 is still printed.
std::string opt(const std::optional<double>& v) {
    return v ? exact_number(*v) : "";
}

// Headers and cells are escaped here, so callers pass raw text. The id is inserted as it stands
// and must be a plain word; an empty one leaves the attribute out.
std::string html_table(const TextTable& t, const std::string& id) {
    std::string s = "<table" + (id.empty() ? std::string() : " id=\"" + id + "\"") + ">\n<thead><tr>";
    for (const std::string& h : t.header) s += "<th>" + xml_escape(h) + "</th>";
    s += "</tr></thead>\n<tbody>\n";
    for (const auto& row : t.rows) {
        s += "<tr>";
        for (const std::string& c : row) s += "<td>" + xml_escape(c) + "</td>";
        s += "</tr>\n";
    }
    return s + "</tbody></table>\n";
}

const char* style = "body{font-family:sans-serif;margin:1.5em;color:#111}"
                    "table{border-collapse:collapse;margin:.5em 0 1.2em}"
                    "th,td{border:1px solid #bbb;padding:2px 8px;text-align:right}"
                    "th{background:#eee}td:first-child,th:first-child{text-align:left}"
                    "h2{margin-top:1.4em;font-size:1.15em}.note{color:#444;font-size:.9em}";

} // namespace

ReportSource report_source(const FitStore& store, std::string path, std::string title) {
    ReportSource r;
    r.path = std::move(path);
    r.title = std::move(title);
    r.nlines = store.nlines;
    r.nparams = store.nparams;
    r.niter = store.niter;
    r.nblocks = store.nblocks;
    // Entries beyond nblocks are cut off: four tables with nblocks 3 give a span of three. The
    // same limit applies to the iterations below.
    r.tables = std::span<const FitTable>(
        store.tables.data(), std::min(store.tables.size(), static_cast<std::size_t>(store.nblocks)));
    r.iterations = std::span<const IterationInfo>(
        store.iterations.data(), std::min(store.iterations.size(), static_cast<std::size_t>(store.nblocks)));
    r.correlations = store.correlations;
    return r;
}

std::string report_html(const ReportSource& src, int iteration, std::span<const TitledTable> extra) {
    const int n = static_cast<int>(src.tables.size());
    // The iteration is 1-based. One outside the range is replaced by the last that has rows, or 0
    // if none has: with five tables and the fifth empty, 0 becomes 4. A number within the range is
    // kept even if its table is empty.
    if (iteration < 1 || iteration > n) {
        iteration = 0;
        for (int b = n; b >= 1; --b)
            if (src.tables[static_cast<std::size_t>(b - 1)].rows > 0) {
                iteration = b;
                break;
            }
    }
    const FitTable* t = iteration > 0 ? &src.tables[static_cast<std::size_t>(iteration - 1)] : nullptr;
    // The iterations may be fewer than the tables, so this can be null while t is not; each
    // section below tests the pointer it uses.
    const IterationInfo* it = iteration > 0 && static_cast<std::size_t>(iteration) <= src.iterations.size()
                                  ? &src.iterations[static_cast<std::size_t>(iteration - 1)]
                                  : nullptr;
    const std::string title = src.title.empty() ? src.path : src.title;

    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    xml_escape("Fit summary: " + title) + "</title>\n<style>" + style +
                    "</style>\n</head>\n<body>\n";
    s += "<h1>Fit summary</h1>\n<p id=\"listing\"><b>" + xml_escape(src.title) + "</b><br>File: <code>" +
         xml_escape(src.path) + "</code></p>\n";

    // Width rows add to neither count, so the two need not sum to the rows of the table: 10 rows
    // with 2 width rows and 1 other row excluded give 7 used and 1 left out.
    int used = 0, left_out = 0;
    if (t)
        for (int i = 0; i < t->rows; ++i) (row_excluded(*t, i) ? left_out : used) += width_row(*t, i) ? 0 : 1;
    TextTable counts{{"Count", "Value"},
                     {{"Lines requested", std::to_string(src.nlines)},
                      {"Parameters", std::to_string(src.nparams)},
                      {"Iterations requested", std::to_string(src.niter)},
                      {"Iterations read", std::to_string(src.nblocks)},
                      {"Iteration shown", iteration > 0 ? std::to_string(iteration) : std::string("none")},
                      {"Rows of its table", std::to_string(t ? t->rows : 0)},
                      {"Lines used", std::to_string(used)},
                      {"Lines left out of the fit", std::to_string(left_out)}}};
    s += "<h2>Counts</h2>\n" + html_table(counts, "counts");

    TextTable rms{{"Figure", "Value"}, {}};
    if (it) {
        rms.rows.push_back({"Old RMS error", opt(it->old_rms_error)});
        rms.rows.push_back({"New RMS error", opt(it->new_rms_error)});
        if (it->mw_rms) rms.rows.push_back({"Microwave RMS (MHz)", opt(it->mw_rms)});
        // Shown only when the table holds infrared lines, even if the block states a figure.
        if (it->ir_rms && t && units::count(t).infrared > 0)
            rms.rows.push_back({"Infrared RMS (cm\u207B\u00B9)", opt(it->ir_rms)});
        if (it->marquardt) rms.rows.push_back({"Marquardt parameter", opt(it->marquardt)});
    }
    // Declared outside the block because the note under the table needs it again.
    InfluenceSum sum;
    if (t) {
        const RatioSpread spread = ratio_spread(*t);
        rms.rows.push_back({"Robust spread of residual \u00f7 |unc.|", fixed(spread.spread, 4)});
        sum = influence_sum(*t, it);
        rms.rows.push_back({"Converged", sum.converged ? "yes" : "no"});
        // The sum is printed either way, but only a converged fit lets it be called a sum of
        // leverages, so the label changes with sum.converged.
        if (sum.given)
            rms.rows.push_back({sum.converged ? "Sum of leverages (EST.ERR. \u00f7 |unc.|)\u00b2"
                                              : "Sum of (EST.ERR. \u00f7 |unc.|)\u00b2, not a leverage sum",
                                fixed(sum.sum_squares, 3)});
        rms.rows.push_back({"Parameters with an error", std::to_string(sum.free_params)});
    }
    s += "<h2>RMS figures</h2>\n" + html_table(rms, "rms");
    if (t) s += "<p class=\"note\" id=\"influence\">" + xml_escape(influence_statement(sum)) + "</p>\n";

    TextTable params{{"Index", "Code", "Parameter", "Value (error)", "Change"}, {}};
    if (it) {
        // Names are made from the whole list at once and run parallel to it, so names[k] belongs
        // to params[k].
        const std::vector<std::string> names = param_names(it->params);
        for (std::size_t k = 0; k < it->params.size(); ++k) {
            const FitParam& p = it->params[k];
            // The value and its error are shown in the listing's own text, not reformatted from
            // numbers. A parameter flagged not_a_number gets a blank change.
            params.rows.push_back(
                {std::to_string(p.index), std::to_string(p.code), names[k], p.written,
                 p.not_a_number ? std::string() : without_negative_zero(exact_number(p.change))});
        }
    }
    s += "<h2>Parameters</h2>\n" + html_table(params, "parameters");
    for (const TitledTable& x : extra)
        s += "<h2>" + xml_escape(x.title) + "</h2>\n" + html_table(x.table, "");

    SvgPlot conv;
    conv.title = "Convergence";
    conv.x_label = "Iteration";
    conv.y_label = "RMS error";
    SvgSeries olds{"Old RMS error", "#6e6ec8", {}, {}, true, true, true};
    SvgSeries news{"New RMS error", "#141496", {}, {}, true, true, false};
    std::vector<double> all;
    // Covers every iteration in the view, not just the one shown. Points carry their own iteration
    // number, so a block without a figure leaves a gap and does not shift later points.
    for (std::size_t b = 0; b < src.iterations.size(); ++b) {
        const IterationInfo& x = src.iterations[b];
        if (x.old_rms_error) olds.x.push_back(static_cast<double>(b + 1)), olds.y.push_back(*x.old_rms_error);
        if (x.new_rms_error) news.x.push_back(static_cast<double>(b + 1)), news.y.push_back(*x.new_rms_error);
        for (const auto& v : {x.old_rms_error, x.new_rms_error})
            if (v) all.push_back(*v);
    }
    // Both curves share one axis, so the choice of scale looks at their values together.
    conv.log_y = wants_log_scale(all);
    conv.x_integers = true;
    conv.series = {olds, news};
    s += "<h2>Convergence</h2>\n<div id=\"convergence-plot\">\n" + svg_plot(conv) + "</div>\n";

    if (t) {
        const units::Kinds kinds = units::count(t);
        SvgPlot res;
        res.title = "Residual \u00f7 |uncertainty|, iteration " + std::to_string(iteration);
        // Frequencies in two different units cannot share an axis, so a table with both kinds is
        // plotted against line numbers instead. The loop below chooses its x values by the same
        // test.
        res.x_label =
            kinds.both() ? "Line" : "Measured frequency (" + std::string(units::of_header(kinds)) + ")";
        res.y_label = "Residual \u00f7 |unc.|";
        res.y_rules = {0};
        SvgSeries in{"Used", "#1f3f9f", {}, {}, true, false, false};
        SvgSeries out{"Left out", "#999999", {}, {}, true, false, false};
        for (int i = 0; i < t->rows; ++i) {
            if (width_row(*t, i)) continue;
            SvgSeries& ser = row_excluded(*t, i) ? out : in;
            ser.x.push_back(kinds.both() ? t->line_number(i) : t->mfs[static_cast<std::size_t>(i)]);
            ser.y.push_back(row_ratio(*t, i));
        }
        // The series is copied here, so its points must be complete by now. The second one joins
        // only if it has points.
        res.series = {in};
        if (!out.x.empty()) res.series.push_back(out);
        s += "<h2>Residuals</h2>\n<div id=\"residual-plot\">\n" + svg_plot(res) + "</div>\n";

        TextTable worst{{"Line", "Upper", "Lower", "Measured", "Residual", "Uncertainty",
                         "Residual \u00f7 |unc.|", "EST.ERR. \u00f7 |unc.|", "Used"},
                        {}};
        int listed = 0;
        // The order is by absolute ratio, largest first, so -5.2 comes before 4.1. Ratios that are
        // not a number sort last, which is why the first one can end the loop.
        for (int i : order_rows(*t, LineColumn::ratio, true)) {
            if (listed >= report_worst_lines || std::isnan(row_ratio(*t, i))) break;
            // Skipped before listed is raised, so width rows do not use up places in the table.
            if (width_row(*t, i)) continue;
            const auto r = static_cast<std::size_t>(i);
            worst.rows.push_back({std::to_string(t->line_number(i)), quantum_numbers(*t, i, true),
                                  quantum_numbers(*t, i, false), exact_number(t->mfs[r]),
                                  exact_number(t->res[r]), exact_number(t->unc[r]),
                                  fixed(row_ratio(*t, i), 3), fixed(influence(*t, i), 3),
                                  row_excluded(*t, i) ? "no" : "yes"});
            ++listed;
        }
        s += "<h2>The worst " + std::to_string(listed) + " lines</h2>\n" + html_table(worst, "worst");
        s += "<p class=\"note\">Figures in " + units::of_table(kinds) + ".</p>\n";
    }

    // The correlations do not depend on the iteration shown: choosing an earlier one leaves this
    // section as it is.
    const std::span<const FitParam> mp = matrix_params(src.iterations);
    const CorrMatrix m = correlation_matrix(src.correlations, mp, src.nparams);
    TextTable pairs{{"Parameters", "r"}, {}};
    for (const CorrPair& p : strongest_pairs(m, report_pairs)) {
        const PairText pt =
            pair_parts(m.labels[static_cast<std::size_t>(p.a)], m.labels[static_cast<std::size_t>(p.b)], p.r);
        pairs.rows.push_back({pt.names, pt.r});
    }
    s += "<h2>The most correlated pairs</h2>\n";
    s += pairs.rows.empty() ? std::string("<p>The listing gives no correlations.</p>\n")
                            : html_table(pairs, "correlations");
    s += "</body>\n</html>\n";
    return s;
}

// Gives the first line without trailing spaces and carriage returns, so "Fit A  \r" becomes "Fit
// A". An unreadable or empty file gives an empty title, for which report_html puts the path in the
// page's title.
std::string listing_title(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Returns an empty string on success, otherwise the system's error text. The text goes to a
// temporary file that is renamed over the target at the end, so a failure at any step before that
// leaves the old target in place.
std::string write_whole_text(const std::string& path, const std::string& text) {
    // A hidden file of its own beside the target: two writes at once never share it.
    const std::filesystem::path to(path);
    // The same directory means the same file system, which rename needs. "out/fit.html" gives
    // "out/.fit.html.XXXXXX", and a bare file name stays in the current directory.
    std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    // Replaces the X's in temp with a unique ending, so temp names the real file from here on. The
    // file starts out accessible to its owner only, hence the fchmod below.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return std::strerror(errno);
    // Takes the error by value because close and unlink may overwrite errno.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return std::string(std::strerror(error));
    };
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    // A write may take fewer bytes than asked: if 4096 of 10000 are accepted, the next call starts
    // at 4096 with 5904 left. An interrupted call is simply repeated.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(fd) != 0) return fail(errno);
    // From here on fail must not be used, since it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return std::strerror(error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return std::strerror(error);
    }
    return {};
}

} // namespace inspect
