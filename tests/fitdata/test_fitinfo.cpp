// SPDX-License-Identifier: GPL-3.0-or-later
// The fit's own figures (parameters, per-iteration figures, correlations) on small listings of our own,
// on the real listings, and through fitlens-table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "corpus.h"
#include "fitinfo.h"
#include "listing.h"
#include "number_text.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

namespace fs = std::filesystem;

// What the listing writes, rounded once: every expected number below is strtod of its text.
double num(const char* text) {
    // With a null end pointer strtod ignores whatever follows the number, so callers pass the bare
    // figure. An error is given as its digits with the power of ten already worked out, as "36e-2"
    // for 28.37(36), so it too is rounded once and can be compared exactly.
    return std::strtod(text, nullptr);
}

// A parameter row in the fitting program's columns: "   4           200        -DJ          -6.6029( 32)E-03
// -0.1029E-03".
std::string prow(int i, long long code, const char* label, const char* value, const char* err,
                 const char* change, const char* exp = "") {
    // The text exp is written twice, after the closing parenthesis and after the change, because
    // both numbers carry the same exponent. The caller pads err to three characters when it wants
    // the blank inside the parentheses, as " 32" for ( 32). The widths are minimums: "E-010" has
    // five characters and pushes the rest of the row one column to the right.
    char b[256];
    std::snprintf(b, sizeof b, "%4d%14lld%11s%17s(%3s)%-4s%13s%-4s", i, code, label, value, err, exp, change,
                  exp);
    return b;
}

// Parameter rows count from the line after this one. Cases that leave it out expect no parameters,
// even where the rest of the block is complete.
const std::string heading =
    "                                NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION";
// Stands above the first table as part of head. It also says MARQUARDT PARAMETER, so every case
// built on head checks that it isn't taken for a block's own line.
const std::string header_marquardt = "  MARQUARDT PARAMETER =0.0000E+000 max (OBS-CALC)/ERROR =1.0000E+003";
// The form a block's own line takes: a blank on both sides of the equals sign and the trust
// expansion after a comma.
const std::string marquardt = "MARQUARDT PARAMETER = 0, TRUST EXPANSION = 1.00";
// Counted once per occurrence within a block, so a block holding it twice has diverging equal to
// 2.
const std::string diverging = "Fit Diverging: restore parameters";
// Used at the top of a listing and again at its end, where it is the line that closes the matrix.
const std::string title = "Made-up molecule, fit figures       Thu Jan  1 00:00:00 2026";

// The figures are passed as text and not as doubles, so forms such as ".13377E-01" reach the
// reader exactly as a listing has them.
std::string avg(const char* mw, const char* ir) {
    char b[128];
    std::snprintf(b, sizeof b, " MICROWAVE AVG =%16s MHz, IR AVG =%15s", mw, ir);
    return b;
}

// This line completes a block: the number of blocks expected in each case is the number of these
// lines in its text.
std::string rms(const char* mw, const char* ir) {
    char b[128];
    std::snprintf(b, sizeof b, " MICROWAVE RMS =%16s MHz, IR RMS =%15s", mw, ir);
    return b;
}

// Supplies the old and new errors when it directly follows the RMS line. Wherever it stands, the
// matrix may begin on the line after it.
std::string end(int it, const char* old_err, const char* new_err) {
    char b[128];
    std::snprintf(b, sizeof b, " END OF ITERATION %2d OLD, NEW RMS ERROR=%15s %15s", it, old_err, new_err);
    return b;
}

// The six integers are two sets of three, which fits the count of 3 that the tests pass to
// scan_text. The residual is computed here, so a row can't disagree with its own two frequencies.
Row rw(int n, double mfs, double cfs) {
    return Row{n, {n, 0, n, 1, 0, 1}, mfs, cfs, mfs - cfs, 0.05, false, 0, 0};
}

const std::string table =
    std::string(marker()) + "\n" + row(rw(1, 12000.5, 12000.25)) + "\n" + row(rw(2, 24000.125, 24000.5));
// Strings at namespace scope are built in order of definition, so this one has to stay below title
// and header_marquardt; above them it would be joined from strings not yet constructed.
const std::string head = title + "\n" + header(2, 8, 10) + "\n" + header_marquardt;

// One parameter to check: block b, row k.
struct ParamProbe {
    // Both b and k count from 0, while index is the number printed in the row and starts at 1. The
    // texts value, error and change go through num; label and written are compared letter by
    // letter.
    int b;
    std::size_t k;
    int index;
    long long code;
    const char* label;
    const char* written;
    const char* value;
    const char* error;
    const char* change;
};

// The figures of block b; a null text is a figure the block lacks.
struct Figures {
    // Each figure starts as null, so a case that names just the leading ones also asserts that the
    // others are absent from the block.
    int b;
    int rejected = 0, diverging = 0;
    const char *marquardt = nullptr, *trust = nullptr, *mw_avg = nullptr, *ir_avg = nullptr,
               *mw_rms = nullptr, *ir_rms = nullptr, *old_err = nullptr, *new_err = nullptr;
};

// Compared in order with the stored correlations; r is the coefficient's text and is converted by
// num.
struct Triple {
    int i, j;
    const char* r;
};

// One made-up listing and what must be read from it. Empty probes or figures check nothing, but
// empty correlations assert that no coefficient was read, since the sizes are compared in every
// case.
struct Case {
    const char* name;
    std::string text;
    // Can be smaller than params.size(): parameters that follow the last RMS line get an entry in
    // iterations without completing a block.
    int nblocks;
    std::vector<std::size_t> params; // rows of every block's entry, one per entry of iterations
    std::vector<ParamProbe> probes{};
    std::vector<Figures> figures{};
    std::vector<Triple> correlations{};
};

