// SPDX-License-Identifier: GPL-3.0-or-later
// The fit store: every iteration's line table and RMS figures of the last listing loaded.
//
// Memory follows what the listing held: each iteration's table keeps exactly the rows it had, and
// each run that is plotted (one iteration's mfs or res, or its QN at one position) is contiguous.
// No Qt and no panel here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The figures of a long-layout (blended) row beyond the averaged ones the store keeps in cfs and res:
// the row's own calculated frequency and residual (the short layout's columns) and its blend weight.
struct BlendRow {
    int row = 0; // index of the row in its table
    double own_calc = 0, own_diff = 0, wt = 1;
};

// One iteration's line table, in listing order. Every array holds `rows` values per run; QN holds
// 2*dqn runs laid out [position][row]: positions 0..dqn-1 are the upper state, p + dqn the lower.
// A field that held no number reads 0.
struct FitTable {
    int rows = 0;
    std::vector<int> QN;
    std::vector<double> mfs, cfs, res, unc;
    std::vector<unsigned char> longrow; // 1 where the row had the long layout, else 0
    int nlong = 0, nshort = 0;          // rows of this table in the long and the short layout
    // Per row: 1 where the row followed "NEXT LINE NOT USED IN FIT" (the fit left it out), else 0;
    // and the fit's estimated error of the calculated frequency (EST.ERR.), 0 when the row has none.
    // Every row of an observation the fit rejected is flagged: for a blend, its long rows and its width row.
    std::vector<unsigned char> excluded;
    std::vector<double> est_err;
    // Per row: the number before its colon, the line's record number in the fit's input file. It differs
    // from the row's position once the fit has skipped a record ("Bad Line").
    std::vector<int> line;
    // Long-layout rows only, in row order (sparse, so short rows cost nothing here).
    std::vector<BlendRow> blends;
    // The most digits after the point the listing printed, in this table or one before it, in each
    // figure column: measured, calculated (a blend's average), residual (likewise), uncertainty,
    // EST.ERR. and blend weight; 0 where no row had a point.
    static constexpr int figure_columns = 6;
    unsigned char decimals[figure_columns] = {};

    // The run of quantum numbers at position k (0 <= k < 2*dqn), `rows` values.
    const int* qn_run(int k) const { return QN.data() + static_cast<std::size_t>(k) * rows; }

    // The blend figures of row i, or null for a short row.
    const BlendRow* blend_of(int i) const;
    // Row i's own calculated frequency, own residual and blend weight: for a short row its cfs, its res
    // and 1.
    double own_calc(int i) const;
    double own_diff(int i) const;
    double weight(int i) const;
    // Row i's own line number, or i + 1 for a table that holds none.
    int line_number(int i) const;
    // The row of line number n, or -1 when the table holds none.
    int row_of_line(int n) const;
};

// Quantum numbers per state the table was laid out with (0 for a table without rows).
int table_dqn(const FitTable& t);

// Row i's per-row flags, safe for a table whose reader left them empty: not excluded, no est. error.
bool row_excluded(const FitTable& t, int i);
double row_est_err(const FitTable& t, int i);
// res / |unc| (an infrared line's uncertainty is negative), or NaN when unc is 0.
double row_ratio(const FitTable& t, int i);

// A record of the fit's input that the fit could not use and left out of every table, as the listing
// names it before the first table: "Bad Line( 11):   5  7  0  4  6  0    123456.78900  0.05000".
struct SkippedLine {
    int line = 0;     // its record number
    std::string text; // what follows "): " (quantum numbers, frequency, uncertainty), as printed
};

