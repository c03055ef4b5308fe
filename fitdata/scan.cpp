// SPDX-License-Identifier: GPL-3.0-or-later
// The fit listing scan: line splitting, marker tests, column scanning and table storage.
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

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

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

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

// "%lf" from position `at`: skips white space, reads optional sign, digits with an optional point
// and an optional exponent. Returns the position after the number, or npos when none stands there
// (then `out` is not written).
std::size_t scan_double(std::string_view s, std::size_t at, double& out) {
    std::size_t i = at;
    while (i < s.size() && is_space(s[i])) ++i;
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // A digit, or a point and a digit, must follow; this also keeps inf and nan out.
    if (!(i < s.size() && (is_digit(s[i]) || (s[i] == '.' && i + 1 < s.size() && is_digit(s[i + 1])))))
        return std::string_view::npos;
    // from_chars takes no leading '+'.
    const char* first = s.data() + (s[start] == '+' ? start + 1 : start);
    const char* last = s.data() + s.size();
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc::result_out_of_range) {
        // Rare: let strtod give the overflow or underflow value the formatted scan gives.
        std::string copy(first, static_cast<std::size_t>(ptr - first));
        v = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc()) {
        return std::string_view::npos;
    }
    out = v;
    return static_cast<std::size_t>(ptr - s.data());
}

// Where a number for column `col` may start: the start of the blank-delimited token that covers the
// column (a wide or negative value begins before its column), else the column itself.
std::size_t token_start(std::string_view s, std::size_t col) {
    if (col >= s.size() || is_space(s[col])) return col;
    while (col > 0 && !is_space(s[col - 1])) --col;
    return col;
}

bool is_number_char(char c) {
    return is_digit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// "%lf" for column `col`: the number of its blank-delimited token whose characters cover the column
// (fields of the listing can touch, "5-1234567.12345"); when the token holds text that is no number
// ("ERROR=12345678.25"), the run of number characters that covers the column.
// No number starts before `floor` (the end of a row's quantum-number area, whose last field may touch
// the first value).
std::size_t scan_at_column(std::string_view s, std::size_t col, double& out, std::size_t floor = 0) {
    if (col >= s.size()) return std::string_view::npos;
    if (is_space(s[col])) return scan_double(s, col, out);
    std::size_t from = std::max(token_start(s, col), std::min(floor, col));
    double v = 0;
    for (;;) {
        std::size_t after = scan_double(s, from, v);
        if (after == std::string_view::npos) break;
        if (after > col) {
            out = v;
            return after;
        }
        from = after;
    }
    from = col;
    while (from > floor && is_number_char(s[from - 1])) --from;
    return scan_double(s, from, out);
}

void scan_column(std::string_view s, std::size_t col, double& out, std::size_t floor = 0) {
    scan_at_column(s, col, out, floor);
}

void scan_column2(std::string_view s, std::size_t col, double& a, double& b, std::size_t floor) {
    std::size_t after = scan_at_column(s, col, a, floor);
    if (after != std::string_view::npos) scan_double(s, after, b);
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

// Rows of the table being read, one run per quantum-number position and per value, reused from
// table to table so that only the stored tables take memory of their own.
struct Scratch {
    std::vector<std::vector<int>> qn;
    std::vector<double> mfs, cfs, res, unc;
    std::vector<unsigned char> longrow;

    void clear() {
        for (auto& q : qn) q.clear();
        mfs.clear();
        cfs.clear();
        res.clear();
        unc.clear();
        longrow.clear();
    }

    FitTable take(int nqn2) const {
        FitTable t;
        t.rows = static_cast<int>(mfs.size());
        t.QN.reserve(static_cast<std::size_t>(nqn2) * mfs.size());
        for (int k = 0; k < nqn2; ++k)
            t.QN.insert(t.QN.end(), qn[static_cast<std::size_t>(k)].begin(),
                        qn[static_cast<std::size_t>(k)].end());
        t.mfs = mfs;
        t.cfs = cfs;
        t.res = res;
        t.unc = unc;
        t.longrow = longrow;
        for (unsigned char l : longrow) (l ? t.nlong : t.nshort)++;
        return t;
    }
};

void store_row(const Line& ln, long colon, int dqn, Scratch& sc) {
    std::string_view s = ln.text;
    std::size_t c = static_cast<std::size_t>(colon);
    for (int k = 0; k < 2 * dqn; ++k) {
        std::size_t at = c + 2 + 3 * static_cast<std::size_t>(k);
        int v = 0;
        if (at < s.size()) scan_int(s.substr(at, 3), 0, v);
        sc.qn[static_cast<std::size_t>(k)].push_back(v);
    }
    // Everything after the colon moves right with a wider line number and with more than six
    // quantum numbers per state.
    long shift = (colon - 5) + 6L * std::max(0, dqn - 6);
    auto col = [shift](long base) { return static_cast<std::size_t>(base + shift); };
    std::size_t floor = col(43);
    double mfs = 0, cfs = 0, res = 0, unc = 0;
    scan_column(s, col(45), mfs, floor);
    bool is_long = ln.len >= col(105);
    scan_column2(s, is_long ? col(105) : col(59), cfs, res, floor);
    scan_column(s, col(83), unc, floor);
    sc.mfs.push_back(mfs);
    sc.cfs.push_back(cfs);
    sc.res.push_back(res);
    sc.unc.push_back(unc);
    sc.longrow.push_back(is_long ? 1 : 0);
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

    Scratch sc;
    sc.qn.resize(static_cast<std::size_t>(2 * dqn));
    bool pending = false; // ln ended a table and is still to be examined
    for (;;) {
        if (!pending && !src.next(ln)) break;
        pending = false;
        if (contains(ln.text, table_marker)) {
            sc.clear();
            bool more = true;
            for (int i = 0; i < st.nlines; ++i) {
                if (!(more = src.next(ln))) break;
                if (contains(ln.text, exclusion_marker) && !(more = src.next(ln))) break;
                long colon = row_colon(ln.text);
                if (colon < 0) {
                    pending = true;
                    break;
                }
                store_row(ln, colon, dqn, sc);
            }
            std::size_t b = static_cast<std::size_t>(st.nblocks);
            if (st.tables.size() <= b) st.tables.resize(b + 1);
            st.tables[b] = sc.take(2 * dqn);
            st.nlong = st.tables[b].nlong;
            st.nshort = st.tables[b].nshort;
            if (!more) break;
        } else if (contains(ln.text, rms_marker)) {
            double r = 0, s = 0;
            scan_column(ln.text, 17, r);
            if (src.next(ln)) scan_column(ln.text, 41, s);
            st.rms.push_back(r);
            st.sigma.push_back(s);
            ++st.nblocks;
        }
    }
    if (src.error) return refuse(read_error(src.error));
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
