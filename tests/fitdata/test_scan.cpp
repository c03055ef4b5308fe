// SPDX-License-Identifier: GPL-3.0-or-later
// The listing scan on small listings of our own: one case per reading rule and edge case.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "child.h"
#include "listing.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

// Names the number a Probe looks at, so a case can say in one line what it expects and where.
// cases() builds small listings as text, ReadsAsExpected scans each one into a FitStore, and
// value() turns a Probe back into the stored number. The names up to LONGROW are looked up per row
// in a table, while RMS and SIGMA belong to a block and ignore the row. The enum is unscoped so
// that the case tables can write {MFS, 0, 0, 12000.5} without a prefix.
enum Field { QN, MFS, CFS, RES, UNC, LONGROW, RMS, SIGMA };

// One value to check: table b, row i (or block b for RMS and SIGMA), quantum-number position k.
struct Probe {
    // The order of these members matters, because probes are written as bare lists: {QN, 0, 2, 2,
    // 5} means table 0, row 2, expected value 2, position 5. The value stands before the position
    // so that k can be left off for everything except quantum numbers.
    Field f;
    int b, i;
    double v;
    int k = 0;
};

// One listing and what the scan must make of it. Cases are filled in by position, so a member
// added or moved in the middle shifts the meaning of every entry in cases(). Refused listings stop
// after the reason, and the members behind it keep their defaults because they aren't looked at
// when ok is false.
struct Case {
    // Doubles as the test's name, so it must be unique in the suite and hold only letters, digits
    // and underscores, as GoogleTest requires of parameter names.
    const char* name;
    std::string text;
    int dqn = 3;
    // Matters where a listing leaves a count unset: a header number that doesn't scan, or a
    // listing without a table, must leave the value found here.
    FitStore before{}; // the counts in force when the scan starts
    bool ok = true;
    // Part of the refusal message, looked for as a substring, so the rest of the wording may
    // change without touching the case.
    const char* reason = "";
    int nblocks = 0;
    // Can be longer than nblocks: a table with no RMS line after it is stored but isn't counted as
    // a block.
    std::vector<int> rows{}; // rows of every stored table, trailing table included
    int nlong = 0, nshort = 0;
    // Left empty, the three header counts aren't checked at all; otherwise all three must be
    // given, since ReadsAsExpected indexes 0 to 2.
    std::vector<int> counts{}; // nlines, nparams, niter when given
    std::vector<Probe> probes{};
};

// Gives a starting store with known counts and no tables, so a test can tell a count that was kept
// from one that was read.
FitStore counts(int lines, int params, int iters, int nl, int ns) {
    FitStore s;
    s.nlines = lines;
    s.nparams = params;
    s.niter = iters;
    s.nlong = nl;
    s.nshort = ns;
    return s;
}

// An ordinary row without a blend average. The difference is worked out from the two frequencies,
// so 36000.75 against 36001.0 gives the -0.25 that the RES probes expect.
Row r(int n, std::vector<int> qn, double mfs, double cfs, double err = 0.05) {
    return Row{n, std::move(qn), mfs, cfs, mfs - cfs, err, false, 0, 0};
}

// A row that also carries a blend average and the difference from it. With 500.5, 500.25 and
// 500.375 the row prints both 0.25 and 0.125, and the scan must store 500.375 and 0.125, the
// figures of the average.
Row blend(int n, std::vector<int> qn, double mfs, double cfs, double avg) {
    return Row{n, std::move(qn), mfs, cfs, mfs - cfs, 0.05, true, avg, mfs - avg};
}

// A title line as it stands above the header. It has no "LINES REQUESTED=", so the search for the
// header must pass over it.
const std::string top = "Made-up molecule, three lines     Thu Jan  1 00:00:00 2026";
// The three rows differ in every frequency, so a probe on one value also shows which row landed at
// that index. Their fractions are quarters and eighths, which a double holds exactly.
const std::string r1 = row(r(1, {1, 0, 1, 0, 0, 0}, 12000.5, 12000.25));
const std::string r2 = row(r(2, {2, 1, 2, 1, 1, 1}, 24000.125, 24000.5));
const std::string r3 = row(r(3, {3, 1, 3, 2, 1, 2}, 36000.75, 36001.0));
// The A and B pairs carry different numbers (RMS 0.25 and 0.125, sigma 3.5 and 1.25), so a figure
// stored with the wrong block shows up. The sigma expected is the first of the two errors on the
// line: 3.5, not 1.25, for sigA.
const std::string rmsA = rms_line(0.25), sigA = sigma_line(1, 3.5, 1.25);
const std::string rmsB = rms_line(0.125), sigB = sigma_line(2, 1.25, 0.75);

