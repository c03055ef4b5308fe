// SPDX-License-Identifier: GPL-3.0-or-later
// The fit listing scan: line splitting, marker tests, column scanning and table storage.
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "fitinfo.h"
#include "rowextra.h"
#include "scan_columns.h"

namespace {

using namespace scancol;

constexpr std::string_view header_marker = "LINES REQUESTED=";
constexpr std::string_view old_header_marker = "LINES REQUESTED =";
constexpr std::string_view table_marker =
    "EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - EXP.ERR.- EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.";
constexpr std::string_view exclusion_marker = "***** NEXT LINE NOT USED IN FIT";
constexpr std::string_view rms_marker = "MICROWAVE RMS =";

constexpr std::size_t piece_max = 259; // characters of one line as read, its end of line included

// One line as read: its characters without the end of line, and its measured length (the
// characters plus one for an end of line, which a CRLF counts as one).
struct Line {
    std::string_view text;
    std::size_t len = 0;
};

// Splits a file or a string into lines of at most piece_max characters, reading files in large
// chunks. Views stay valid until the next call of next().
struct LineSource {
    std::FILE* file = nullptr;
    std::vector<char> buf;
    const char* data = nullptr;
    std::size_t size = 0, pos = 0;
    bool eof = true;
    int error = 0;

    explicit LineSource(std::string_view text) : data(text.data()), size(text.size()) {}
    explicit LineSource(std::FILE* f) : file(f), buf(1 << 18), data(buf.data()), eof(false) {}

    void refill() {
        std::size_t keep = size - pos;
        std::memmove(buf.data(), buf.data() + pos, keep);
        pos = 0;
        size = keep;
        while (!eof && size < buf.size()) {
            std::size_t got = std::fread(buf.data() + size, 1, buf.size() - size, file);
            size += got;
            if (got == 0) {
                if (std::ferror(file)) error = errno != 0 ? errno : EIO;
                eof = true;
            }
        }
    }

    bool next(Line& out) {
        // Enough characters for the longest piece plus the CR of a CRLF, unless the file ends first.
        if (!eof && size - pos <= piece_max + 1) refill();
        std::size_t avail = size - pos;
        if (avail == 0) return false;
        const char* p = data + pos;
        std::size_t lim = std::min(avail, piece_max + 1);
        if (const void* nl = std::memchr(p, '\n', lim)) {
            std::size_t j = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
            std::size_t textlen = (j > 0 && p[j - 1] == '\r') ? j - 1 : j;
            if (textlen + 1 <= piece_max) {
                out.text = std::string_view(p, textlen);
                out.len = textlen + 1;
                pos += j + 1;
                return true;
            }
        }
        std::size_t take = std::min(avail, piece_max);
        out.text = std::string_view(p, take);
        out.len = take;
        pos += take;
        return true;
    }
};

bool contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != text.npos;
}

// "%d": skips white space, reads an optionally signed decimal integer; false when none stands there.
// Values beyond the int range saturate.
bool scan_int(std::string_view s, std::size_t at, int& out) {
    std::size_t i = at;
    while (i < s.size() && is_space(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size() || !is_digit(s[i])) return false;
    long long v = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) v = std::min<long long>(v * 10 + (s[i] - '0'), 1LL << 40);
    v = neg ? -v : v;
    out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

void scan_column(std::string_view s, std::size_t col, double& out, std::size_t floor = 0) {
    scan_at_column(s, col, out, floor);
}

// Returns the position after the second number, npos when either is missing.
std::size_t scan_column2(std::string_view s, std::size_t col, double& a, double& b, std::size_t floor) {
    std::size_t after = scan_at_column(s, col, a, floor);
    return after != std::string_view::npos ? scan_double(s, after, b) : after;
}

// The column of the first ':' when the text before it is blanks and then one line number, else -1.
long row_colon(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t digits = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == digits || i >= s.size() || s[i] != ':') return -1;
    return static_cast<long>(i);
}

// The table being read. Its arrays are the stored table's own: each run starts with room for as many
// rows as the table before held, so tables of one size are built without a copy; a table of another
// size is brought to its exact size once, at its end.
struct TableBuilder {
    std::size_t nqn2 = 0;   // quantum-number runs, 2*dqn
    std::size_t stride = 0; // rows of room in each run of t.QN
    std::size_t expect = 0; // rows of the table before
    FitTable t;
    // Long rows of the table before: the room the next table's blends start with.
    std::size_t expect_blends = 0;

