// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics by group, summed observation by observation as the fitting program sums its averages.
#include "statistics.h"

#include "line_list.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "number_text.h"

namespace inspect::stats {
namespace {

// Splits a fit table into observations, adds up their residuals per group and renders the groups
// as text. observations() decides where a blend begins and ends, and group_stats() works on that
// split, so the small row tests below decide what the averages count. A key given as text goes
// through parse_key() first, and read_lin_comments() supplies the strings that a comment key looks
// up by line number. table_header() and table_cells() build matching columns and must change
// together. A figure that does not exist is carried as NaN until num() turns it into an empty
// cell.
std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

// Checks the runs of both states, 2 * dqn in total, at row i; one nonzero quantum number is enough
// to fail.
bool blank_qn(const FitTable& t, int i) {
    const int n = 2 * table_dqn(t);
    for (int k = 0; k < n; ++k)
        if (t.qn_run(k)[i] != 0) return false;
    return true;
}

// The row after a blend that closes it with the blend's width: short, no quantum numbers, frequency 0.
bool width_row(const FitTable& t, int i) {
    // The bound comes first because observations() passes the row after a blend, which may be one
    // past the end of the table.
    return i < t.rows && !t.longrow[at(i)] && t.mfs[at(i)] == 0 && blank_qn(t, i);
}

// Row j holds another line of the blend that starts at row i.
bool same_blend(const FitTable& t, int i, int j) {
    // The comparison is exact, with no tolerance: rows belong together when they print the same
    // blend figures. A NaN in one of these columns equals nothing, so it ends the blend.
    return t.longrow[at(j)] && t.mfs[at(j)] == t.mfs[at(i)] && t.unc[at(j)] == t.unc[at(i)] &&
           t.cfs[at(j)] == t.cfs[at(i)] && t.res[at(j)] == t.res[at(i)] &&
           row_excluded(t, j) == row_excluded(t, i);
}

std::string num(double v) {
    return std::isnan(v) ? std::string() : shortest_number(v);
}

} // namespace

std::vector<Observation> observations(const FitTable& t) {
    std::vector<Observation> out;
    // The row tests index these columns directly, so a table whose columns do not match its row
    // count yields no observations.
    if (t.longrow.size() != at(t.rows) || t.mfs.size() != at(t.rows)) return out;
    for (int i = 0; i < t.rows;) {
        Observation o;
        o.first = i;
        int j = i + 1;
        // A row that is not long stands alone, even if the next row has the same figures.
        if (t.longrow[at(i)])
            while (j < t.rows && same_blend(t, i, j)) ++j;
        o.last = j - 1;
        // Stepping j past the width row keeps the next turn of the loop from taking it for a line
        // of its own.
        if (t.longrow[at(i)] && width_row(t, j)) o.width_row = j++;
        // One row can speak for the whole blend here, since same_blend() required equal exclusion,
        // uncertainty and residual.
        o.excluded = row_excluded(t, i);
        o.infrared = t.unc[at(i)] < 0;
        o.res = t.res[at(i)];
        // The program's weights of a blend's lines add up to 1 (the listing rounds them), so its weight in
        // the fit is 1/|uncertainty| of lines that share one.
        double wsum = 0, scale = 0;
        for (int k = o.first; k <= o.last; ++k) {
            // A single line gets weight 1 whatever the table says. A zero uncertainty makes scale
            // NaN, and the NaN carries through to norm.
            const double u = std::fabs(t.unc[at(k)]), w = o.first == o.last ? 1.0 : t.weight(k);
            wsum += w;
            scale += u == 0 ? NAN : w / u;
        }
        // Dividing by wsum undoes the rounding of the printed weights. Three lines of weight 0.33
        // and uncertainty 0.1 give wsum 0.99 and scale 9.9, so the result is 10, exactly 1/0.1.
        scale = wsum > 0 ? scale / wsum : NAN;
        if (o.width_row >= 0) {
            // The width record adds each line to the fit on its own and the spread of their calculated
            // frequencies (the width row prints its square root) as one more residual; the program takes
            // the blend's normalised residual before the record shrinks its weight.
            const double xwid = std::fabs(t.unc[at(o.width_row)]);
            const double spread = t.cfs[at(o.width_row)];
            // The printed value is squared because it is a root: 0.3 with a width of 0.1 adds 0.09
            // / 0.01 = 9. A width of 0 adds nothing instead of dividing by zero.
            o.spread = xwid == 0 ? 0 : spread * spread / (xwid * xwid);
            // A blend of three lines with a width record counts 4: once as the blend and once for
            // each line.
            o.count = 1 + (o.last - o.first + 1);
        }
        o.norm = o.res * scale;
        out.push_back(o);
        i = j;
    }
    return out;
}

// Leaves `why` untouched on success. The position has no upper limit here because the table is not
// known yet; group_stats() checks it against the table.
std::optional<GroupKey> parse_key(std::string_view text, std::string& why) {
    const auto number = [](std::string_view s, int& v) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be used up, so "1x" fails, as do an empty text, 0 and a number too
        // large for int.
        return ec == std::errc() && p == s.data() + s.size() && v >= 1;
    };
    GroupKey k;
    if (text == "all") return k;
    if (text == "kind") return k.key = Key::kind, k;
    if (text == "unc") return k.key = Key::unc, k;
    if (text == "comment") return k.key = Key::comment, k;
    if (text.starts_with("qn:")) {
        k.key = Key::qn;
        if (number(text.substr(3), k.position)) return k;
        why = "qn:POS needs a position of 1 or more, as in qn:1";
        return std::nullopt;
    }
    if (text.starts_with("qnbin:")) {
        k.key = Key::qnbin;
        const std::string_view rest = text.substr(6);
        const std::size_t colon = rest.find(':');
        // Splits at the first colon, so "1:10:2" fails: its second part "10:2" is not a plain
        // number.
        if (colon != rest.npos && number(rest.substr(0, colon), k.position) &&
            number(rest.substr(colon + 1), k.width))
            return k;
        why = "qnbin:POS:WIDTH needs a position and a bin width of 1 or more, as in qnbin:1:10";
        return std::nullopt;
    }
    why = "unknown key \"" + std::string(text) + "\": use all, kind, unc, qn:POS, qnbin:POS:WIDTH or comment";
    return std::nullopt;
}