// Each case varies one feature of a listing and keeps the rest minimal. Most texts start with head
// and a table, and the expected error of a row is its digits times ten to the power of exponent
// minus decimals.
std::vector<Case> cases() {
    std::vector<Case> c;
    // Labels here hold parentheses, signs, slashes and digits, so the first "(" of a row need not
    // open the error. For 0.6881(118)E-03 there are four decimals and an exponent of -3, which
    // makes the error 118e-7.
    c.push_back(
        {"labels_with_parentheses_signs_and_digits",
         join({head, table, marquardt, heading, prow(1, 99, "E(0)", "28.37", " 36", "-0.00"),
               prow(2, 1099, "A-(B+C)/2", "166639.7699", "252", "0.0000"),
               prow(3, 10000000, "C(Cs)", "0.6881", "118", "-0.0068", "E-03"),
               prow(4, 110010000, "1.5eQq", "1.85561", " 46", "0.00006"),
               prow(5, 40011, "D(B-C)/8", "8.79", "175", "0.00", "E-03"), avg("-0.000094", "0.00000"),
               rms("0.000267", "0.00000"), end(1, "1.05991", "0.85537"), title}),
         1,
         {5},
         {{0, 0, 1, 99, "E(0)", "28.37(36)", "28.37", "36e-2", "-0.00"},
          {0, 1, 2, 1099, "A-(B+C)/2", "166639.7699(252)", "166639.7699", "252e-4", "0.0000"},
          {0, 2, 3, 10000000, "C(Cs)", "0.6881(118)E-03", "0.6881E-03", "118e-7", "-0.0068E-03"},
          {0, 3, 4, 110010000, "1.5eQq", "1.85561(46)", "1.85561", "46e-5", "0.00006"},
          {0, 4, 5, 40011, "D(B-C)/8", "8.79(175)E-03", "8.79E-03", "175e-5", "0.00E-03"}},
         {{0, 0, 0, "0", "1.00", "-0.000094", "0.00000", "0.000267", "0.00000", "1.05991", "0.85537"}}});
    // The exponent scales value, error and change together: 1.2345(7)E+03 has error 7 x 10^(-4+3)
    // = 0.7. E-010 has three exponent digits and gives 46e-12 for -1.46(46). A value without a
    // decimal point, 12345(6), has an error of 6 whole units.
    c.push_back(
        {"exponents_on_value_and_change",
         join({head, table, marquardt, heading, prow(1, 200, "-DJ", "-6.6029", " 32", "-0.1029", "E-03"),
               prow(2, 10000, "A", "1.2345", "  7", "0.0012", "E+03"),
               prow(3, 300, "HJ", "-1.46", " 46", "0.00", "E-010"),
               prow(4, 2199, "HKJ", "6.06306", "155", "-0.00000", "E-06"),
               prow(5, 0, "E", "12345", "  6", "1"), avg(".13377E-01", "-.16151E-04"),
               rms(".29646", ".10015E-03"), end(1, ".44690", ".44690"), title}),
         1,
         {5},
         {{0, 0, 1, 200, "-DJ", "-6.6029(32)E-03", "-6.6029E-03", "32e-7", "-0.1029E-03"},
          {0, 1, 2, 10000, "A", "1.2345(7)E+03", "1.2345E+03", "7e-1", "0.0012E+03"},
          {0, 2, 3, 300, "HJ", "-1.46(46)E-010", "-1.46E-010", "46e-12", "0.00E-010"},
          {0, 3, 4, 2199, "HKJ", "6.06306(155)E-06", "6.06306E-06", "155e-11", "-0.00000E-06"},
          {0, 4, 5, 0, "E", "12345(6)", "12345", "6e0", "1"}},
         {{0, 0, 0, "0", "1.00", ".13377E-01", "-.16151E-04", ".29646", ".10015E-03", ".44690", ".44690"}}});
    // Zero digits in the parentheses are a real error of 0, not a missing one, and the row is kept
    // like any other. The nine decimals of the value don't change that.
    c.push_back(
        {"error_zero_is_a_fixed_parameter",
         join({head, table, marquardt, heading, prow(1, 100, "B", "5490.000000000", "  0", "0.000000000"),
               prow(2, 3099, "HK", "0.051000000", "  0", "0.000000000", "E-03"), avg("0.1", "0.0"),
               rms("0.2", "0.0"), end(1, "1.0", "1.0"), title}),
         1,
         {2},
         {{0, 0, 1, 100, "B", "5490.000000000(0)", "5490.000000000", "0e-9", "0.000000000"},
          {0, 1, 2, 3099, "HK", "0.051000000(0)E-03", "0.051000000E-03", "0e-12", "0.000000000E-03"}}});
    // The second block has two diverging lines and two Marquardt lines; it must count 2 and keep
    // 0.00542558 and 0.38 from the later line. The 22 rejected lines belong to the first block,
    // and the second goes back to 0.
    c.push_back({"diverging_iteration_takes_the_blocks_last_marquardt_line",
                 join({head,
                       table,
                       "   22 Lines rejected from fit",
                       marquardt,
                       heading,
                       prow(1, 10000, "A", "1209.4833", "313", "-171.5167"),
                       avg("-422.148777", "0.00000"),
                       rms("440.062256", "0.00000"),
                       end(1, "29337.48442", "4589.89120"),
                       table,
                       diverging,
                       marquardt,
                       diverging,
                       "MARQUARDT PARAMETER = 0.00542558, TRUST EXPANSION = 0.38",
                       heading,
                       prow(1, 10000, "A", "1223.732", " 56", "14.249"),
                       avg("9.402091", "0.00000"),
                       rms("73.715813", "0.00000"),
                       end(2, "4914.38765", "4715.21581"),
                       title}),
                 2,
                 {1, 1},
                 {{1, 0, 1, 10000, "A", "1223.732(56)", "1223.732", "56e-3", "14.249"}},
                 {{0, 22, 0, "0", "1.00", "-422.148777", "0.00000", "440.062256", "0.00000", "29337.48442",
                   "4589.89120"},
                  {1, 0, 2, "0.00542558", "0.38", "9.402091", "0.00000", "73.715813", "0.00000", "4914.38765",
                   "4715.21581"}}});
    // The middle block has neither a heading nor a Marquardt line. Its entry must still exist and
    // stay empty, so that the third block sits at index 2, and nothing may be carried over from
    // the first block.
    c.push_back({"block_without_parameters",
                 join({head, table, marquardt, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"),
                       prow(2, 20000, "B", "2.5", " 2", "0.5"), rms("0.5", "0.0"), end(1, "2.0", "1.0"),
                       table, rms("0.25", "0.0"), end(2, "1.0", "0.75"), table, marquardt, heading,
                       prow(1, 10000, "A", "1.25", " 1", "-0.25"), prow(2, 20000, "B", "2.75", " 2", "0.25"),
                       rms("0.125", "0.0"), end(3, "0.75", "0.5"), title}),
                 3,
                 {2, 0, 2},
                 {{2, 1, 2, 20000, "B", "2.75(2)", "2.75", "2e-2", "0.25"}},
                 {{1, 0, 0, nullptr, nullptr, nullptr, nullptr, "0.25", "0.0", "1.0", "0.75"}}});
    // The line above the first table holds 1.0000E-010, yet block 0 must have no Marquardt figure.
    // The second block's line stops after its number, so the parameter is read and the trust
    // expansion stays absent.
    c.push_back(
        {"header_marquardt_line_is_no_blocks",
         join({title, header(2, 8, 10), "  MARQUARDT PARAMETER=1.0000E-010 max (OBS-CALC)/ERROR =1.0000E+006",
               table, rms("0.5", "0.0"), end(1, "2.0", "1.0"), table, "MARQUARDT PARAMETER = 1e-010",
               rms("0.25", "0.0"), end(2, "1.0", "0.75"), title}),
         2,
         {0, 0},
         {},
         {{0, 0, 0, nullptr, nullptr, nullptr, nullptr, "0.5", "0.0", "2.0", "1.0"},
          {1, 0, 0, "1e-010", nullptr, nullptr, nullptr, "0.25", "0.0", "1.0", "0.75"}}});
    // Coefficients after the first END OF ITERATION line are dropped when another table follows,
    // and the title line stops the reading before the final 0.250000. Diagonal entries and both
    // orders of a pair are stored as they come.
    c.push_back({"matrix_of_the_last_iteration_only",
                 join({head, table, rms("0.5", "0.0"), end(1, "2.0", "1.0"), "  1  2  0.500000", table,
                       rms("0.25", "0.0"), end(2, "1.0", "0.75"), "  1  1  1.000000  1  2  0.708367",
                       "  2  1  0.708367  2  2  1.000000", title, "  1  2  0.250000"}),
                 2,
                 {0, 0},
                 {},
                 {},
                 {{1, 1, "1.000000"}, {1, 2, "0.708367"}, {2, 1, "0.708367"}, {2, 2, "1.000000"}}});
    // The file ends inside the matrix, without an end of line: that unfinished line is not read (its last
    // coefficient may be cut short), the lines before it are.
    c.push_back({"matrix_cut_by_the_end_of_the_file",
                 join({head, table, rms("0.5", "0.0"), end(1, "2.0", "1.0"),
                       "  1  2  0.708367  1  3  0.743651  2  1  0.708367  2  3  0.819889"}) +
                     "  3  1  0.743651  3",
                 1,
                 {0},
                 {},
                 {},
                 {{1, 2, "0.708367"}, {1, 3, "0.743651"}, {2, 1, "0.708367"}, {2, 3, "0.819889"}}});
    // Each triple fills columns of 3, 3 and 10 characters, and nothing else separates them. "
    // 9100  0.010872" is therefore 9, 100 and 0.010872, and "-0.500000100101" is the end of one
    // triple and the indices 100 and 101 of the next. Splitting on blanks would misread both.
    c.push_back(
        {"three_digit_indices_touch",
         join({head, table, rms("0.5", "0.0"), end(1, "2.0", "1.0"),
               "  9100  0.010872 99100 -0.500000100101  0.250000", "100  1 -0.125000", title}),
         1,
         {0},
         {},
         {},
         {{9, 100, "0.010872"}, {99, 100, "-0.500000"}, {100, 101, "0.250000"}, {100, 1, "-0.125000"}}});
    // The empty line closes the list, so the third row is not read although it is well formed.
    // This is what keeps row-like text further down out of the parameters.
    c.push_back({"parameters_end_at_the_first_other_line",
                 join({head, table, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"),
                       prow(2, 20000, "B", "2.5", " 2", "0.5"), "", prow(3, 30000, "C", "3.5", " 3", "0.5"),
                       rms("0.5", "0.0"), end(1, "2.0", "1.0"), title}),
                 1,
                 {2}});
    // The list starts afresh at each heading. Of the three rows in this block the one after the
    // second heading remains, with 1.75 in place of 1.5; the count would be 3 if rows were
    // appended.
    c.push_back(
        {"second_heading_in_a_block_replaces_the_first",
         join({head, table, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"),
               prow(2, 20000, "B", "2.5", " 2", "0.5"), avg("0.1", "0.0"), heading,
               prow(1, 10000, "A", "1.75", " 1", "0.25"), rms("0.5", "0.0"), end(1, "2.0", "1.0"), title}),
         1,
         {1},
         {{0, 0, 1, 10000, "A", "1.75(1)", "1.75", "1e-2", "0.25"}}});
    // There is one RMS line and so one block, but two entries: the row read after it goes to index
    // 1, not to the completed block at index 0. A loop over iterations must therefore not assume
    // nblocks entries.
    c.push_back({"parameters_after_the_last_rms_pair_sit_at_its_index",
                 join({head, table, rms("0.5", "0.0"), end(1, "2.0", "1.0"), table, heading,
                       prow(1, 10000, "A", "1.5", " 1", "0.5"), title}),
                 1,
                 {0, 1},
                 {{1, 0, 1, 10000, "A", "1.5(1)", "1.5", "1e-1", "0.5"}}});
    // Another line stands between the RMS line and the END line, so the old and new errors stay
    // absent. The matrix is still tied to the END line: 0.500000 before it is ignored and 0.250000
    // after it is read.
    c.push_back({"end_of_iteration_line_away_from_the_rms_pair_still_starts_the_matrix",
                 join({head, table, rms("0.5", "0.0"), " something else", "  1  2  0.500000",
                       end(1, "2.0", "1.0"), "  1  2  0.250000", title}),
                 1,
                 {0},
                 {},
                 {{0, 0, 0, nullptr, nullptr, nullptr, nullptr, "0.5", "0.0", nullptr, nullptr}},
                 {{1, 2, "0.250000"}}});
    // The heading comes before the table here. The row above the table is kept, and the one below
    // it is not, because the table has closed the list.
    c.push_back(
        {"table_ends_the_parameters",
         join({head, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"), table,
               prow(2, 20000, "B", "2.5", " 2", "0.5"), rms("0.5", "0.0"), end(1, "2.0", "1.0"), title}),
         1,
         {1}});
    return c;
}

