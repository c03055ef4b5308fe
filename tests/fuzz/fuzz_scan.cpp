// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the listing scan over any bytes, with dqn from the first byte, checking the
// store's shape after every scan; and that the same listing read other ways gives the same store,
// value for value: with CRLF line ends, from a stream of unknown size whose reads come short at a
// point the input chooses, and from a regular file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"
#include "store.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void check_shape(const FitStore& st, int nqn) {
    check(st.dqn == nqn && st.nlines >= 0 && st.nblocks >= 0);
    check(st.rms.size() == static_cast<std::size_t>(st.nblocks) && st.sigma.size() == st.rms.size());
    check(st.tables.size() == st.rms.size() || st.tables.size() == st.rms.size() + 1);
    for (const FitTable& t : st.tables) {
        std::size_t n = static_cast<std::size_t>(t.rows);
        check(t.rows >= 0 && t.rows <= st.nlines);
        check(t.QN.size() == n * 2 * static_cast<std::size_t>(nqn) && t.mfs.size() == n &&
              t.cfs.size() == n && t.res.size() == n && t.unc.size() == n && t.longrow.size() == n);
        check(t.nlong + t.nshort == t.rows);
        check(t.excluded.size() == n && t.est_err.size() == n && t.line.size() == n &&
              t.blends.size() == static_cast<std::size_t>(t.nlong));
        for (int v : t.line) check(v >= 0);
        for (std::size_t k = 0; k < t.blends.size(); ++k) {
            const int row = t.blends[k].row;
            check(row >= 0 && row < t.rows && t.longrow[static_cast<std::size_t>(row)] == 1);
            check(k == 0 || t.blends[k - 1].row < row);
        }
    }
    check(st.iterations.size() == st.rms.size() || st.iterations.size() == st.rms.size() + 1);
    for (const IterationInfo& it : st.iterations) {
        check(it.rejected >= 0 && it.diverging >= 0 && it.params.size() == it.params.capacity());
        for (const FitParam& p : it.params)
            check(!(p.error < 0) && (p.not_a_number ? std::isnan(p.value) : !p.written.empty()));
    }
}

// Value for value: doubles by their bits, so a NaN equals a NaN of the same bits and -0 differs from 0
// (the same text must give the same double).
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) { return same(x, y); });
}

bool same(const FitTable& a, const FitTable& b) {
    if (a.rows != b.rows || a.nlong != b.nlong || a.nshort != b.nshort || a.QN != b.QN ||
        !same(a.mfs, b.mfs) || !same(a.cfs, b.cfs) || !same(a.res, b.res) || !same(a.unc, b.unc) ||
        a.longrow != b.longrow || a.excluded != b.excluded || a.line != b.line ||
        !same(a.est_err, b.est_err) || a.blends.size() != b.blends.size())
        return false;
    for (std::size_t k = 0; k < a.blends.size(); ++k) {
        const BlendRow &x = a.blends[k], &y = b.blends[k];
        if (x.row != y.row || !same(x.own_calc, y.own_calc) || !same(x.own_diff, y.own_diff) ||
            !same(x.wt, y.wt))
            return false;
    }
    return true;
}

bool same(const FitParam& a, const FitParam& b) {
    return a.index == b.index && a.code == b.code && a.label == b.label && a.written == b.written &&
           same(a.value, b.value) && same(a.error, b.error) && same(a.change, b.change) &&
           a.not_a_number == b.not_a_number;
}

bool same(const IterationInfo& a, const IterationInfo& b) {
    return std::equal(a.params.begin(), a.params.end(), b.params.begin(), b.params.end(),
                      [](const FitParam& x, const FitParam& y) { return same(x, y); }) &&
           a.rejected == b.rejected && a.diverging == b.diverging && same(a.marquardt, b.marquardt) &&
           same(a.trust, b.trust) && same(a.mw_avg, b.mw_avg) && same(a.ir_avg, b.ir_avg) &&
           same(a.mw_rms, b.mw_rms) && same(a.ir_rms, b.ir_rms) && same(a.old_rms_error, b.old_rms_error) &&
           same(a.new_rms_error, b.new_rms_error);
}

