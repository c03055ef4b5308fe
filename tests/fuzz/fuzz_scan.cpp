// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the listing scan over any bytes, with dqn from the first byte, checking the
// store's shape after every scan.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scan.h"
#include "store.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int nqn = data[0] % 16;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FitStore st;
    st.nlines = 7;
    st.nlong = 3;
    ScanResult r = scan_text(text, nqn, st);
    if (!r.ok) {
        check(!r.reason.empty() && st.nlines == 7 && st.tables.empty() && st.nblocks == 0);
        return 0;
    }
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
    return 0;
}