std::string key_text(const GroupKey& k) {
    switch (k.key) {
    case Key::all:
        return "all";
    case Key::kind:
        return "kind";
    case Key::unc:
        return "unc";
    case Key::qn:
        return "qn:" + std::to_string(k.position);
    case Key::qnbin:
        return "qnbin:" + std::to_string(k.position) + ":" + std::to_string(k.width);
    case Key::comment:
        return "comment";
    }
    return "all";
}

double KindFigures::mean() const {
    // The divisor is the averages' count, not the number of residuals summed: a three-line blend
    // with a width record adds its residual once but 4 to `used`.
    return used > 0 ? sum / used : NAN;
}

double KindFigures::rms() const {
    return used > 0 ? std::sqrt(sumsq / used) : NAN;
}

double Group::rms_norm() const {
    return used > 0 ? std::sqrt(norm_sumsq / used) : NAN;
}

double Group::mean() const {
    if (mixed()) return NAN;
    // With neither kind used, this falls to the microwave figures, whose mean is NaN for a count
    // of 0.
    return ir.used > 0 ? ir.mean() : mw.mean();
}

double Group::rms() const {
    if (mixed()) return NAN;
    return ir.used > 0 ? ir.rms() : mw.rms();
}

std::vector<Group> group_stats(const FitTable& t, const GroupKey& key,
                               std::span<const std::string> comments) {
    const int dqn = table_dqn(t);
    // A position beyond the table would read a run of quantum numbers that belongs to the other
    // state or does not exist.
    if ((key.key == Key::qn || key.key == Key::qnbin) && (key.position < 1 || key.position > dqn)) return {};
    // The group of each row, as an ordered value: a number for every key but comments, whose
    // order is that of first appearance.
    std::map<std::pair<double, double>, int> index; // (order, value) -> group
    std::map<std::string, int> by_comment;
    std::vector<Group> groups;
    // Returns the index of the row's group and creates the group on first sight. That may
    // reallocate `groups`, so a reference into it must be taken after the call.
    const auto group_of = [&](int row) -> int {
        const std::size_t r = at(row);
        const auto numbered = [&](double order, double value, std::string name) {
            auto [it, fresh] = index.try_emplace({order, value}, static_cast<int>(groups.size()));
            if (fresh) {
                groups.emplace_back();
                groups.back().name = std::move(name);
            }
            return it->second;
        };
        switch (key.key) {
        case Key::all:
            return numbered(0, 0, "all");
        case Key::kind:
            return t.unc[r] < 0 ? numbered(1, 0, "infrared") : numbered(0, 0, "microwave");
        case Key::unc:
            // The leading 0 or 1 sorts microwave before infrared whatever the size: 0.5 comes
            // before -0.001. The name keeps the sign.
            return numbered(t.unc[r] < 0 ? 1 : 0, std::fabs(t.unc[r]), num(t.unc[r]));
        case Key::qn:
        case Key::qnbin: {
            const int p = key.position - 1;
            const int v = t.qn_run(p)[row];
            if (key.key == Key::qn) return numbered(0, v, std::to_string(v));
            const int w = std::max(1, key.width);
            // Rounds down for negative numbers too, where plain division would round towards zero.
            // With w = 10, v = 7 gives 0..9, v = -1 gives -10..-1 and v = -11 gives -20..-11.
            const int lo = (v >= 0 ? v / w : -((-v + w - 1) / w)) * w;
            return numbered(
                0, lo, w == 1 ? std::to_string(lo) : std::to_string(lo) + ".." + std::to_string(lo + w - 1));
        }
        case Key::comment: {
            const int n = t.line_number(row);
            // Line numbers start at 1. A row whose number has no entry in `comments` falls into
            // the group with the empty name.
            const std::string& c = n >= 1 && at(n) <= comments.size() ? comments[at(n) - 1] : std::string();
            auto [it, fresh] = by_comment.try_emplace(c, static_cast<int>(groups.size()));
            if (fresh) {
                groups.emplace_back();
                groups.back().name = c;
            }
            return it->second;
        }
        }
        return 0;
    };

    std::vector<int> in_obs; // the groups one observation's rows fall in
    for (const Observation& o : observations(t)) {
        in_obs.clear();
        // Rows, quantum number ranges and frequency ranges are taken before the exclusion test
        // below, so they also cover lines the fit left out.
        for (int i = o.first; i <= o.last; ++i) {
            const int g = group_of(i);
            Group& gr = groups[at(g)];
            gr.rows.push_back(i);
            // The first row sets both ends of the ranges; starting from 0 would wrongly pull 0
            // into a range such as 5 to 9.
            if (gr.qn_min.empty()) {
                gr.qn_min.assign(at(dqn), 0);
                gr.qn_max.assign(at(dqn), 0);
                for (int p = 0; p < dqn; ++p) gr.qn_min[at(p)] = gr.qn_max[at(p)] = t.qn_run(p)[i];
            }
            for (int p = 0; p < dqn; ++p) {
                gr.qn_min[at(p)] = std::min(gr.qn_min[at(p)], t.qn_run(p)[i]);
                gr.qn_max[at(p)] = std::max(gr.qn_max[at(p)], t.qn_run(p)[i]);
            }
            const double f = t.mfs[at(i)];
            bool& has = o.infrared ? gr.has_cm : gr.has_mhz;
            double& lo = o.infrared ? gr.cm_min : gr.mhz_min;
            double& hi = o.infrared ? gr.cm_max : gr.mhz_max;
            lo = has ? std::min(lo, f) : f;
            hi = has ? std::max(hi, f) : f;
            has = true;
            // Lists a group once per observation, so that two lines of one blend in the same group
            // do not add its residual twice.
            if (std::find(in_obs.begin(), in_obs.end(), g) == in_obs.end()) in_obs.push_back(g);
        }
        for (int g : in_obs) {
            Group& gr = groups[at(g)];
            if (o.excluded) {
                ++gr.left_out;
                continue;
            }
            KindFigures& k = o.infrared ? gr.ir : gr.mw;
            // `used` grows by the observation's count, while the residual enters the sums once.
            // The spread goes into the normalised sum alone.
            k.used += o.count;
            k.sum += o.res;
            k.sumsq += o.res * o.res;
            gr.used += o.count;
            gr.norm_sumsq += o.norm * o.norm + o.spread;
            if (gr.worst_line == 0 || std::fabs(o.norm) > std::fabs(gr.worst_norm)) {
                // The line of the blend that stands in this group.
                int row = o.first;
                while (row < o.last && group_of(row) != g) ++row;
                gr.worst_line = t.line_number(row);
                gr.worst_norm = o.norm;
            }
        }
    }
    if (key.key != Key::comment) {
        // Groups were made in row order; show them in the order of their values.
        std::vector<Group> sorted;
        sorted.reserve(groups.size());
        // The map iterates in key order. Moving the groups makes its stored indices stale, so
        // group_of must not be called after this.
        for (const auto& [order, g] : index) sorted.push_back(std::move(groups[at(g)]));
        groups = std::move(sorted);
    }
    return groups;
}

