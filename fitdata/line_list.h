// SPDX-License-Identifier: GPL-3.0-or-later
// The fit's line list (NAME.lin): its records read as the fitting program reads them, their bytes kept,
// paired with a listing's rows, edited (removed, a new uncertainty) and written again byte for byte.
// No Qt here.
#pragma once

#include <climits>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace linelist {

// A quantum-number field left blank (the program fills it in from another, or with 0).
constexpr int blank_qn = INT_MIN;

// One line of the file as it stands: its text and the line end it had ("\n", "\r\n", or "" for a
// last line without one).
struct TextLine {
    std::string text, eol;
};

// One line record: what the program reads of it, and where its numbers stand in its text.
struct Record {
    std::size_t line = 0; // index into LineList::lines
    std::vector<int> qn;  // 2 * nqn fields, upper state first; blank_qn where blank
    double freq = 0;      // MHz, or cm-1 when unc is negative
    double unc = 0.01;    // as the program takes it: 0.01 when not written, at least 1e-7 in size
    double wt = 1;        // the blend weight written, else 1
    int numbers = 0;      // how many of frequency, uncertainty and weight the record wrote
    std::size_t freq_at = 0, freq_len = 0; // the frequency's text in the line
    std::size_t unc_at = 0, unc_len = 0;   // the uncertainty's text (unc_len 0: not written)
    std::string comment;                   // the text after the numbers, without a leading '/', trimmed
    bool width = false;                    // the width record of the blend before it
    bool infrared() const { return unc < 0; }
};

// Consecutive records the program reads as one blend: members first..last (record indices, 0-based);
// width is the width record (last + 1) or -1.
struct Blend {
    int first = 0, last = 0, width = -1;
    bool holds(int i) const { return (i >= first && i <= last) || i == width; }
};

struct LineList {
    int nqn = 0;         // quantum numbers per state the records were read with
    int qn_columns = 36; // the columns the quantum numbers take
    std::vector<TextLine> lines;
    std::vector<Record> records; // record n is records[n - 1]
    std::vector<Blend> blends;
    // Where the program stops reading, when lines follow that it does not read as records: the index
    // into lines, else -1, and why.
    int stop_line = -1;
    std::string stop_reason;
    // The blend holding record i (a member or its width record), or null.
    const Blend* blend_of(int i) const;
};

// Reads the bytes of a .lin with `nqn` quantum numbers per state (the listing's count): 3-character
// fields in the first 36 columns (6 * nqn when nqn > 6), then frequency, uncertainty and an optional
// weight, as the program reads them; records end at the first line it would not read.
LineList parse(std::string_view bytes, int nqn);

// The file's bytes again from its lines.
std::string joined(const LineList& list);

// What a change does to a record: removes it, or gives it a new uncertainty.
struct Change {
    bool removed = false;
    std::optional<double> unc;
    bool operator==(const Change&) const = default;
};
using Changes = std::map<int, Change>; // by record index

// The uncertainty `typed` for record r in its sign: an infrared line's stays negative.
double signed_uncertainty(const Record& r, double typed);

// `value` in as few decimals as it needs (up to 12), in the style of `like`, the text it replaces:
// without a leading zero when that had none (".04" for ".040" -> 0.04).
std::string uncertainty_text(double value, std::string_view like);

// The records a new uncertainty for record i goes to: the members of its blend (so that the blend
// stays one), else i alone (a width record too).
std::vector<int> uncertainty_targets(const LineList& list, int i);

// Record i's text with uncertainty `text` in the place of its own: right-aligned in the columns its
// own and the blanks before it take, the rest moving right only when it needs more room.
std::string with_uncertainty(const LineList& list, int i, const std::string& text);

// The file's bytes with `changes` made: a removed record's line is gone, a new uncertainty stands in
// its record's place, every other byte as it was.
std::string write(const LineList& list, const Changes& changes);

// The line NAME.removed.lin keeps of removed record i: its text, "/removed DATE" after it (after
// the numbers the program stops at '/', so the line still reads as the record), and a line end.
std::string removed_entry(const LineList& list, int i, std::string_view date);

// A short text of change `c` to record i for logs: "line 7 removed", "line 7 uncertainty 0.05 -> 0.5".
std::string change_text(const LineList& list, int i, const Change& c);

// What a listing's table says of the records: per row, its record (row's line number n is record n),
// and whether their quantum numbers and frequency agree.
enum class Pair : unsigned char { agrees, no_record, qn_differ, freq_differ };
struct Pairing {
    std::vector<int> record;     // per row: record index, or -1
    std::vector<Pair> state;     // per row
    int differ = 0, missing = 0; // rows whose record disagrees, rows without a record
    int first_bad_row = -1;      // the first row that does not agree
    bool all_agree() const { return differ == 0 && missing == 0; }
};
Pairing pair_rows(const LineList& list, const FitTable& t);

// What a pairing that does not all agree says: "3 of 14 lines do not match csf.lin (first: line 2,
// quantum numbers); it changed since the fit, or is another file of that name"; empty when all agree.
std::string pairing_note(const Pairing& p, const FitTable& t, const std::string& lin_name);

} // namespace linelist