// Compares doubles exactly, which works because both sides come from one conversion of the same
// decimal text. The ASSERT leaves this helper before an empty optional is dereferenced; the
// calling test goes on to the next figure.
void expect_figure(const std::optional<double>& got, const char* text, const char* what, int b) {
    if (!text) {
        EXPECT_FALSE(got.has_value()) << what << " of block " << b << " is " << got.value_or(0);
    } else {
        ASSERT_TRUE(got.has_value()) << what << " of block " << b;
        EXPECT_EQ(*got, num(text)) << what << " of block " << b;
    }
}

// Changes nothing but line ends, so a text that stops in the middle of a line still stops there.
std::string crlf(const std::string& lf) {
    std::string s;
    for (char ch : lf) s += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return s;
}

// Runs once for each entry of cases(), so a new case needs no new test code.
class FitInfoCase : public testing::TestWithParam<Case> {};

// Reads each listing twice, with LF and with CRLF line ends, and expects the same result. A
// carriage return left on a line would show up as a lost row, figure or coefficient.
TEST_P(FitInfoCase, ReadsAsExpected) {
    const Case& c = GetParam();
    // Both texts stay in this array while the loop runs, and the trace below tells them apart by
    // address.
    const std::string texts[] = {c.text, crlf(c.text)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(&text == &texts[0] ? "LF" : "CRLF");
        // A new store for each reading, so nothing from the LF pass can satisfy a check in the
        // CRLF pass.
        FitStore st;
        ScanResult res = scan_text(text, 3, st);
        ASSERT_TRUE(res.ok) << res.reason;
        EXPECT_EQ(st.nblocks, c.nblocks);
        // Has to stop the test on a mismatch, because the loop below indexes iterations by the
        // positions in c.params.
        ASSERT_EQ(st.iterations.size(), c.params.size());
        for (std::size_t b = 0; b < c.params.size(); ++b) {
            const std::vector<FitParam>& ps = st.iterations[b].params;
            EXPECT_EQ(ps.size(), c.params[b]) << "block " << b;
            // The finished lists must hold no spare room, so the reader has to trim them after
            // growing them row by row. The same is asked of the correlations at the end.
            EXPECT_EQ(ps.capacity(), ps.size()) << "block " << b;
        }
        for (const ParamProbe& p : c.probes) {
            SCOPED_TRACE(p.written);
            // Uses at() because the row count above is checked with EXPECT, which doesn't stop the
            // test. A missing row then throws here and is reported, where plain indexing would
            // read past the end.
            const FitParam& got = st.iterations.at(static_cast<std::size_t>(p.b)).params.at(p.k);
            EXPECT_EQ(got.index, p.index);
            EXPECT_EQ(got.code, p.code);
            EXPECT_EQ(got.label, p.label);
            EXPECT_EQ(got.written, p.written);
            EXPECT_EQ(got.value, num(p.value));
            EXPECT_EQ(got.error, num(p.error));
            EXPECT_EQ(got.change, num(p.change));
        }
        for (const Figures& f : c.figures) {
            const IterationInfo& it = st.iterations.at(static_cast<std::size_t>(f.b));
            EXPECT_EQ(it.rejected, f.rejected) << "block " << f.b;
            EXPECT_EQ(it.diverging, f.diverging) << "block " << f.b;
            expect_figure(it.marquardt, f.marquardt, "marquardt", f.b);
            expect_figure(it.trust, f.trust, "trust", f.b);
            expect_figure(it.mw_avg, f.mw_avg, "mw_avg", f.b);
            expect_figure(it.ir_avg, f.ir_avg, "ir_avg", f.b);
            expect_figure(it.mw_rms, f.mw_rms, "mw_rms", f.b);
            expect_figure(it.ir_rms, f.ir_rms, "ir_rms", f.b);
            expect_figure(it.old_rms_error, f.old_err, "old_rms_error", f.b);
            expect_figure(it.new_rms_error, f.new_err, "new_rms_error", f.b);
        }
        // Also holds for cases that list no coefficients: their store must have none.
        ASSERT_EQ(st.correlations.size(), c.correlations.size());
        for (std::size_t k = 0; k < c.correlations.size(); ++k) {
            EXPECT_EQ(st.correlations[k].i, c.correlations[k].i) << k;
            EXPECT_EQ(st.correlations[k].j, c.correlations[k].j) << k;
            EXPECT_EQ(st.correlations[k].r, num(c.correlations[k].r)) << k;
        }
        EXPECT_EQ(st.correlations.capacity(), st.correlations.size());
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Listings, FitInfoCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Ties the per-block vectors to the lines they come from. rms is the microwave figure of the RMS
// line, and sigma is the old error of the END line: 2.0 and 1.0, not the new errors 1.0 and 0.75.
TEST(FitInfo, RmsAndSigmaStayAsTheScanReadsThem) {
    std::string text = join({head, table, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"), rms("0.5", "0.0"),
                             end(1, "2.0", "1.0"), table, rms("0.25", "0.0"), end(2, "1.0", "0.75")});
    FitStore st;
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    ASSERT_EQ(st.nblocks, 2);
    EXPECT_EQ(st.rms, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(st.sigma, (std::vector<double>{2.0, 1.0}));
    ASSERT_EQ(st.tables.size(), 2u);
    // The parameters and figures read between the two tables must not cost the second one any
    // rows.
    EXPECT_EQ(st.tables[1].rows, 2);
}

// Follows a store from the scan through store_install to store_release, looking at it through the
// shared accessors. These are program-wide, so the test releases what it installed before it ends.
TEST(FitInfo, InstalledWithTheStore) {
    std::string text = join({head, table, heading, prow(1, 10000, "A", "1.5", " 1", "0.5"), rms("0.5", "0.0"),
                             end(1, "2.0", "1.0"), "  1  1  1.000000"});
    FitStore st = store_counts();
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    // The store is moved in, so st must not be read from here on; the checks below go through
    // store_iteration and the shared vectors.
    store_install(std::move(st));
    ASSERT_NE(store_iteration(0), nullptr);
    EXPECT_EQ(store_iteration(0)->params.size(), 1u);
    // One past the last entry gives a null pointer, so callers can test the result and need not
    // know the number of iterations.
    EXPECT_EQ(store_iteration(1), nullptr);
    EXPECT_EQ(correlations.size(), 1u);
    store_release();
    EXPECT_TRUE(iterations.empty());
    EXPECT_TRUE(correlations.empty());
    // After the release even index 0 is out of range. A pointer obtained before store_release must
    // not be kept across it.
    EXPECT_EQ(store_iteration(0), nullptr);
}

// First come other lines of a listing, then a good row damaged in one place each: no change, a
// word after it, a blank between the error's digits, a bare E, a digit after the parenthesis, no
// value, no error, a label touching its code, an index that is no number, and a label at the end.
// All must be refused.
TEST(ParamRow, LinesThatAreNoRowLeaveTheParameterAlone) {
    const char* lines[] = {
        "",
        "NORMALIZED DIAGONAL:",
        "    1  1.00000E+000    2  7.58985E-001    3  4.55046E-001",
        "     1      1         10000  6.0770000000000E+004   1.000000E+001 A",
        "    1:  12  2 10 13  1 13                      8420.35480    8420.36705   -0.01225    0.05000   "
        "0.08721",
        "  1  2  0.708367  1  3  0.743651",
        " MICROWAVE AVG =       25.960810 MHz, IR AVG =        0.00000",
        "   1         10000          A       60778.5497( 42)",
        "   1         10000          A       60778.5497( 42)           8.5497  x",
        "   1         10000          A       60778.5497(4 2)           8.5497",
        "   1         10000          A       60778.5497( 42)E          8.5497",
        "   1         10000          A       60778.5497( 42)5          8.5497",
        "   1         10000          A                 ( 42)           8.5497",
        "   1         10000          A       60778.5497(   )           8.5497",
        "   1 10000A 60778.5497( 42) 8.5497",
        "   A         10000          A       60778.5497( 42)           8.5497",
        "   1         10000          A       60778.5497( 42)           8.5497 E(0)",
    };
    for (const char* l : lines) {
        FitParam p;
        // A marker to show that the parser writes to its argument after the whole row has matched.
        // If it filled fields as it went, a refused line would leave a half-changed parameter
        // behind.
        p.label = "untouched";
        EXPECT_FALSE(parse_param_row(l, p)) << l;
        EXPECT_EQ(p.label, "untouched") << l;
    }
}

TEST(ParamRow, ValueTouchingItsLabelAndChangeTouchingTheExponent) {
    FitParam p;
    // No blank separates label, value and change here. The label has parentheses of its own, so
    // the error is the group holding digits, and the value starts at the sign before it. The sign
    // of -0.10007 ends the exponent. Five decimals and E-03 give 167e-8.
    ASSERT_TRUE(parse_param_row("   7      40100  -dJ(x)-1.70007(167)E-03-0.10007E-03", p));
    EXPECT_EQ(p.label, "-dJ(x)");
    EXPECT_EQ(p.written, "-1.70007(167)E-03");
    EXPECT_EQ(p.value, num("-1.70007E-03"));
    EXPECT_EQ(p.error, num("167e-8"));
    EXPECT_EQ(p.change, num("-0.10007E-03"));
    // A code may be negative and a value may carry a plus sign. The written form keeps the plus
    // but drops the padding blank, so ( 3) becomes (3).
    ASSERT_TRUE(parse_param_row("   8     -41000  -dK   +0.5( 3)  +0.1", p));
    EXPECT_EQ(p.code, -41000);
    EXPECT_EQ(p.value, 0.5);
    EXPECT_EQ(p.written, "+0.5(3)");
    // Beyond the double range: the error underflows to zero, the value overflows.
    ASSERT_TRUE(parse_param_row("   9      300  HJ   1.5( 3)E-400  0.0", p));
    EXPECT_EQ(p.value, 0.0);
    EXPECT_EQ(p.error, 0.0);
    // A value too large for a double is no reason to refuse the row: the parse succeeds and the
    // value is infinite.
    ASSERT_TRUE(parse_param_row("   9      300  HJ   1.5( 3)E+400  0.0", p));
    EXPECT_TRUE(std::isinf(p.value));
}

// --- The real listings ---------------------------------------------------------------------------

using corpus::corpus_dir;
using corpus::Listing;
using corpus::scan_file;

// What one block of a real listing says, found with regular expressions over whole lines.
struct Expected {
    // The matches hold iterators into the strings of row_lines, so those strings must stay in
    // place and unchanged while rows is in use. Moving an Expected keeps them valid, since the
    // vector hands over its buffer; a copy would still refer to the strings of the original.
    std::vector<std::smatch> rows;
    std::vector<std::string> row_lines;
    int rejected = 0, diverging = 0;
    // Kept as text; an empty string means the block has no such figure, which expect_text relies
    // on.
    std::string marquardt, trust, mw_avg, ir_avg, mw_rms, ir_rms, old_err, new_err;
};

// The second, independent reading of a listing, which the scan's result is held against.
struct Counted {
    // Stays at -1 when no line announces the number, which the test then reports before using it
    // as a size.
    int independent = -1;
    std::vector<Expected> blocks;
    std::vector<std::string> triples; // "i j r", in file order, after the last END OF ITERATION line
};

// Reads a listing in a deliberately different way from the scan: whole lines in memory, regular
// expressions, and a block that ends at its RMS line. It shares no parsing with the reader, so a
// mistake there doesn't repeat itself here.
Counted count(const std::vector<std::string>& lines) {
    // The expressions are static because compiling a std::regex is slow and this function runs
    // once per listing.
    static const std::regex announced(R"(^\d+ parameters read, (\d+) independent parameters)");
    // The groups are index, code, label, value, error digits, exponent and change. The label may
    // contain blanks and parentheses but must be followed by a blank, so this pattern asks more of
    // a row than parse_param_row does.
    static const std::regex param(
        R"(^\s*(\d+)\s+(-?\d+)\s+(.*\S)\s+([-+]?(?:\d+\.?\d*|\.\d+))\(\s*(\d+)\)(E[-+]\d+)?\s+(\S+)\s*$)");
    static const std::regex rejected(R"(^\s*(\d+) Lines rejected from fit)");
    // Anchored at the line start and strict about the blanks around the equals sign, which keeps
    // out the line above the first table. The trust expansion is optional; without it the second
    // group is empty.
    static const std::regex marq(R"(^MARQUARDT PARAMETER = ([^,\s]+)(?:, TRUST EXPANSION = (\S+))?\s*$)");
    static const std::regex avg(R"(MICROWAVE AVG =\s*(\S+) MHz, IR AVG =\s*(\S+))");
    static const std::regex rms(R"(MICROWAVE RMS =\s*(\S+) MHz, IR RMS =\s*(\S+))");
    static const std::regex end(R"(END OF ITERATION\s+\d+ OLD, NEW RMS ERROR=\s*(\S+)\s+(\S+))");
    Counted c;
    // One block is open from the start and each RMS line opens the next, so the result always has
    // one more entry than there are completed blocks.
    c.blocks.emplace_back();
    // If no END line is found, this start value puts the matrix loop past the last line and no
    // triples are collected.
    std::size_t last_end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        Expected& e = c.blocks.back();
        std::smatch m;
        if (std::regex_search(l, m, announced)) c.independent = std::stoi(m[1]);
        if (l.find("NEW PARAMETER (EST. ERROR) -- CHANGE THIS ITERATION") != std::string::npos) {
            // A later heading in the same block discards the rows of the earlier one, the same
            // rule the scan follows.
            e.rows.clear();
            e.row_lines.clear();
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                e.row_lines.push_back(lines[j]);
                // Matches the stored copy and not lines[j], then takes it off again if it is no
                // row. The inner loop has its own counter, so the outer loop still passes over
                // these lines afterwards.
                if (!std::regex_match(e.row_lines.back(), m, param)) {
                    e.row_lines.pop_back();
                    break;
                }
            }
            // Matches the rows again once row_lines is complete. Matches taken during the first
            // loop could be left pointing at strings that moved when the vector grew.
            for (const std::string& r : e.row_lines) {
                e.rows.emplace_back();
                std::regex_match(r, e.rows.back(), param);
            }
        } else if (std::regex_search(l, m, rejected)) {
            e.rejected = std::stoi(m[1]);
        } else if (l == "Fit Diverging: restore parameters") {
            ++e.diverging;
        } else if (std::regex_match(l, m, marq)) {
            e.marquardt = m[1];
            // Assigned on every Marquardt line, so a later line without a trust expansion clears
            // the earlier text and the block's last line decides both figures.
            e.trust = m[2];
        } else if (std::regex_search(l, m, avg)) {
            e.mw_avg = m[1];
            e.ir_avg = m[2];
        } else if (std::regex_search(l, m, rms)) {
            e.mw_rms = m[1];
            e.ir_rms = m[2];
            // The two errors count when the END line comes directly after the RMS line, and the
            // last such line marks where the matrix starts.
            if (i + 1 < lines.size() && std::regex_search(lines[i + 1], m, end)) {
                e.old_err = m[1];
                e.new_err = m[2];
                last_end = i + 1;
            }
            // The line after the RMS line has been dealt with above, so the loop steps over it.
            // The new block must be opened last, because adding it may move the vector and leave e
            // dangling.
            ++i;
            c.blocks.emplace_back();
        }
    }
    for (std::size_t i = last_end + 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> tok;
        for (std::string t; in >> t;) tok.push_back(t);
        // Stops at the first line that is not made of whole triples. The test for an empty line
        // comes first, so tok[2] exists whenever it is looked at. Splitting on blanks needs
        // indices below 100, since wider ones touch their neighbours.
        if (tok.empty() || tok.size() % 3 != 0 || tok[2].find('.') == std::string::npos) break;
        for (std::size_t k = 0; k < tok.size(); k += 3)
            c.triples.push_back(tok[k] + " " + tok[k + 1] + " " + tok[k + 2]);
    }
    return c;
}

// The counterpart of expect_figure for figures found by count, where an empty string stands for an
// absent figure.
void expect_text(const std::optional<double>& got, const std::string& text, const char* what, std::size_t b) {
    if (text.empty()) {
        EXPECT_FALSE(got.has_value()) << what << " of block " << b;
    } else {
        ASSERT_TRUE(got.has_value()) << what << " of block " << b;
        EXPECT_EQ(*got, num(text.c_str())) << what << " of block " << b;
    }
}

class FitInfoCorpus : public testing::TestWithParam<Listing> {};

TEST_P(FitInfoCorpus, ParametersFiguresAndMatrixMatchTheFile) {
    const Listing& l = GetParam();
    fs::path p = corpus_dir() / l.file;
    // The real listings may not be present where the tests run; a missing one is reported as
    // skipped, not as failed.
    if (!fs::exists(p)) GTEST_SKIP() << "no " << p;
    FitStore st;
    ScanResult r = scan_file(p, l.dqn, st);
    ASSERT_TRUE(r.ok) << r.reason;

    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    Counted c = count(lines);
    // Guards the comparisons below: without the announced number there is nothing to measure the
    // length of each parameter list against.
    ASSERT_GT(c.independent, 0) << "no \"parameters read\" line";
    ASSERT_GE(st.nblocks, 1);
    ASSERT_EQ(st.iterations.size(), static_cast<std::size_t>(st.nblocks));
    // The extra block is the one count opened after the last RMS line.
    ASSERT_EQ(c.blocks.size(), static_cast<std::size_t>(st.nblocks) + 1);
    std::size_t rows = 0;
    for (std::size_t b = 0; b < st.iterations.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        const IterationInfo& it = st.iterations[b];
        const Expected& e = c.blocks[b];
        // Every block lists each independent parameter once, indexed 1 to their number.
        ASSERT_EQ(it.params.size(), static_cast<std::size_t>(c.independent));
        // The loop below indexes e.rows and e.row_lines by positions in it.params, so the two
        // sizes must agree before it starts.
        ASSERT_EQ(e.rows.size(), it.params.size());
        for (std::size_t k = 0; k < it.params.size(); ++k) {
            const FitParam& got = it.params[k];
            const std::smatch& m = e.rows[k];
            SCOPED_TRACE(e.row_lines[k]);
            ++rows;
            EXPECT_EQ(got.index, static_cast<int>(k) + 1);
            EXPECT_EQ(got.index, std::stoi(m[1]));
            EXPECT_EQ(got.code, std::stoll(m[2]));
            EXPECT_EQ(got.label, m[3].str());
            std::string value = m[4], digits = m[5], exp = m[6], change = m[7];
            std::size_t point = value.find('.');
            int decimals = point == std::string::npos ? 0 : static_cast<int>(value.size() - point - 1);
            // Drops the E and converts the rest, so "E-03" gives -3. With -6.6029(32)E-03 there
            // are four decimals, and the error text becomes "32e-7", the single conversion the
            // reader must match bit for bit.
            int e10 = exp.empty() ? 0 : std::stoi(exp.substr(1));
            EXPECT_EQ(got.value, num((value + exp).c_str()));
            EXPECT_EQ(got.error, num((digits + "e" + std::to_string(e10 - decimals)).c_str()));
            EXPECT_EQ(got.change, num(change.c_str()));
            EXPECT_EQ(got.written, value + "(" + digits + ")" + exp);
            EXPECT_GE(got.error, 0.0);
        }
        EXPECT_EQ(it.rejected, e.rejected);
        EXPECT_EQ(it.diverging, e.diverging);
        expect_text(it.marquardt, e.marquardt, "marquardt", b);
        expect_text(it.trust, e.trust, "trust", b);
        expect_text(it.mw_avg, e.mw_avg, "mw_avg", b);
        expect_text(it.ir_avg, e.ir_avg, "ir_avg", b);
        expect_text(it.mw_rms, e.mw_rms, "mw_rms", b);
        expect_text(it.ir_rms, e.ir_rms, "ir_rms", b);
        expect_text(it.old_rms_error, e.old_err, "old_rms_error", b);
        expect_text(it.new_rms_error, e.new_err, "new_rms_error", b);
        // The figures the store had before are the same numbers.
        ASSERT_TRUE(it.mw_rms && it.old_rms_error);
        // The optional figures and the older vectors come from the same text, so they must be
        // equal and not merely close. Both optionals were tested just above, before being
        // dereferenced.
        EXPECT_EQ(st.rms[b], *it.mw_rms);
        EXPECT_EQ(st.sigma[b], *it.old_rms_error);
    }
    // Shows that the loops compared something; with no rows at all the checks inside them would
    // pass without having run.
    EXPECT_GT(rows, 0u);

    // The matrix: the triples after the last iteration, each index one of the parameters above.
    ASSERT_EQ(st.correlations.size(), c.triples.size());
    // Every real listing here is expected to end with a matrix, so an empty result on both sides
    // counts as a failure.
    ASSERT_FALSE(st.correlations.empty());
    // The matrix belongs to the last iteration, so its indices are looked up in that block's
    // parameters.
    const std::vector<FitParam>& last = st.iterations.back().params;
    for (std::size_t k = 0; k < c.triples.size(); ++k) {
        std::istringstream t(c.triples[k]);
        int i = 0, j = 0;
        std::string rtext;
        t >> i >> j >> rtext;
        const FitCorrelation& got = st.correlations[k];
        EXPECT_EQ(got.i, i) << c.triples[k];
        EXPECT_EQ(got.j, j) << c.triples[k];
        EXPECT_EQ(got.r, num(rtext.c_str())) << c.triples[k];
        EXPECT_LE(std::abs(got.r), 1.0) << c.triples[k];
        // Searches by the printed index and not by position, so the check doesn't lean on the
        // order of the parameters.
        auto known = [&](int idx) {
            return std::any_of(last.begin(), last.end(),
                               [idx](const FitParam& fp) { return fp.index == idx; });
        };
        EXPECT_TRUE(known(got.i) && known(got.j)) << c.triples[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, FitInfoCorpus, testing::ValuesIn(corpus::listings),
                         [](const testing::TestParamInfo<Listing>& i) {
                             // The file name without its extension serves as the test name, so the
                             // stems must differ and hold letters, digits and underscores.
                             return fs::path(i.param.file).stem().string();
                         });

// Compares with numbers typed in by hand, so a mistake made alike by the scan and by count would
// still be seen. asym.fit stands for the whole directory in the skip test.
TEST(FitInfoCorpusValues, KnownParametersAndFigures) {
    if (!fs::exists(corpus_dir() / "asym.fit")) GTEST_SKIP() << "no " << corpus_dir();
    FitStore a;
    ASSERT_TRUE(scan_file(corpus_dir() / "asym.fit", 3, a).ok);
    // "   4           200        -DJ          -6.6029( 32)E-03      -0.1029E-03"
    const FitParam& dj = a.iterations.at(0).params.at(3);
    EXPECT_EQ(dj.label, "-DJ");
    EXPECT_EQ(dj.written, "-6.6029(32)E-03");
    EXPECT_EQ(dj.value, -6.6029e-03);
    EXPECT_EQ(dj.error, 3.2e-06);
    EXPECT_EQ(dj.change, -0.1029e-03);
    EXPECT_EQ(a.iterations[0].params[0].error, 0.0042);
    EXPECT_EQ(a.iterations[0].rejected, 22);
    EXPECT_EQ(a.iterations[0].old_rms_error, 661.44967);
    EXPECT_EQ(a.iterations[0].new_rms_error, 0.23637);
    EXPECT_EQ(a.correlations.size(), 56u);
    EXPECT_EQ(a.correlations.front().r, 0.708367);
}

// --- fitlens-table -------------------------------------------------------------------------------

struct ToolRun {
    // Differs from the exit codes 0, 1 and 2 the tests expect, so a result that was never filled
    // in can't pass for a finished run.
    int status = -1;
    std::vector<std::string> out;
};

// Takes the arguments by value because the program's path is put in front of them. The output is
// split into lines without their ends, so out.size() counts the heading as well.
ToolRun table_tool(std::vector<std::string> args) {
    args.insert(args.begin(), FITLENS_TABLE);
    child::Outcome o = child::run(args);
    ToolRun r;
    r.status = o.code;
    std::istringstream in(o.out);
    for (std::string l; std::getline(in, l);) r.out.push_back(l);
    return r;
}

const std::string fixture = std::string(FITDATA_FIXTURES) + "/fitinfo.fit";

// Returns a value, so it can't use ASSERT; a failed scan is recorded and the callers' own size
// checks stop the test.
FitStore read_fixture() {
    FitStore st;
    EXPECT_TRUE(scan_file(fixture, 3, st).ok);
    return st;
}

// Undoes the tool's quoting. It starts with one empty field and adds one per bare comma, so n
// commas outside quotes give n+1 fields and empty ones are kept. Inside quotes a doubled quote
// stands for one quote character, and a comma is plain text.
std::vector<std::string> split_csv(const std::string& line) {
    std::vector<std::string> f(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            f.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            f.emplace_back();
        } else {
            f.back() += c;
        }
    }
    return f;
}

TEST(Table, ParamsListsEveryRowOfEveryIteration) {
    FitStore st = read_fixture();
    ASSERT_EQ(st.nblocks, 3);
    ToolRun r = table_tool({"--nqn", "3", "--params", fixture});
    ASSERT_EQ(r.status, 0);
    // A heading and two lots of four rows for three iterations: an iteration without parameters
    // adds no line.
    ASSERT_EQ(r.out.size(), 1u + 4 + 4);
    EXPECT_EQ(r.out[0], "iteration,index,code,label,value,error,change");
    // A label with a comma is quoted; the rest stand bare.
    EXPECT_EQ(r.out[4].substr(0, 24), "1,4,110010000,\"eQq(a,b)\"");
    EXPECT_EQ(r.out[2].substr(0, 19), "1,2,1099,A-(B+C)/2,");
    std::size_t line = 1;
    for (int b = 0; b < st.nblocks; ++b)
        for (const FitParam& p : st.iterations[static_cast<std::size_t>(b)].params) {
            // The counter starts at 1 to pass the heading and runs on across the iterations, so
            // the output must follow the order of the store exactly.
            std::vector<std::string> f = split_csv(r.out.at(line++));
            ASSERT_EQ(f.size(), 7u) << r.out[line - 1];
            // Iterations are numbered from 1 in the output and from 0 in the store.
            EXPECT_EQ(std::stoi(f[0]), b + 1);
            EXPECT_EQ(std::stoi(f[1]), p.index);
            EXPECT_EQ(std::stoll(f[2]), p.code);
            EXPECT_EQ(f[3], p.label);
            // The shortest text that reads back gives back the very double.
            EXPECT_EQ(num(f[4].c_str()), p.value);
            EXPECT_EQ(num(f[5].c_str()), p.error);
            EXPECT_EQ(num(f[6].c_str()), p.change);
        }
}

// An absent figure is an empty field and not a 0, because 0 is a value that a Marquardt parameter
// or a count can really have. All twelve fields must be there for every iteration so that the
// columns keep their meaning.
TEST(Table, IterationsLeaveMissingFiguresEmpty) {
    ToolRun r = table_tool({"--nqn", "3", "--iterations", fixture});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 4u);
    EXPECT_EQ(r.out[0], "iteration,rows,rejected,diverging,marquardt,trust,mw_avg,ir_avg,mw_rms,ir_rms,"
                        "old_rms_error,new_rms_error");
    std::vector<std::string> b1 = split_csv(r.out[1]), b2 = split_csv(r.out[2]), b3 = split_csv(r.out[3]);
    // The fields are read by position below, so each line has to have its twelve before any is
    // looked at.
    ASSERT_EQ(b1.size(), 12u);
    ASSERT_EQ(b2.size(), 12u);
    ASSERT_EQ(b3.size(), 12u);
    EXPECT_EQ(b1[0], "1");
    EXPECT_EQ(b1[1], "3");
    EXPECT_EQ(b1[2], "1");
    EXPECT_EQ(b1[3], "0");
    EXPECT_EQ(num(b1[10].c_str()), 661.44967);
    EXPECT_EQ(num(b1[11].c_str()), 0.23637);
    EXPECT_EQ(b2[3], "1");
    EXPECT_EQ(num(b2[4].c_str()), 0.00542558);
    EXPECT_EQ(num(b2[5].c_str()), 0.38);
    EXPECT_EQ(b3[2], "0");
    EXPECT_EQ(num(b3[4].c_str()), 1e-10);
    // The last iteration has a Marquardt parameter of 1e-10 but no trust expansion.
    EXPECT_EQ(b3[5], "");
    EXPECT_EQ(num(b3[8].c_str()), 0.01633);
}

// The triples must come out as stored, unsorted and with both orders of a pair. A coefficient of
// zero is printed as "0", the shortest text for it.
TEST(Table, CorrelationsInTheListingsOrder) {
    ToolRun r = table_tool({"--nqn", "3", "--correlations", fixture});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 13u);
    EXPECT_EQ(r.out[0], "i,j,r");
    EXPECT_EQ(r.out[1], "1,2,0.708367");
    EXPECT_EQ(r.out[12], "4,3,0");
}