// The first part in which two stores differ, or null when they hold the same.
const char* difference(const FitStore& a, const FitStore& b) {
    if (a.dqn != b.dqn || a.nlines != b.nlines || a.nparams != b.nparams || a.niter != b.niter ||
        a.nblocks != b.nblocks || a.nlong != b.nlong || a.nshort != b.nshort)
        return "the counts";
    if (!std::equal(a.tables.begin(), a.tables.end(), b.tables.begin(), b.tables.end(),
                    [](const FitTable& x, const FitTable& y) { return same(x, y); }))
        return "a line table";
    if (!same(a.rms, b.rms) || !same(a.sigma, b.sigma)) return "the RMS figures";
    if (!std::equal(a.iterations.begin(), a.iterations.end(), b.iterations.begin(), b.iterations.end(),
                    [](const IterationInfo& x, const IterationInfo& y) { return same(x, y); }))
        return "an iteration's figures";
    if (!std::equal(a.correlations.begin(), a.correlations.end(), b.correlations.begin(),
                    b.correlations.end(), [](const FitCorrelation& x, const FitCorrelation& y) {
                        return x.i == y.i && x.j == y.j && same(x.r, y.r);
                    }))
        return "the correlations";
    if (a.incomplete != b.incomplete) return "whether it is complete";
    if (!std::equal(
            a.skipped.begin(), a.skipped.end(), b.skipped.begin(), b.skipped.end(),
            [](const SkippedLine& x, const SkippedLine& y) { return x.line == y.line && x.text == y.text; }))
        return "the skipped records";
    return nullptr;
}

// A second reading must give what the first gave: the same refusal, or the same store.
void check_same(const char* how, const ScanResult& r0, const FitStore& s0, const ScanResult& r,
                const FitStore& s) {
    const char* what = r0.ok != r.ok || r0.reason != r.reason ? "the outcome" : difference(s0, s);
    if (what) {
        std::fprintf(stderr, "fuzz_scan: read %s, %s differs\n", how, what);
        std::abort();
    }
}

// A store that holds something, so that a refusal is seen to leave it as it came.
FitStore arriving() {
    FitStore st;
    st.nlines = 7;
    st.nlong = 3;
    return st;
}

// The text with every LF made CRLF. Sound only where no CR stands before an LF already: a CR there
// would become part of the line.
std::optional<std::string> with_crlf(std::string_view text) {
    if (text.find("\r\n") != text.npos) return std::nullopt;
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A read-only stream over a string whose first read ends at `split` (every later one takes what is
// asked). stdio joins short reads into whole freads, so the scan itself sees no difference: this checks
// that nothing beneath it depends on how the bytes arrive.
struct SplitReads {
    std::string_view text;
    std::size_t pos = 0, split = 0;
    bool first = true;
};

ssize_t split_read(void* cookie, char* buf, std::size_t size) {
    auto& s = *static_cast<SplitReads*>(cookie);
    std::size_t n = std::min(size, s.text.size() - s.pos);
    if (s.first && s.pos < s.split) n = std::min(n, s.split - s.pos);
    s.first = false;
    std::memcpy(buf, s.text.data() + s.pos, n);
    s.pos += n;
    return static_cast<ssize_t>(n);
}

ScanResult scan_split(std::string_view text, std::size_t split, int nqn, FitStore& st) {
    SplitReads s{text, 0, split};
    cookie_io_functions_t io{};
    io.read = split_read;
    std::FILE* f = fopencookie(&s, "r", io);
    check(f != nullptr);
    ScanResult r = scan_stream(f, nqn, st);
    std::fclose(f);
    return r;
}

// The same through a regular file (one in memory), whose size the scan knows beforehand.
ScanResult scan_regular(std::string_view text, int nqn, FitStore& st) {
    int fd = memfd_create("fuzz_scan", MFD_CLOEXEC);
    check(fd >= 0);
    for (std::size_t at = 0; at < text.size();) {
        ssize_t n = write(fd, text.data() + at, text.size() - at);
        check(n > 0);
        at += static_cast<std::size_t>(n);
    }
    check(lseek(fd, 0, SEEK_SET) == 0);
    std::FILE* f = fdopen(fd, "rb");
    check(f != nullptr);
    ScanResult r = scan_stream(f, nqn, st);
    std::fclose(f);
    return r;
}

std::uint64_t fnv(std::string_view s) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int nqn = data[0] % 16;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FitStore st = arriving();
    ScanResult r = scan_text(text, nqn, st);
    if (!r.ok) {
        check(!r.reason.empty() && st.nlines == 7 && st.tables.empty() && st.nblocks == 0);
    } else {
        check_shape(st, nqn);
    }

    FitStore s = arriving();
    const std::optional<std::string> crlf = with_crlf(text);
    if (crlf) check_same("with CRLF line ends", r, st, scan_text(*crlf, nqn, s), s);
    // The split falls anywhere the input's bytes choose, also between a CR and its LF.
    const std::string_view streamed = crlf ? std::string_view(*crlf) : text;
    const std::size_t split = static_cast<std::size_t>(fnv(text) % (streamed.size() + 1));
    s = arriving();
    check_same("from a stream in two reads", r, st, scan_split(streamed, split, nqn, s), s);
    s = arriving();
    check_same("from a regular file", r, st, scan_regular(text, nqn, s), s);
    return 0;
}
