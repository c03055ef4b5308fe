// SPDX-License-Identifier: GPL-3.0-or-later
// The fit summary: one self-contained HTML file of one iteration, written the same by the window and by
// fitlens-table --report.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "store.h"
#include "text_table.h"

namespace inspect {

// What a summary is made from: the listing's file and title line, the header's counts and what the
// store read.
struct ReportSource {
    std::string path, title;
    int nlines = 0, nparams = 0, niter = 0, nblocks = 0;
    std::span<const FitTable> tables;
    std::span<const IterationInfo> iterations;
    std::span<const FitCorrelation> correlations;
};

ReportSource report_source(const FitStore& store, std::string path, std::string title);

// The lines the summary lists as the worst, and the correlated pairs.
inline constexpr int report_worst_lines = 20;
inline constexpr int report_pairs = 10;

// The summary of iteration `iteration` (1-based; out of range: the last that has a table), with
// `extra` tables (statistics by group) after the parameters. UTF-8.
std::string report_html(const ReportSource& source, int iteration, std::span<const TitledTable> extra = {});

// The listing's first line (its title), without the line end; empty when the file cannot be read.
std::string listing_title(const std::string& path);

// Writes `text` to `path` through a file beside it that replaces it only once complete. Empty on
// success, else the reason.
std::string write_whole_text(const std::string& path, const std::string& text);

} // namespace inspect