// Checks the plain row output in two halves: the leading columns against the store, and the
// columns from excluded onwards against figures copied from the listing.
TEST(Table, RowsEndWithWhatTheReaderKeepsOfEachRow) {
    const std::string rows_fit = std::string(FITDATA_FIXTURES) + "/rows.fit";
    FitStore st;
    ASSERT_TRUE(scan_file(rows_fit, 3, st).ok);
    ToolRun r = table_tool({"--nqn", "3", rows_fit});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 1u + 7);
    EXPECT_EQ(r.out[0],
              "iteration,row,up1,up2,up3,lo1,lo2,lo3,exp_freq,calc_freq,diff,exp_err,layout,excluded,"
              "est_err,own_calc,own_diff,wt,line");
    // The figures as the listing writes them: excluded, est_err, own_calc, own_diff, wt.
    struct Want {
        // The last five are kept as text with the listing's trailing zeros and compared as
        // numbers, so 0.01560 equals a printed 0.0156.
        const char *layout, *excluded, *est, *own_calc, *own_diff, *wt;
    };
    const Want want[] = {
        {"short", "0", "0.01560", "60160.07285", "0.01865", "1"},
        {"long", "0", "0.01251", "165916.51534", "0.04586", "0.2222"},
        {"long", "0", "0.01251", "165918.72488", "-2.16368", "0.1111"},
        {"short", "1", "0.02869", "124268.59611", "3.10639", "1"},
        {"long", "1", "0.01258", "275114.24334", "-2.52404", "0.2500"},
        {"short", "0", "0", "1119999.40553", "-1192.00653", "1"},         // no EST.ERR. written
        {"long", "0", "0.002", "1013580.24589", "-1234.56789", "0.4150"}, // residuals touch the frequencies
    };
    // The quantum numbers are stored as one run per column, so row i is put together from the six
    // runs at position i.
    const FitTable& t = st.tables.at(0);
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(r.out[i + 1]);
        std::vector<std::string> col = split_csv(r.out[i + 1]);
        ASSERT_EQ(col.size(), 19u);
        // Every earlier column as the table prints it: each double the shortest text that reads back.
        char before[512];
        // Builds the expected start of the line from the store's own doubles. Cutting the printed
        // line one character past it and adding the comma makes sure the layout field ends there
        // too.
        std::snprintf(before, sizeof before, "1,%zu,%d,%d,%d,%d,%d,%d,%s,%s,%s,%s,%s", i + 1, t.qn_run(0)[i],
                      t.qn_run(1)[i], t.qn_run(2)[i], t.qn_run(3)[i], t.qn_run(4)[i], t.qn_run(5)[i],
                      shortest_number(t.mfs[i]).c_str(), shortest_number(t.cfs[i]).c_str(),
                      shortest_number(t.res[i]).c_str(), shortest_number(t.unc[i]).c_str(), want[i].layout);
        EXPECT_EQ(r.out[i + 1].substr(0, std::strlen(before) + 1), std::string(before) + ",");
        EXPECT_EQ(col[13], want[i].excluded);
        EXPECT_EQ(num(col[14].c_str()), num(want[i].est));
        EXPECT_EQ(num(col[15].c_str()), num(want[i].own_calc));
        EXPECT_EQ(num(col[16].c_str()), num(want[i].own_diff));
        EXPECT_EQ(num(col[17].c_str()), num(want[i].wt));
        // Integers stand as integers.
        EXPECT_EQ(col[17] == "1", std::string(want[i].wt) == "1");
        // The listing numbers these rows 1 to 7, as their positions.
        EXPECT_EQ(col[18], std::to_string(i + 1));
    }
    // The averaged figures of a blend stay in calc_freq and diff.
    EXPECT_EQ(num(split_csv(r.out[7])[9].c_str()), 1013580.34589);
    // The row's own figures and the averaged ones differ by 0.1 in opposite directions:
    // 1013580.24589 with -1234.56789, and 1013580.34589 with -1234.66789. Both pairs add up to the
    // same experimental frequency, 1012345.678.
    EXPECT_EQ(num(split_csv(r.out[7])[10].c_str()), -1234.66789);
}