// n copies of a line, each with its line end.
std::string lines(int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

// Blanks are added up to exactly n characters, which sets a row's length without changing its
// numbers. A string longer than n would be cut, so n must not be below the row's own length.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Every lookup goes through at(), so a probe past the end of a table throws and fails its test
// instead of reading stray memory.
double value(const FitStore& st, const Probe& p) {
    // Block figures are answered before a table is fetched, because here p.b is an index into rms
    // or sigma and p.i has no meaning.
    if (p.f == RMS) return st.rms.at(static_cast<std::size_t>(p.b));
    if (p.f == SIGMA) return st.sigma.at(static_cast<std::size_t>(p.b));
    const FitTable& t = st.tables.at(static_cast<std::size_t>(p.b));
    std::size_t i = static_cast<std::size_t>(p.i);
    switch (p.f) {
    case QN:
        // Quantum numbers are stored position by position, not row by row: all rows' values for
        // position 0, then all for position 1. In a table of 3 rows, position 5 of row 2 is at 5 *
        // 3 + 2 = 17.
        return t.QN.at(static_cast<std::size_t>(p.k) * static_cast<std::size_t>(t.rows) + i);
    case MFS:
        return t.mfs.at(i);
    case CFS:
        return t.cfs.at(i);
    case RES:
        return t.res.at(i);
    case UNC:
        return t.unc.at(i);
    case LONGROW:
        return t.longrow.at(i);
    // Reached by none of the named fields, since RMS and SIGMA returned above. It gives the switch
    // a value on every path.
    default:
        return -999;
    }
}

// Builds the whole list of listings. Each entry follows the member order of Case: name, text, dqn,
// starting store, ok, reason, nblocks, rows per table, long and short rows of the last table,
// header counts, probes. Each listing changes one thing from the plain one, so a failing name
// points at one reading rule.
std::vector<Case> cases() {
    std::vector<Case> c;
    // The baseline: title, header, marker, three rows, then one RMS pair that closes the block.
    // The header counts 3, 8 and 10 are checked here, as is one probe at least for every field but
    // LONGROW.
    c.push_back({"plain_three_rows",
                 join({top, header(3, 8, 10), marker(), r1, r2, r3, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {3},
                 0,
                 3,
                 {3, 8, 10},
                 {{MFS, 0, 0, 12000.5},
                  {CFS, 0, 1, 24000.5},
                  {RES, 0, 2, -0.25},
                  {UNC, 0, 2, 0.05},
                  {QN, 0, 1, 1, 1},
                  {QN, 0, 2, 2, 3},
                  {QN, 0, 2, 2, 5},
                  {RMS, 0, 0, 0.25},
                  {SIGMA, 0, 0, 3.5}}});
    // The marker between r1 and r2 takes no index of its own: r2 is still row 1 and r3 row 2, and
    // all three count toward the header's 3.
    c.push_back({"exclusion_marker_row_is_stored_and_counted",
                 join({header(3, 8, 10), marker(), r1, excluded(), r2, r3, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {3},
                 0,
                 3,
                 {},
                 {{MFS, 0, 1, 24000.125}, {MFS, 0, 2, 36000.75}}});
    // Pins the length at which a row counts as long. At 103 characters the calculated frequency
    // comes from its usual place, 12000.25. One blank more makes the row long, its value is taken
    // from the average's place instead, and since only blanks stand there it reads 0.
    c.push_back({"row_of_104_characters_is_long_103_short",
                 join({header(2, 8, 10), marker(), pad(r1, 103), pad(r2, 104), rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 1,
                 1,
                 {},
                 {{LONGROW, 0, 0, 0}, {LONGROW, 0, 1, 1}, {CFS, 0, 0, 12000.25}, {CFS, 0, 1, 0}}});
    // For a long row the stored calculated value and difference are those of the blend average,
    // 500.375 and 0.125, not the row's own 500.25 and 0.25.
    c.push_back({"blend_row_reads_average_from_column_105",
                 join({header(2, 8, 10), marker(), r1,
                       row(blend(2, {2, 1, 2, 1, 1, 1}, 500.5, 500.25, 500.375)), rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 1,
                 1,
                 {},
                 {{CFS, 0, 1, 500.375}, {RES, 0, 1, 0.125}, {LONGROW, 0, 1, 1}}});
    // A table belongs to a block only once an RMS line closes it. A second marker before that line
    // starts the table again, so of the 3 + 1 rows only the last one is kept.
    c.push_back({"two_tables_between_rms_pairs_second_wins",
                 join({header(3, 8, 10), marker(), r1, r2, r3, marker(), r3, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {{MFS, 0, 0, 36000.75}}});
    // The store's nlong and nshort describe the last table alone. The first table has 3 short
    // rows, yet the result is 1 and 1, from the second table's blend row and r2.
    c.push_back({"counts_are_the_last_tables",
                 join({header(3, 8, 10), marker(), r1, r2, r3, rmsA, sigA, marker(),
                       row(blend(1, {1}, 10.5, 10.25, 10.375)), r2, rmsB, sigB}),
                 3,
                 {},
                 true,
                 "",
                 2,
                 {3, 2},
                 1,
                 1,
                 {},
                 {{RMS, 1, 0, 0.125}, {SIGMA, 1, 0, 1.25}}});
    // Without a marker there are no rows to count, so 7 and 9 stay as they came. Each RMS pair
    // still makes a block, and each block gets an empty table so that tables and blocks keep the
    // same index.
    c.push_back({"listing_without_table_keeps_layout_counts",
                 join({header(3, 8, 10), rmsA, sigA, rmsB, sigB}),
                 3,
                 counts(0, 0, 0, 7, 9),
                 true,
                 "",
                 2,
                 {0, 0},
                 7,
                 9,
                 {},
                 {{RMS, 1, 0, 0.125}}});
    // Each count is read on its own: "many" and "x" leave the earlier 1 and 4 standing while the 8
    // between them replaces the 5.
    c.push_back({"header_count_that_does_not_scan_keeps_previous",
                 join({"LINES REQUESTED= many NUMBER OF PARAMETERS=  8 NUMBER OF ITERATIONS= x", marker(), r1,
                       rmsA, sigA}),
                 3,
                 counts(1, 5, 4, 0, 0),
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {1, 8, 4},
                 {}});
    // Counts are taken by the order of the equals signs, not by the words before them. Here they
    // read 2, 9 and 7, so the line count is 2 and the table stops after r2 although r3 follows.
    c.push_back(
        {"first_count_follows_first_equals_of_line",
         join({"A=  2 LINES REQUESTED=  9 NUMBER OF PARAMETERS=  7", marker(), r1, r2, r3, rmsA, sigA}),
         3,
         {},
         true,
         "",
         1,
         {2},
         0,
         2,
         {2, 9, 7},
         {}});
    // With a count of 0 the marker still opens a table and the block still gets it, but r1 isn't
    // stored, and the scan goes on to find the RMS pair behind it.
    c.push_back({"zero_lines_reads_empty_tables",
                 join({header(0, 8, 10), marker(), r1, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {0},
                 0,
                 0,
                 {},
                 {}});
    // The second table has no RMS pair, so nblocks stays 1 while two tables are stored. The
    // short-row count of 2 comes from that trailing table, as it was the last one read.
    c.push_back({"table_after_last_rms_pair_is_kept_past_nblocks",
                 join({header(3, 8, 10), marker(), r1, rmsA, sigA, marker(), r2, r3}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1, 2},
                 0,
                 2,
                 {},
                 {{MFS, 1, 1, 36000.75}}});
    // With no quantum numbers asked for, the QN array must be empty, but the numbers after that
    // area are still found at their usual columns.
    c.push_back({"dqn_zero_stores_no_quantum_numbers",
                 join({header(3, 8, 10), marker(), r1, r2, r3, rmsA, sigA}),
                 0,
                 {},
                 true,
                 "",
                 1,
                 {3},
                 0,
                 3,
                 {},
                 {{MFS, 0, 0, 12000.5}, {MFS, 0, 2, 36000.75}}});

    // Table extent: the header's count is an upper bound, and the first non-row ends the table.
    c.push_back({"table_ends_at_first_non_row",
                 join({header(500, 8, 10), marker(), r1, r2, "   22 Lines rejected from fit",
                       "NORMALIZED DIAGONAL:", "    1  1.00000E+000    2  7.58985E-001", rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 0,
                 2,
                 {500, 8, 10},
                 {}});
    // The line that ends a table must not be used up in doing so. Here it is the RMS line itself,
    // and losing it would leave the listing with no block.
    c.push_back({"rms_line_right_after_table_is_seen",
                 join({header(500, 8, 10), marker(), r1, r2, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 0,
                 2,
                 {},
                 {{RMS, 0, 0, 0.25}}});
    // Likewise for a marker: it ends the first table and must also open the next. As no RMS line
    // stands between them, the second table replaces the first.
    c.push_back({"marker_right_after_table_opens_the_next",
                 join({header(500, 8, 10), marker(), r1, r2, marker(), r3, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {{MFS, 0, 0, 36000.75}}});
    // Text that holds a colon isn't a row by that alone: what stands before the colon must be a
    // line number.
    c.push_back({"fit_diverging_is_not_a_row",
                 join({header(500, 8, 10), marker(), r1, "Fit Diverging: restore parameters", rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {}});
    // An exclusion marker promises a row but doesn't force one. The line after it is examined like
    // any other, so here it ends the table and is then read as the RMS line.
    c.push_back({"non_row_after_exclusion_marker_ends_table",
                 join({header(500, 8, 10), marker(), r1, excluded(), rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {{RMS, 0, 0, 0.25}}});
    // Rows per iteration, and more blocks than the header's iteration count.
    c.push_back({"rows_per_iteration_and_blocks_beyond_niter",
                 join({header(99999, 8, 1), marker(), r1, r2, r3, rmsA, sigA, marker(), r1, rmsB, sigB,
                       marker(), r2, r3, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 3,
                 {3, 1, 2},
                 0,
                 2,
                 {99999, 8, 1},
                 {{MFS, 2, 1, 36000.75}, {RMS, 2, 0, 0.25}}});
    // Only the line count sizes a table, so a negative iteration count is stored as it stands,
    // whereas a negative line count is refused further down.
    c.push_back({"negative_iteration_count_is_read",
                 join({header(3, 8, -1), marker(), r1, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {3, 8, -1},
                 {}});
    // Numbers that start before their column.
    c.push_back({"wide_and_negative_numbers_keep_first_character",
                 join({header(2, 8, 10), marker(),
                       row(Row{20, {26, 25}, 1037268.38, 1037269.06245, -0.68245, -1234.56789, false, 0, 0}),
                       row(Row{21,
                               {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6},
                               12345678.5,
                               -1234567.125,
                               0.25,
                               0.05,
                               false,
                               0,
                               0}),
                       " MICROWAVE RMS =123456789.5", " END OF ITERATION  1 OLD, NEW RMS ERROR=12345678.25"}),
                 2,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 0,
                 2,
                 {},
                 {{MFS, 0, 0, 1037268.38},
                  {CFS, 0, 0, 1037269.06245},
                  {RES, 0, 0, -0.68245},
                  {UNC, 0, 0, -1234.56789},
                  {MFS, 0, 1, 12345678.5},
                  {CFS, 0, 1, -1234567.125},
                  {RES, 0, 1, 0.25},
                  {QN, 0, 1, 4, 3},
                  {RMS, 0, 0, 123456789.5},
                  {SIGMA, 0, 0, 12345678.25}}});
    // Wide quantum-number areas and wide line numbers move every column.
    c.push_back({"eight_quantum_numbers_move_columns_by_twelve",
                 join({header(1, 8, 10), marker(),
                       row(r(2, {5, 1, 4, 0, 6, 5, 0, 5, 5, 0, 5, 1, 6, 5, 0, 5}, 197464.267, 197464.30703)),
                       rmsA, sigA}),
                 8,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {{MFS, 0, 0, 197464.267},
                  {CFS, 0, 0, 197464.30703},
                  {UNC, 0, 0, 0.05},
                  {QN, 0, 0, 5, 15},
                  {QN, 0, 0, 6, 4}}});
    // Line numbers are printed in at least five places, so 100000 pushes everything after it one
    // place to the right. The second row checks that the blend average moves along with the rest.
    c.push_back({"six_digit_line_number_moves_columns_by_one",
                 join({header(2, 8, 10), marker(), row(r(100000, {4, 0, 4, 3, 1, 3}, 123456.5, 123456.25)),
                       row(blend(100001, {4, 0, 4, 3, 1, 3}, 777.5, 777.25, 777.375)), rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 1,
                 1,
                 {},
                 {{MFS, 0, 0, 123456.5}, {CFS, 0, 0, 123456.25}, {QN, 0, 0, 3, 3}, {CFS, 0, 1, 777.375}}});
    // End of file.
    c.push_back({"identical_lines_do_not_end_reading",
                 join({header(3, 8, 10), "", "", marker(), r1, r1, r2, rmsA, sigA, "", "", rmsB, sigB}),
                 3,
                 {},
                 true,
                 "",
                 2,
                 {3, 0},
                 0,
                 3,
                 {},
                 {{MFS, 0, 1, 12000.5}, {RMS, 1, 0, 0.125}}});
    // The rows read before the file ended are kept as a table, but with no RMS line there is no
    // block: nblocks is 0 while one table is stored.
    c.push_back({"table_cut_by_end_of_file_keeps_its_rows",
                 join({header(500, 8, 10), marker(), r1, r2}),
                 3,
                 {},
                 true,
                 "",
                 0,
                 {2},
                 0,
                 2,
                 {},
                 {}});
    // The marker has no row to apply to when the file ends, so it leaves nothing behind and the
    // table keeps its one row.
    c.push_back({"table_cut_after_exclusion_marker",
                 join({header(500, 8, 10), marker(), r1, excluded()}),
                 3,
                 {},
                 true,
                 "",
                 0,
                 {1},
                 0,
                 1,
                 {},
                 {}});
    // The RMS line alone makes the block. Its sigma is NaN when no line follows, which differs
    // from the 0 given when a line follows but holds no number.
    c.push_back({"rms_line_last_in_file_has_no_sigma",
                 join({header(3, 8, 10), marker(), r1, rmsA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {},
                 {{RMS, 0, 0, 0.25}, {SIGMA, 0, 0, std::nan("")}}});
    // A listing that ends inside a row was cut or is still being written: the row may be cut short.
    c.push_back({"last_row_without_line_end_is_not_read",
                 join({header(2, 8, 10), marker(), r1}) + pad(r2, 104),
                 3,
                 {},
                 true,
                 "",
                 0,
                 {1},
                 0,
                 1,
                 {},
                 {{MFS, 0, 0, 12000.5}}});
    // Line ends: CRLF counts as one character.
    c.push_back({"crlf_row_of_103_characters_is_short",
                 join({header(2, 8, 10), marker(), pad(r1, 103), pad(r2, 104), rmsA, sigA}, "\r\n"),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {2},
                 1,
                 1,
                 {},
                 {{CFS, 0, 0, 12000.25}, {SIGMA, 0, 0, 3.5}}});
    // Zero fill: a field without a number reads 0.
    c.push_back(
        {"blank_fields_read_zero",
         join({header(2, 8, 10), marker(), "   19:                                            0.00000",
               "    2:  1", rmsA, "short"}),
         3,
         {},
         true,
         "",
         1,
         {2},
         0,
         2,
         {},
         {{QN, 0, 0, 0, 0},
          {CFS, 0, 0, 0},
          {UNC, 0, 0, 0},
          {QN, 0, 1, 1, 0},
          {QN, 0, 1, 0, 1},
          {MFS, 0, 1, 0},
          {SIGMA, 0, 0, 0}}});
    // Lines longer than 259 characters are read in pieces.
    c.push_back({"long_line_pieces_are_examined_alone",
                 join({header(1, 8, 10), std::string(259, 'x') + rmsA, sigA, marker(),
                       r1 + std::string(200, ' ') + "9", rmsB, sigB}),
                 3,
                 {},
                 true,
                 "",
                 2,
                 {0, 1},
                 1,
                 0,
                 {},
                 {{RMS, 0, 0, 0.25}, {SIGMA, 0, 0, 3.5}, {LONGROW, 1, 0, 1}, {RMS, 1, 0, 0.125}}});

    // The header is looked for in the first 5000 lines (pieces of over-long lines count as lines).
    c.push_back({"header_on_line_5000_is_read",
                 lines(4999, "x") + join({header(1, 8, 10), marker(), r1, rmsA, sigA}),
                 3,
                 {},
                 true,
                 "",
                 1,
                 {1},
                 0,
                 1,
                 {1, 8, 10},
                 {{MFS, 0, 0, 12000.5}}});
    c.push_back({"no_header_in_first_5000_lines_is_refused",
                 lines(5000, "x") + join({header(1, 8, 10), marker(), r1, rmsA, sigA}),
                 3,
                 {},
                 false,
                 "no header (\"LINES REQUESTED=\") in its first 5000 lines"});
    // A stream of zeros has no line end, so only the cutting into pieces of 259 characters bounds
    // the search. The 5000 * 259 + 1 zeros fill all 5000 pieces and one character more, which
    // keeps the real header out of reach.
    c.push_back({"endless_zeros_are_refused_after_5000_pieces",
                 std::string(5000 * 259 + 1, '\0') + join({header(1, 8, 10)}),
                 3,
                 {},
                 false,
                 "in its first 5000 lines: not a fit listing"});
    c.push_back({"layout_of_1998_is_named_past_the_line_bound",
                 join({top, " LINES REQUESTED = 9991 NUMBER OF PARAMETERS=  35 NUMBER OF ITERATIONS=  9"}) +
                     lines(5000, r1) + join({header(1, 8, 10)}),
                 3,
                 {},
                 false,
                 "in its first 5000 lines: its header says \"LINES REQUESTED =\""});

    // Refused listings.
    c.push_back({"no_header_is_refused",
                 join({top, marker(), r1, rmsA, sigA}),
                 3,
                 {},
                 false,
                 "no \"LINES REQUESTED=\" line"});
    // The two layouts are told apart by the one blank in "LINES REQUESTED =". The message quotes
    // it, so the user learns which kind of file was given.
    c.push_back({"layout_of_1998_is_refused",
                 join({top, " LINES REQUESTED = 9991 NUMBER OF PARAMETERS=  35 NUMBER OF ITERATIONS=  9",
                       marker(), r1}),
                 3,
                 {},
                 false,
                 "LINES REQUESTED ="});
    // Three counts are needed and each is found by its equals sign, so a line with two can't
    // supply them all. That is a refusal, unlike a third count that is there but doesn't scan.
    c.push_back({"two_equals_signs_are_refused",
                 join({"LINES REQUESTED=  3 NUMBER OF PARAMETERS=  8", marker(), r1}),
                 3,
                 {},
                 false,
                 "fewer than three \"=\""});
    c.push_back({"negative_line_count_is_refused",
                 join({header(-3, 8, 10), marker(), r1}),
                 3,
                 {},
                 false,
                 "negative"});
    // The listing itself is fine here; it is the caller's argument that is refused. Zero is
    // allowed, as an earlier case shows.
    c.push_back({"negative_dqn_is_refused",
                 join({header(3, 8, 10), marker(), r1}),
                 -1,
                 {},
                 false,
                 "quantum numbers"});
    return c;
}

class ScanCase : public testing::TestWithParam<Case> {};

// Runs one case in two branches. A refusal must leave the store as it was given, while a reading
// must set every figure and keep the arrays of each table at matching lengths.
TEST_P(ScanCase, ReadsAsExpected) {
    const Case& c = GetParam();
    FitStore before = c.before;
    // A block count that no listing here has. After a refusal it must still be 42, and after a
    // reading it must be gone, so either mistake is seen.
    before.nblocks = 42;
    FitStore st = before;
    ScanResult res = scan_text(c.text, c.dqn, st);
    ASSERT_EQ(res.ok, c.ok) << res.reason;
    if (!c.ok) {
        EXPECT_NE(res.reason.find(c.reason), std::string::npos) << res.reason;
        EXPECT_EQ(st.nblocks, 42);
        EXPECT_EQ(st.nlines, before.nlines);
        EXPECT_EQ(st.nlong, before.nlong);
        // Holds because no case starts with tables of its own; a case that did would need a
        // comparison with them here.
        EXPECT_TRUE(st.tables.empty());
        return;
    }
    EXPECT_EQ(st.dqn, c.dqn);
    EXPECT_EQ(st.nblocks, c.nblocks);
    // One entry per block, also where a sigma is missing, so rms and sigma can share an index. The
    // tables may be one more, which is why their rows are compared as a separate list.
    EXPECT_EQ(st.rms.size(), static_cast<std::size_t>(c.nblocks));
    EXPECT_EQ(st.sigma.size(), static_cast<std::size_t>(c.nblocks));
    std::vector<int> rows;
    for (const FitTable& t : st.tables) {
        rows.push_back(t.rows);
        std::size_t n = static_cast<std::size_t>(t.rows);
        // Two states per row with dqn numbers each: 3 rows at dqn 3 need 3 * 2 * 3 = 18 entries.
        EXPECT_EQ(t.QN.size(), n * 2 * static_cast<std::size_t>(c.dqn));
        EXPECT_EQ(t.mfs.size(), n);
        EXPECT_EQ(t.cfs.size(), n);
        EXPECT_EQ(t.res.size(), n);
        EXPECT_EQ(t.unc.size(), n);
        EXPECT_EQ(t.longrow.size(), n);
        // A row is either long or short, so the two counts of a table must add up to its rows.
        EXPECT_EQ(t.nlong + t.nshort, t.rows);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(st.nlong, c.nlong);
    EXPECT_EQ(st.nshort, c.nshort);
    if (!c.counts.empty()) {
        EXPECT_EQ(st.nlines, c.counts[0]);
        EXPECT_EQ(st.nparams, c.counts[1]);
        EXPECT_EQ(st.niter, c.counts[2]);
    }
    for (const Probe& p : c.probes) {
        // NaN compares unequal even to itself, so an expected NaN needs its own check. Other
        // values may differ by a few units in the last place, which is what EXPECT_DOUBLE_EQ
        // allows.
        if (std::isnan(p.v)) {
            EXPECT_TRUE(std::isnan(value(st, p))) << "field " << p.f << " b " << p.b;
        } else {
            EXPECT_DOUBLE_EQ(value(st, p), p.v)
                << "field " << p.f << " b " << p.b << " i " << p.i << " k " << p.k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, ScanCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Compares two scans exactly, number by number. The vectors are compared with ==, so a NaN sigma
// would count as a difference: listings passed through here need a sigma line after each RMS line.
void expect_same(const FitStore& a, const FitStore& b) {
    EXPECT_EQ(a.nblocks, b.nblocks);
    EXPECT_EQ(a.nlines, b.nlines);
    EXPECT_EQ(a.nlong, b.nlong);
    EXPECT_EQ(a.nshort, b.nshort);
    EXPECT_EQ(a.rms, b.rms);
    EXPECT_EQ(a.sigma, b.sigma);
    // Has to stop this helper when it fails, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (std::size_t i = 0; i < a.tables.size(); ++i) {
        EXPECT_EQ(a.tables[i].QN, b.tables[i].QN);
        EXPECT_EQ(a.tables[i].mfs, b.tables[i].mfs);
        EXPECT_EQ(a.tables[i].cfs, b.tables[i].cfs);
        EXPECT_EQ(a.tables[i].res, b.tables[i].res);
        EXPECT_EQ(a.tables[i].unc, b.tables[i].unc);
        EXPECT_EQ(a.tables[i].longrow, b.tables[i].longrow);
    }
}

// Two unlike blocks: three short rows with an exclusion marker before the second, then a long and
// a short row. Header count, marker handling, row length and block order all have a part in
// reading it.
const std::string two_blocks = join({header(3, 8, 10), marker(), r1, excluded(), r2, r3, rmsA, sigA, marker(),
                                     row(blend(1, {1}, 10.5, 10.25, 10.375)), r2, rmsB, sigB});

// Each line end is replaced and nothing else changes, so any difference comes from the carriage
// return being taken as part of a line.
TEST(Scan, CrlfListingReadsLikeLf) {
    std::string crlf;
    for (char ch : two_blocks) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    FitStore a, b;
    ASSERT_TRUE(scan_text(two_blocks, 3, a).ok);
    ASSERT_TRUE(scan_text(crlf, 3, b).ok);
    expect_same(a, b);
    // The blend row must still be the only long one, since the length that decides it must not
    // include the line end.
    EXPECT_EQ(b.tables.at(1).nlong, 1);
}

// Reads the same bytes through a file and from memory. The header asks for 100000 lines so that it
// doesn't cut off the 6000 rows.
TEST(Scan, StreamReadsLikeText) {
    // Large enough to cross the stream's chunk boundaries with CRLF line ends.
    std::string big = header(100000, 8, 10) + "\r\n" + marker() + "\r\n";
    // Frequencies rise with the row number, so a row lost or read twice at a chunk boundary shifts
    // all the later ones. The last must be 1000 + 6000 = 7000.
    for (int i = 1; i <= 6000; ++i) big += row(r(i, {i % 50, 1, 2}, 1000.0 + i, 1000.5 + i)) + "\r\n";
    big += rmsA + "\r\n" + sigA + "\r\n";
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(big.data(), 1, big.size(), f);
    // The file was just written and stands at its end. Going back to the start is also what the C
    // library requires between writing to a stream and reading from it.
    std::rewind(f);
    FitStore a, b;
    ASSERT_TRUE(scan_stream(f, 3, a).ok);
    std::fclose(f);
    ASSERT_TRUE(scan_text(big, 3, b).ok);
    expect_same(a, b);
    ASSERT_EQ(a.tables.at(0).rows, 6000);
    EXPECT_EQ(a.tables[0].mfs.back(), 7000.0);
    EXPECT_EQ(a.tables[0].nshort, 6000);
}

// The second store keeps the first one's counts and loses its tables and block figures, as when a
// listing is loaded again over an earlier one. Nothing may add up or carry over from the counts
// already there.
TEST(Scan, LoadingTwiceGivesTheSameStore) {
    FitStore first;
    ASSERT_TRUE(scan_text(two_blocks, 3, first).ok);
    FitStore second = first;
    second.tables.clear();
    second.rms.clear();
    second.sigma.clear();
    ASSERT_TRUE(scan_text(two_blocks, 3, second).ok);
    expect_same(first, second);
}

// Rows of one table share their numbers' layout, and a row read after rows of the same layout may be
// read differently from one read first: both must give the same store, to the bit. Each variant changes
// one number of a row that follows rows of the base layout.
TEST(Scan, ARowReadsTheSameWhateverTheRowsBeforeIt) {
    // One short and one long row, so that rows after them meet both layouts. They also serve as
    // the rows the variants are made from.
    const std::string base_short = row(r(7, {3, 1, 2, 2, 1, 1}, 23456.789, 23457.289));
    const std::string base_long = row(blend(8, {7, 2, 6, 6, 2, 5}, 101234.678, 101234.178, 101234.928));
    std::vector<std::string> variants;
    for (const std::string& base : {base_short, base_long}) {
        // The unchanged row is a variant too: the plain case must agree as well.
        variants.push_back(base);
        // Every number of the row (each run of characters after the quantum numbers), changed in turn.
        for (std::size_t at = 43; at < base.size(); ++at) {
            // Stops only where a number begins, at a non-blank with a blank before it. Counting
            // from 43 skips the seven characters of line number and colon and twelve
            // quantum-number places of three: 7 + 36 = 43.
            if (base[at] == ' ' || base[at - 1] != ' ') continue;
            std::size_t end = base.find(' ', at);
            if (end == std::string::npos) end = base.size();
            std::string num = base.substr(at, end - at);
            // Each edit starts from a fresh copy of the base row, so a variant differs in one spot
            // only. Edits that add or drop characters move all that follows, which is part of what
            // is tried.
            auto with = [&](std::size_t from, std::size_t len, const std::string& text) {
                std::string v = base;
                v.replace(from, len, text);
                variants.push_back(v);
            };
            with(at - 1, 1, "-");                               // a sign where a blank stood
            with(at - 1, 1, "+");                               // a plus sign
            with(at - 1, 1, "\t");                              // a tab before the number
            with(at - 2, 2, "5-");                              // a sign touching the text before
            with(at - 2, 2, "--");                              // two signs
            with(at, 1, "");                                    // one digit fewer
            with(at, 0, "9");                                   // one digit more (touching the number before)
            with(at - 1, 1, "");                                // the number moved left by one
            with(at + 1, 1, "x");                               // a letter among the digits
            with(at, num.size(), std::string(num.size(), ' ')); // no number at all
            with(end, 0, "e3");                                 // an exponent
            with(end, 0, "7");                                  // a digit more after the point
            with(end, 0, "x");                                  // a letter right after it
            with(end, 0, "-5");                                 // another number touching it
            with(at, num.size(), "12345678.5");                 // eight digits before the point
            with(at, num.size(), "1.12345678");                 // eight after it
            with(at, num.size(), ".5");                         // none before the point
            with(at, num.size(), "5.");                         // none after it
            with(at, num.size(), "5");                          // no point
            with(end, base.size() - end, "");                   // the line ends with the number
        }
    }
    for (const std::string& v : variants) {
        SCOPED_TRACE(v);
        FitStore alone, after;
        // Here the variant is the first row the scan meets, so nothing read earlier can affect it.
        ASSERT_TRUE(scan_text(join({header(1, 8, 10), marker(), v, rmsA, sigA}), 3, alone).ok);
        // The same row now follows four rows of both layouts and opens the second table, so
        // whatever the scan remembers from them is in force. The header count of 4 leaves room for
        // them all.
        ASSERT_TRUE(scan_text(join({header(4, 8, 10), marker(), base_short, base_long, base_short, base_long,
                                    rmsA, sigA, marker(), v, rmsA, sigA}),
                              3, after)
                        .ok);
        const FitTable& a = alone.tables.at(0);
        const FitTable& b = after.tables.at(1);
        ASSERT_EQ(a.rows, 1);
        ASSERT_EQ(b.rows, 1);
        // Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ here, and a
        // last-digit difference between two ways of converting a number isn't forgiven.
        for (auto [x, y] : {std::pair{a.mfs[0], b.mfs[0]}, std::pair{a.cfs[0], b.cfs[0]},
                            std::pair{a.res[0], b.res[0]}, std::pair{a.unc[0], b.unc[0]}})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)) << x << " " << y;
        EXPECT_EQ(a.longrow, b.longrow);
        EXPECT_EQ(a.QN, b.QN);
    }
    // Guards the loop above, which would pass with nothing to try if the numbers weren't found.
    // There are 20 edits per number and two base rows, so nine numbers give 182 variants and ten
    // give 202.
    EXPECT_GT(variants.size(), 200u);
}

// "%d" on a field's characters alone, 0 when no number stands there: the reading every quantum-number
// field must get, whatever way it is read.
int plain_field(const std::string& f) {
    int v = 0;
    return std::sscanf(f.c_str(), "%d", &v) == 1 ? v : 0;
}

// Quantum-number fields are read two at a time when both have the usual form; every other form, in
// either place of a pair, must read as the field alone would.
TEST(Scan, EveryFormOfAQuantumNumberFieldReadsAsItself) {
    // Every form is exactly three characters wide, so putting one in moves no other column.
    const std::vector<std::string> fields = {"  7",  " 17",  "117", "007", " 07", "  0", "   ",
                                             " -1",  "-12",  "+12", "1 2", "12 ", "1  ", " 1 ",
                                             "\t 7", " \t7", "x12", "1x2", "99x", "- 1"};
    const std::string base = row(r(3, {4, 2, 3, 3, 1, 2}, 23456.789, 23457.289));
    for (const std::string& f : fields)
        for (int k = 0; k < 6; ++k) {
            std::string v = base;
            // Fields start after the five places of the line number, the colon and a blank, so
            // field k begins at 7 + 3k; field 5 covers characters 22 to 24. All six fields are
            // then checked, since a bad form must not disturb the other one of its pair.
            v.replace(7 + 3 * static_cast<std::size_t>(k), 3, f);
            SCOPED_TRACE("field " + std::to_string(k) + " \"" + f + "\"");
            FitStore st;
            ASSERT_TRUE(scan_text(join({header(1, 8, 10), marker(), v, rmsA, sigA}), 3, st).ok);
            const FitTable& t = st.tables.at(0);
            ASSERT_EQ(t.rows, 1);
            for (int q = 0; q < 6; ++q)
                EXPECT_EQ(t.QN.at(static_cast<std::size_t>(q)), plain_field(v.substr(7 + 3 * q, 3))) << q;
        }
}

// A row starts with blanks and one line number before its colon, checked in one step for the usual
// five to seven places; every other start must read as before.
TEST(Scan, RowStartsReadAsRowsOnlyWithOneLineNumber) {
    // Cuts off the five places of the line number and keeps the row from its colon on, so each
    // start below can be put in front.
    const std::string rest = row(r(1, {1, 0, 1, 0, 0, 0}, 12000.5, 12000.25)).substr(5);
    struct Start {
        std::string text;
        bool row;
    };
    for (const Start& s : std::vector<Start>{{"    1", true},
                                             {"99999", true},
                                             {"00012", true},
                                             {"\t  12", true},
                                             {"   12", true},
                                             {" 1 12", false},
                                             {"1    ", false},
                                             {"     ", false},
                                             {"  -12", false},
                                             {"  x12", false},
                                             {"123456", true},
                                             {"1234567", true},
                                             {" 123456", true},
                                             {"123 567", false},
                                             {"12345-7", false},
                                             {"   7", true}}) {
        SCOPED_TRACE("\"" + s.text + "\"");
        FitStore st;
        // The known row r1 opens the table, so a start that isn't accepted shows as a table of one
        // row rather than as a missing one.
        ASSERT_TRUE(scan_text(join({header(2, 8, 10), marker(), r1, s.text + rest, rmsA, sigA}), 3, st).ok);
        ASSERT_EQ(st.tables.at(0).rows, s.row ? 2 : 1);
        if (s.row) {
            // The starts that count as rows are four to seven characters long, so the frequency
            // stands at different columns and must be found by the colon, not at a fixed place.
            EXPECT_EQ(st.tables[0].mfs.at(1), 12000.5);
            EXPECT_EQ(st.tables[0].line.at(1), std::stoi(s.text));
        }
    }
}

// Line ends and exclusion markers are found in one pass over each line, in steps of a few bytes: a
// marker anywhere in lines of every length, and a stray '*' that is no marker, must be read alike.
TEST(Scan, MarkersAndLineEndsAtEveryPlace) {
    const std::string mark = excluded();
    for (const char* eol : {"\n", "\r\n"})
        for (std::size_t pad = 0; pad < 70; ++pad) {
            SCOPED_TRACE("pad " + std::to_string(pad) + (eol[0] == '\r' ? " CRLF" : " LF"));
            const std::string marked = std::string(pad, ' ') + mark + std::string(pad % 37, ' ');
            // A '*' after the numbers (within a long line's first piece or past it) marks nothing.
            const std::string starred = r2 + std::string(pad, ' ') + "*";
            // Four rows and two markers give the flags 0, 1, 0, 1. The starred row is flagged
            // because of the marker before it; its own '*' must neither split it nor flag r3,
            // which follows.
            FitStore st;
            ASSERT_TRUE(
                scan_text(
                    join({header(4, 8, 10), marker(), r1, marked, starred, r3, marked, r1, rmsA, sigA}, eol),
                    3, st)
                    .ok);
            const FitTable& t = st.tables.at(0);
            ASSERT_EQ(t.rows, 4);
            EXPECT_EQ(t.excluded, (std::vector<unsigned char>{0, 1, 0, 1}));
            EXPECT_EQ(t.mfs, (std::vector<double>{12000.5, 24000.125, 36000.75, 12000.5}));
        }
}

// The header's 99999 is only an upper bound, and room for that many rows must not remain held once
// 1000 have been read.
TEST(Scan, MemoryFollowsRowsRead) {
    std::string text = header(99999, 8, 100) + "\n" + marker() + "\n";
    for (int i = 1; i <= 1000; ++i) text += row(r(i, {1, 2, 3}, 100.0 + i, 100.0 + i)) + "\n";
    text += rmsA + "\n" + sigA + "\n";
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.tables.size(), 1u);
    EXPECT_EQ(st.tables[0].rows, 1000);
    EXPECT_LE(st.tables[0].mfs.capacity(), 1000u);
    EXPECT_LE(st.tables[0].QN.capacity(), 6000u);
    EXPECT_LE(st.tables[0].est_err.capacity(), 1000u);
    EXPECT_LE(st.tables[0].excluded.capacity(), 1000u);
    EXPECT_LE(st.tables[0].line.capacity(), 1000u);
    // Blend figures take room only when a long row brings them, and this table has none.
    EXPECT_EQ(st.tables[0].blends.capacity(), 0u);
    // The rows (with their exclusion flag, estimated error and line number; short rows keep no blend
    // figures), the RMS pair, and the one block's own figures (no parameters).
    EXPECT_EQ(st.iterations.size(), 1u);
    // Per row, 7 ints are six quantum numbers and the line number, 5 doubles are the four numbers
    // read back elsewhere plus the estimated error, and 2 bytes are the two flags. With ints of 4
    // bytes and doubles of 8 that is 70 bytes, or 70000 for the table. A new per-row array has to
    // be added to this sum.
    EXPECT_EQ(store_bytes(st), 1000u * (7 * sizeof(int) + 5 * sizeof(double) + 2) + 2 * sizeof(double) +
                                   sizeof(IterationInfo));
}

// A listing whose tables need gigabytes (two million rows of 100 quantum numbers each, as "1:" rows
// in 6 MB) under an address-space limit: refused for memory, with the store left as it came.
TEST(Scan, RunningOutOfMemoryIsARefusal) {
    if (child::under_asan) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const std::string text = out_of_memory_listing();
    // The checks run in the child as return codes, because the limit must not apply to the test
    // program itself. 256u << 20 is 256 MiB, while the quantum numbers alone need 2000000 * 200 *
    // 4 bytes, about 1.6 GB.
    int code = child::in_child(
        [&] {
            FitStore st;
            // Values the listing wouldn't leave in place, so that code 3 tells a store changed
            // halfway from one left alone.
            st.nlines = 7;
            st.nblocks = 3;
            ScanResult r = scan_text(text, 100, st);
            if (r.ok) return 1;
            if (r.reason != "not enough memory to read it") return 2;
            return st.nlines == 7 && st.nblocks == 3 && st.tables.empty() ? 0 : 3;
        },
        256u << 20);
    EXPECT_EQ(code, 0) << "1: read, 2: another reason, 3: store changed, 128+: killed";
    // The same listing is read where the memory is there.
    FitStore st;
    // Run in the test program, without the limit, and with 2 quantum numbers per state instead of
    // 100. That takes 16 bytes a row, 32 MB in all, and shows that the refusal came from the
    // memory and not from the text.
    ScanResult r = scan_text(text, 2, st);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(st.tables.at(0).rows, 2000000);
}

// A header asking far more lines than the file holds, read with 100 quantum numbers per state: the
// first table's room follows the rows the file holds, not the most its 3 MB could hold (a million "1:"
// rows, 800 MB of quantum numbers). Read under an address-space limit far below that.
TEST(Scan, FirstTableRoomFollowsTheRowsHeld) {
    if (child::under_asan) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    // Two thousand million still fits in an int, so the count itself is valid and only the room
    // made for it is at stake.
    std::string text = header(2000000000, 8, 1) + "\n" + marker() + "\n";
    for (int i = 1; i <= 1000; ++i) text += row(r(i, {1, 2, 3}, 100.0 + i, 100.0 + i)) + "\n";
    text += rmsA + "\n" + sigA + "\n";
    while (text.size() < (3u << 20)) text += " NORMALIZED DIAGONAL:\n";
    // The 1000 rows need 1000 * 200 * 4 bytes, 800 kB of quantum numbers, so the limit leaves
    // ample room unless space is taken by the header's count or by the file's size.
    int code = child::in_child(
        [&] {
            // From memory, and from a file, which is looked at ahead by reading it where it stands.
            std::FILE* f = std::tmpfile();
            if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 3;
            std::rewind(f);
            // Memory goes first and doesn't touch the file, so the one rewind above is enough.
            // Each turn starts with a new store, so the second can't pass on the first one's rows.
            for (bool from_file : {false, true}) {
                FitStore st;
                ScanResult res = from_file ? scan_stream(f, 100, st) : scan_text(text, 100, st);
                if (!res.ok) return 1;
                if (st.tables.at(0).rows != 1000 || st.nblocks != 1) return 2;
            }
            std::fclose(f);
            return 0;
        },
        256u << 20);
    EXPECT_EQ(code, 0) << "1: refused, 2: read otherwise, 3: no temporary file, 128+: killed";
}

// Follows a store through its life: counts taken from the current one, a scan, the handover, and
// the release. What is installed is shared by the whole program, so the test releases it before it
// ends.
TEST(Store, InstallReplacesAndReleaseFrees) {
    FitStore st = store_counts();
    ASSERT_TRUE(scan_text(two_blocks, 3, st).ok);
    store_install(std::move(st));
    EXPECT_EQ(nblocks, 2);
    EXPECT_EQ(nlines, 3);
    ASSERT_NE(store_table(1), nullptr);
    EXPECT_EQ(store_table(1)->rows, 2);
    // The tables are numbered 0 and 1 here. An index past the end or below zero must give a null
    // pointer, so callers can ask without checking the range first.
    EXPECT_EQ(store_table(2), nullptr);
    EXPECT_EQ(store_table(-1), nullptr);
    EXPECT_EQ(rms.size(), 2u);
    FitStore next = store_counts();
    // The next scan starts from the counts of the listing just installed: 1 is the long-row count
    // of its last table.
    EXPECT_EQ(next.nlong, 1);
    // Frees the tables and block figures but leaves the counts, so after a release nblocks can be
    // 2 while store_table(0) is null. Code that loops over nblocks has to check the pointer.
    store_release();
    EXPECT_TRUE(tables.empty());
    EXPECT_TRUE(rms.empty());
    EXPECT_EQ(store_table(0), nullptr);
    EXPECT_EQ(nblocks, 2); // counts stay
}

} // namespace