std::vector<std::string> table_header(int dqn) {
    // Seventeen fixed columns come first, then a minimum and a maximum for each of the dqn
    // positions; table_cells() fills them in this same order.
    std::vector<std::string> h{"group",      "used",    "left_out", "mean",    "rms",     "rms_norm",
                               "worst_line", "mw_used", "mw_mean",  "mw_rms",  "ir_used", "ir_mean",
                               "ir_rms",     "mhz_min", "mhz_max",  "cm1_min", "cm1_max"};
    for (int p = 1; p <= dqn; ++p) {
        h.push_back("up" + std::to_string(p) + "_min");
        h.push_back("up" + std::to_string(p) + "_max");
    }
    return h;
}

std::vector<std::vector<std::string>> table_cells(std::span<const Group> groups, int dqn) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(groups.size());
    for (const Group& g : groups) {
        std::vector<std::string> c{g.name,
                                   std::to_string(g.used),
                                   std::to_string(g.left_out),
                                   num(g.mean()),
                                   num(g.rms()),
                                   num(g.rms_norm()),
                                   g.worst_line > 0 ? std::to_string(g.worst_line) : std::string(),
                                   std::to_string(g.mw.used),
                                   num(g.mw.mean()),
                                   num(g.mw.rms()),
                                   std::to_string(g.ir.used),
                                   num(g.ir.mean()),
                                   num(g.ir.rms()),
                                   g.has_mhz ? num(g.mhz_min) : std::string(),
                                   g.has_mhz ? num(g.mhz_max) : std::string(),
                                   g.has_cm ? num(g.cm_min) : std::string(),
                                   g.has_cm ? num(g.cm_max) : std::string()};
        for (int p = 0; p < dqn; ++p) {
            // A group without rows has empty range vectors; it still gets its two cells per
            // position so that the row stays as wide as the header.
            const bool has = at(p) < g.qn_min.size();
            c.push_back(has ? std::to_string(g.qn_min[at(p)]) : std::string());
            c.push_back(has ? std::to_string(g.qn_max[at(p)]) : std::string());
        }
        rows.push_back(std::move(c));
    }
    return rows;
}

std::optional<std::vector<std::string>> read_lin_comments(const std::string& path, int dqn,
                                                          std::string& why) {
    // Binary mode hands the parser the bytes as they are on disk, line ends included.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    // fread returns 0 both at the end and on an error, so the error flag tells them apart. It must
    // be read before fclose ends the stream.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        why = "it could not be read to the end";
        return std::nullopt;
    }
    // Read as the fitting program reads its records: comment n is record n's.
    const linelist::LineList list = linelist::parse(bytes, dqn);
    std::vector<std::string> out;
    out.reserve(list.records.size());
    for (const linelist::Record& r : list.records) out.push_back(r.comment);
    return out;
}

} // namespace inspect::stats