TEST(Table, DoublesAreTheShortestTextThatReadsBack) {
    const std::string rows_fit = std::string(FITDATA_FIXTURES) + "/rows.fit";
    ToolRun r = table_tool({"--nqn", "3", rows_fit});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 8u);
    // As the listing wrote them, less the zeros that say nothing: 0.01560 is 0.0156, 0.2500 is 0.25.
    const std::vector<std::string> first = split_csv(r.out[1]), third = split_csv(r.out[3]);
    EXPECT_EQ(first[14], "0.0156");
    EXPECT_EQ(first[15], "60160.07285");
    EXPECT_EQ(first[11], "0.05");
    EXPECT_EQ(split_csv(r.out[5])[17], "0.25");
    EXPECT_EQ(third[17], "0.1111");
    // No shorter text would read back the same: each double field is what std::to_chars writes for it.
    for (std::size_t line = 1; line < r.out.size(); ++line)
        for (std::size_t c : {8u, 9u, 10u, 11u, 14u, 15u, 16u, 17u}) {
            const std::string f = split_csv(r.out[line]).at(c);
            // Reading the field and writing it again must give the same text. Columns 12 and 13
            // are left out because they are no doubles.
            EXPECT_EQ(shortest_number(num(f.c_str())), f) << r.out[line];
        }
}

// Repeating one choice of output is accepted, two different choices or a missing --nqn give 2, and
// a listing the reader refuses gives 1. The first two kinds are decided by the arguments, the last
// by the file.
TEST(Table, ExitCodes) {
    EXPECT_EQ(table_tool({"--nqn", "3", "--params", "--params", fixture}).status, 0);
    EXPECT_EQ(table_tool({"--nqn", "3", "--params", "--iterations", fixture}).status, 2);
    EXPECT_EQ(table_tool({"--nqn", "3", "--summary", "--correlations", fixture}).status, 2);
    EXPECT_EQ(table_tool({"--params", fixture}).status, 2);
    ToolRun refused =
        table_tool({"--nqn", "3", "--params", std::string(FITDATA_FIXTURES) + "/layout_1998.fit"});
    EXPECT_EQ(refused.status, 1);
    // A refused listing must leave the output empty, without even a heading, so a script that
    // reads it can't mistake the result for a table with no rows.
    EXPECT_TRUE(refused.out.empty());
}

} // namespace