    void start() {
        t = FitTable{};
        stride = expect;
        t.QN.resize(nqn2 * stride);
        t.mfs.reserve(stride);
        t.cfs.reserve(stride);
        t.res.reserve(stride);
        t.unc.reserve(stride);
        t.longrow.reserve(stride);
        t.excluded.reserve(stride);
        t.est_err.reserve(stride);
        t.blends.reserve(expect_blends);
    }

    void relayout(std::size_t new_stride) {
        std::size_t rows = t.mfs.size();
        std::vector<int> q(nqn2 * new_stride);
        for (std::size_t k = 0; k < nqn2; ++k)
            std::copy_n(t.QN.begin() + static_cast<std::ptrdiff_t>(k * stride), rows,
                        q.begin() + static_cast<std::ptrdiff_t>(k * new_stride));
        t.QN = std::move(q);
        stride = new_stride;
    }

    // Room for the quantum numbers of the next row; returns the index of that row.
    std::size_t next_row() {
        std::size_t i = t.mfs.size();
        if (i == stride) relayout(std::max<std::size_t>(64, 2 * stride));
        return i;
    }

    FitTable finish() {
        std::size_t rows = t.mfs.size();
        if (stride != rows) relayout(rows);
        if (t.QN.capacity() != t.QN.size()) t.QN.shrink_to_fit();
        for (auto* v : {&t.mfs, &t.cfs, &t.res, &t.unc}) v->shrink_to_fit();
        t.longrow.shrink_to_fit();
        t.excluded.shrink_to_fit();
        t.est_err.shrink_to_fit();
        t.blends.shrink_to_fit();
        t.rows = static_cast<int>(rows);
        t.nlong = static_cast<int>(std::count(t.longrow.begin(), t.longrow.end(), 1));
        t.nshort = t.rows - t.nlong;
        if (rows > 0) {
            expect = rows;
            expect_blends = t.blends.size();
        }
        stride = 0;
        return std::move(t);
    }
};

