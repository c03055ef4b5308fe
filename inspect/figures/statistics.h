// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics of one iteration's lines by group (all, kind, uncertainty, an upper-state quantum
// number, its bins, the records' comments), counted as the fitting program counts its averages.
//
// The program sums once per observation: a blend is one observation, with its averaged residual and
// the weight 1/|uncertainty| of its normalised weights; a blend's width row and the lines it left out
// of the fit add nothing. A blend with a width record is rotated into the fit once as a blend and
// once more per line, so it counts 1 + its lines, and its spread of calculated frequencies adds to the
// sum of squares of the normalised residuals (its OLD RMS ERROR). Standard library only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace inspect::stats {

// One observation of the fit: a line, or a blend of lines with the same frequency and uncertainty.
struct Observation {
    int first = 0, last = 0; // its line rows, [first, last]
    int width_row = -1;      // the blend's width row, or -1
    bool excluded = false;   // left out of the fit
    bool infrared = false;   // its uncertainty is negative: figures in cm-1
    double res = 0;          // the residual the fit used (a blend's average)
    double norm = 0;         // res times the observation's weight in the fit (NaN for uncertainty 0)
    double spread = 0;       // what a width record adds to the sum of squares of norm
    int count = 1;           // how often the averages count it
};

// The table's observations in row order.
std::vector<Observation> observations(const FitTable& t);

// What the lines are grouped by.
enum class Key { all, kind, unc, qn, qnbin, comment };

struct GroupKey {
    Key key = Key::all;
    int position = 1; // upper-state quantum number, 1-based (qn, qnbin)
    int width = 1;    // bin width (qnbin), 1 or more
};

// Reads "all", "kind", "unc", "qn:POS", "qnbin:POS:WIDTH", "comment"; POS 1 or more, WIDTH 1 or more.
// Empty with the reason in `why` for anything else.
std::optional<GroupKey> parse_key(std::string_view text, std::string& why);
// The text parse_key reads back.
std::string key_text(const GroupKey& k);

// Mean and RMS of the residuals of one kind of line, in its unit.
struct KindFigures {
    int used = 0;              // observations as the averages count them
    double sum = 0, sumsq = 0; // of the residuals, once per observation
    double mean() const;       // NaN when none is used
    double rms() const;
};

struct Group {
    std::string name;
    std::vector<int> rows; // its line rows (no width rows), in table order
    int used = 0;          // observations used, as the averages count them (mw.used + ir.used)
    int left_out = 0;      // observations the fit left out, one per blend
    KindFigures mw, ir;    // microwave (MHz) and infrared (cm-1)
    double norm_sumsq = 0; // sum of squares of the normalised residuals, width records' spread included
    int worst_line = 0;    // line number of the used line with the largest |normalised residual|, 0: none
    double worst_norm = 0; // that normalised residual
    std::vector<int> qn_min, qn_max;      // per upper-state position, over its rows; empty: no rows
    double mhz_min = 0, mhz_max = 0;      // measured frequencies of its microwave rows
    double cm_min = 0, cm_max = 0;        // and of its infrared rows
    bool has_mhz = false, has_cm = false; // whether it holds rows of that kind
    double rms_norm() const;              // sqrt(norm_sumsq / used), NaN when none is used
    bool mixed() const { return mw.used > 0 && ir.used > 0; }
    // The mean and RMS of its one kind; NaN when it uses both kinds (MHz and cm-1 do not add) or none.
    double mean() const;
    double rms() const;
};

// The groups of table `t` by `key`, in order: by value for uncertainty and quantum numbers
// (microwave uncertainties before infrared ones), by first appearance for comments. A blend whose
// lines fall in several groups counts once in each. comments[n - 1] is the comment of line number n
// (record n of NAME.lin); a line without one is in the group "". No groups for a quantum number
// beyond the table's count per state.
std::vector<Group> group_stats(const FitTable& t, const GroupKey& key,
                               std::span<const std::string> comments = {});

// The table of groups as text, the same for CSV files, copies and reports: the column titles, then
// one row of cells per group, numbers exact (shortest_number), empty where there is none. The first
// seven columns are group, used, left_out, mean, rms, rms_norm, worst_line; then each kind's
// used/mean/rms, the frequency ranges and the ranges of the `dqn` upper-state quantum numbers.
std::vector<std::string> table_header(int dqn);
std::vector<std::vector<std::string>> table_cells(std::span<const Group> groups, int dqn);

// The comment of every record of a line list NAME.lin (text after the quantum numbers and up to three
// numbers, without its leading '/', trimmed), in record order; `dqn` quantum numbers per state set the
// width of the quantum-number fields. Empty with the reason in `why` when the file cannot be read.
std::optional<std::vector<std::string>> read_lin_comments(const std::string& path, int dqn, std::string& why);

} // namespace inspect::stats