// One row of the fitted parameters an iteration block lists after "NEW PARAMETER (EST. ERROR) --
// CHANGE THIS ITERATION": "   4    200    -DJ    -6.6029( 32)E-03    -0.1029E-03".
struct FitParam {
    int index = 0;       // the listing's own index, the one the correlation triples use
    long long code = 0;  // the fitting program's parameter code
    std::string label;   // as written, trimmed; may hold parentheses and signs ("A-(B+C)/2")
    std::string written; // value and error as written, blanks inside the parentheses removed:
                         // "-6.6029(32)E-03"
    double value = 0;    // the decimal as written, rounded once
    double error = 0;    // the parenthesised error in units of the value's last decimal: 3.2e-06
    double change = 0;   // the change this iteration
    // The row's numbers could not be read ("nan", "*****" a diverged fit prints, no parentheses, a row
    // longer than a line is read): value, error and change are NaN, `written` holds the row's text after
    // its label, and the row still stands in the list.
    bool not_a_number = false;
};

// What one iteration block says about the fit besides its line table and RMS pair. A figure the block
// does not hold is empty.
struct IterationInfo {
    std::vector<FitParam> params;
    int rejected = 0;                                   // "   22 Lines rejected from fit"
    int diverging = 0;                                  // "Fit Diverging: restore parameters" lines
    std::optional<double> marquardt, trust;             // the block's last "MARQUARDT PARAMETER =" line
    std::optional<double> mw_avg, ir_avg;               // " MICROWAVE AVG = ... MHz, IR AVG = ..."
    std::optional<double> mw_rms, ir_rms;               // " MICROWAVE RMS = ... MHz, IR RMS = ..."
    std::optional<double> old_rms_error, new_rms_error; // " END OF ITERATION n OLD, NEW RMS ERROR= a b"
};

// One triple "i j r" of the correlation matrix printed after the last iteration; i and j are
// FitParam::index values.
struct FitCorrelation {
    int i = 0, j = 0;
    double r = 0;
};

// What one load read. The counts are the header's (nlines, nparams, niter), the blocks read (one per
// RMS pair) and the layout counts of the last table read.
struct FitStore {
    int dqn = 0, nlines = 0, nparams = 0, niter = 0, nblocks = 0, nlong = 0, nshort = 0;
    // Index b = iteration block. Holds nblocks entries, or nblocks + 1 when a table follows the last
    // RMS pair; a block whose listing had no table has rows 0.
    std::vector<FitTable> tables;
    std::vector<double> rms, sigma; // nblocks values each
    // Index b as for tables (the number of RMS pairs read before the block's lines). Holds nblocks
    // entries, or nblocks + 1 when the listing says something of a block after the last RMS pair; a
    // block that said nothing has an empty entry.
    std::vector<IterationInfo> iterations;
    std::vector<FitCorrelation> correlations; // after the last iteration, in the listing's order
    std::vector<SkippedLine> skipped;         // in the listing's order
    // The listing does not end as a complete listing does (a line end, then a last line repeating the
    // title line): cut, or still being written. Its unfinished last line was not read.
    bool incomplete = false;
};

// Program-wide store, replaced wholesale by each load and only read between loads. nlines and dqn
// are also refreshed from the panel by every redraw.
extern int dqn, nlines, nparams, niter, nblocks, nlong, nshort;
extern std::vector<FitTable> tables;
extern std::vector<double> sigma, rms;
extern std::vector<IterationInfo> iterations;
extern std::vector<FitCorrelation> correlations;
extern std::vector<SkippedLine> skipped_lines;

// Bytes the store's tables and RMS figures hold (element sizes times counts, not capacities).
std::size_t store_bytes(const FitStore& s);

// Frees every table and RMS figure; the counts stay as they are.
void store_release();

// Moves a freshly read store into the program-wide one (releasing the old first).
void store_install(FitStore&& read);

// The counts now in force, as a starting point for the next scan: a header count that does not
// scan keeps its previous value, and a listing without tables keeps nlong and nshort.
FitStore store_counts();

// The table of iteration index b, or null when b is outside 0..nblocks-1 or the block held none.
const FitTable* store_table(int b);

// What iteration index b says of the fit, or null when b is outside 0..nblocks-1 or nothing was read.
const IterationInfo* store_iteration(int b);