// One 3-character quantum-number field, "%d" on those characters alone.
int scan_qn(std::string_view s, std::size_t at) {
    if (at + 3 <= s.size()) {
        // The usual right-aligned fields: "  7", " 17", "117".
        char a = s[at], b = s[at + 1], c = s[at + 2];
        if (is_digit(c)) {
            if (a == ' ' && b == ' ') return c - '0';
            if (a == ' ' && is_digit(b)) return (b - '0') * 10 + (c - '0');
            if (is_digit(a) && is_digit(b)) return (a - '0') * 100 + (b - '0') * 10 + (c - '0');
        }
    }
    std::size_t end = std::min(s.size(), at + 3);
    std::size_t i = at;
    while (i < end && is_space(s[i])) ++i;
    bool neg = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int v = 0;
    for (; i < end && is_digit(s[i]); ++i) v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

void store_row(const Line& ln, long colon, int dqn, bool excluded, TableBuilder& tb) {
    std::string_view s = ln.text;
    std::size_t c = static_cast<std::size_t>(colon);
    std::size_t i = tb.next_row();
    for (std::size_t k = 0; k < tb.nqn2; ++k) tb.t.QN[k * tb.stride + i] = scan_qn(s, c + 2 + 3 * k);
    // Everything after the colon moves right with a wider line number and with more than six
    // quantum numbers per state.
    long shift = (colon - 5) + 6L * std::max(0, dqn - 6);
    auto col = [shift](long base) { return static_cast<std::size_t>(base + shift); };
    std::size_t floor = col(43);
    double mfs = 0, cfs = 0, res = 0, unc = 0;
    scan_column(s, col(45), mfs, floor);
    bool is_long = ln.len >= col(105);
    std::size_t cfs_end = scan_column2(s, is_long ? col(105) : col(59), cfs, res, floor);
    std::size_t unc_end = scan_at_column(s, col(83), unc, floor);
    tb.t.mfs.push_back(mfs);
    tb.t.cfs.push_back(cfs);
    tb.t.res.push_back(res);
    tb.t.unc.push_back(unc);
    tb.t.longrow.push_back(is_long ? 1 : 0);
    store_row_extra(tb.t, static_cast<int>(i), s, {shift, floor, is_long, unc_end, cfs_end}, excluded);
}

ScanResult refuse(std::string reason) {
    return ScanResult{false, std::move(reason)};
}

std::string read_error(int err) {
    return std::string("read error: ") + std::strerror(err);
}

ScanResult scan(LineSource& src, int dqn, FitStore& store) {
    if (dqn < 0 || dqn > SCAN_MAX_DQN)
        return refuse("the number of quantum numbers per state (" + std::to_string(dqn) + ") is outside 0.." +
                      std::to_string(SCAN_MAX_DQN));
    Line ln;
    bool old_layout = false;
    for (;;) {
        if (!src.next(ln)) {
            if (src.error) return refuse(read_error(src.error));
            if (old_layout)
                return refuse("no \"LINES REQUESTED=\" line: its header says \"LINES REQUESTED =\", the 1998 "
                              "layout, which is not read");
            return refuse("no \"LINES REQUESTED=\" line: not a fit listing");
        }
        if (contains(ln.text, header_marker)) break;
        old_layout = old_layout || contains(ln.text, old_header_marker);
    }

    FitStore st;
    st.dqn = dqn;
    st.nlines = store.nlines;
    st.nparams = store.nparams;
    st.niter = store.niter;
    st.nlong = store.nlong;
    st.nshort = store.nshort;
    {
        std::string_view h = ln.text;
        int* counts[3] = {&st.nlines, &st.nparams, &st.niter};
        std::size_t at = 0;
        for (int n = 0; n < 3; ++n) {
            std::size_t eq = h.find('=', at);
            if (eq == h.npos) return refuse("the header line has fewer than three \"=\"");
            at = eq + 1;
            scan_int(h, at, *counts[n]);
        }
        if (st.nlines < 0)
            return refuse("the header's line count is negative (" + std::to_string(st.nlines) + ")");
    }

    TableBuilder tb;
    tb.nqn2 = 2 * static_cast<std::size_t>(dqn);
    FitInfoReader info(st);
    bool pending = false; // ln ended a table and is still to be examined
    for (;;) {
        if (!pending && !src.next(ln)) break;
        pending = false;
        if (contains(ln.text, table_marker)) {
            info.table();
            tb.start();
            bool more = true;
            for (int i = 0; i < st.nlines; ++i) {
                if (!(more = src.next(ln))) break;
                bool excluded = contains(ln.text, exclusion_marker);
                if (excluded && !(more = src.next(ln))) break;
                long colon = row_colon(ln.text);
                if (colon < 0) {
                    pending = true;
                    break;
                }
                store_row(ln, colon, dqn, excluded, tb);
            }
            std::size_t b = static_cast<std::size_t>(st.nblocks);
            if (st.tables.size() <= b) st.tables.resize(b + 1);
            st.tables[b] = tb.finish();
            st.nlong = st.tables[b].nlong;
            st.nshort = st.tables[b].nshort;
            if (!more) break;
        } else if (contains(ln.text, rms_marker)) {
            double r = 0, s = 0;
            scan_column(ln.text, 17, r);
            info.rms_line(ln.text);
            if (src.next(ln)) {
                scan_column(ln.text, 41, s);
                info.rms_second(ln.text);
            }
            st.rms.push_back(r);
            st.sigma.push_back(s);
            ++st.nblocks;
        } else {
            info.line(ln.text, ln.len > ln.text.size());
        }
    }
    if (src.error) return refuse(read_error(src.error));
    info.finish();
    if (st.tables.size() < static_cast<std::size_t>(st.nblocks))
        st.tables.resize(static_cast<std::size_t>(st.nblocks));
    store = std::move(st);
    return ScanResult{true, {}};
}

} // namespace

ScanResult scan_stream(std::FILE* file, int dqn, FitStore& store) {
    LineSource src(file);
    return scan(src, dqn, store);
}

ScanResult scan_text(std::string_view text, int dqn, FitStore& store) {
    LineSource src(text);
    return scan(src, dqn, store);
}
