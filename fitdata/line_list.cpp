// SPDX-License-Identifier: GPL-3.0-or-later
// Reading, pairing, editing and writing the fit's line list, as the fitting program reads it.
#include "line_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace linelist {
namespace {

// The program reads the first 129 bytes of a line (a 130-byte buffer).
constexpr std::size_t card_bytes = 129;

double power_of_ten(int p) {
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return p >= 0 && p <= 22 ? exact[p] : std::pow(10.0, p);
}

struct Number {
    double value = 0;
    std::size_t at = 0, len = 0;
};

// The numbers of `card` as the program's card parser finds them: digits with a point and an exponent
// (E or D), a sign before; anything else separates them, a second comma skips a value, and '/' ends the
// card. At most `most` numbers; `slash` is where a '/' ended it (npos if none), `end` where it stopped.
struct Parsed {
    std::vector<Number> numbers;
    std::size_t slash = std::string_view::npos;
    std::size_t end = 0;
};

Parsed parse_numbers(std::string_view card, int most) {
    Parsed out;
    std::size_t i = 0, begin = 0;
    // As the program's parser: -2 after a comma, -1 between numbers, >= 0 inside one.
    int ndec = -1, pwrflg = 0, ipwr = 0, npwr = 0, ipart = 0;
    bool neg = false, negpwr = false;
    double mant = 0;
    int skipped = 0;
    const auto finish = [&](std::size_t stop) {
        double v = mant;
        const int p = ipwr;
        if (npwr < -38)
            v = 0;
        else if (npwr > 37)
            v = 1e37;
        else if (p < 0)
            v /= power_of_ten(-p);
        else
            v *= power_of_ten(p);
        if (neg) v = -v;
        out.numbers.push_back({v, begin, stop - begin});
    };
    while (static_cast<int>(out.numbers.size()) + skipped < most) {
        const std::size_t at = i;
        const int ich = i < card.size() ? static_cast<unsigned char>(card[i]) : 0;
        if (ich != 0) ++i;
        if (ich >= '0' && ich <= '9') {
            if (ndec < 0) begin = at, mant = 0, ipart = 0, ipwr = 0, npwr = 0;
            if (pwrflg == 0) {
                ++npwr;
                mant = mant * 10 + (ich - '0');
            } else if (pwrflg > 0) {
                --ipwr;
                mant = mant * 10 + (ich - '0');
            } else {
                pwrflg = -2;
                ipart = ipart * 10 + (ich - '0');
            }
            if (ndec < 1)
                ndec = 1;
            else
                ++ndec;
            if (pwrflg < 0 && ndec > 9) break;
        } else if (ich == '.' && pwrflg == 0) {
            if (ndec < 0) begin = at, mant = 0, ipwr = 0, npwr = 0, ndec = 0;
            pwrflg = 1;
        } else if ((ich == '-' || ich == '+') && pwrflg == -1) {
            negpwr = ich == '-';
            ndec = 0;
            pwrflg = -2;
        } else {
            if (ndec >= 0) {
                if (pwrflg < 0) {
                    pwrflg = 0;
                    const int e = negpwr ? -ipart : ipart;
                    npwr += e;
                    ipwr += e;
                } else {
                    pwrflg = 0;
                    if (ich == 'E' || ich == 'e' || ich == 'D' || ich == 'd') {
                        pwrflg = -1;
                        ndec = 0;
                        negpwr = false;
                        ipart = 0;
                    }
                }
                if (pwrflg == 0) {
                    finish(at);
                    ndec = -1;
                    neg = false;
                }
            }
            if (ich == 0) break;
            if (ich == '.') {
                begin = at, mant = 0, ipwr = 0, npwr = 0;
                ndec = 0;
                pwrflg = 1;
            } else if (ich == '-' || ich == '+') {
                begin = at, mant = 0, ipwr = 0, npwr = 0;
                ndec = 0;
                neg = ich == '-';
            } else if (ich == ',') {
                if (ndec == -2) ++skipped;
                ndec = -2;
            } else if (ich == '/') {
                out.slash = at;
                break;
            }
        }
    }
    out.end = i;
    return out;
}

// A field of blanks and then an integer (the usual quantum number), read at once; none for anything
// else, which the card parser reads as the program does.
std::optional<int> plain_integer(std::string_view field) {
    std::size_t k = 0;
    while (k < field.size() && field[k] == ' ') ++k;
    if (k == field.size()) return std::nullopt;
    const bool neg = field[k] == '-';
    if (neg) ++k;
    if (k == field.size()) return std::nullopt;
    int v = 0;
    for (; k < field.size(); ++k) {
        if (field[k] < '0' || field[k] > '9') return std::nullopt;
        v = v * 10 + (field[k] - '0');
    }
    return neg ? -v : v;
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// The length the program sees of a line: up to its last character that is neither blank nor a
// control character, within the bytes it reads.
std::size_t seen_length(std::string_view text) {
    const std::size_t n = std::min(text.size(), card_bytes);
    std::size_t seen = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c != ' ' && c >= 32 && c != 127) seen = k + 1;
    }
    return seen;
}

void find_blends(LineList& list) {
    // The program's own pass: a record with the frequency and the uncertainty of the one before joins
    // its blend; one of the same frequency with more than twice the uncertainty after two or more
    // members is the blend's width record and ends it.
    int nbln = 1;
    bool compare = false;
    double fx = 0, ex = 0;
    const int n = static_cast<int>(list.records.size());
    std::vector<int> bln(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        Record& r = list.records[static_cast<std::size_t>(i)];
        const double f = r.freq, e = r.unc;
        bool blended = false;
        if (compare && std::fabs(f - fx) < std::fabs(f) * 1e-14 + 1e-8) {
            if (std::fabs(e - ex) < 1e-7) {
                blended = true;
            } else if (e / ex > 2.0 && nbln > 2) {
                blended = true;
                ++nbln;
                compare = false;
                r.width = true;
            }
        }
        if (blended) {
            bln[static_cast<std::size_t>(i)] = nbln;
            bln[static_cast<std::size_t>(i - 1)] = -2;
            nbln += 2;
        } else {
            nbln = 2;
            compare = true;
        }
        ex = e;
        fx = f;
    }
    for (int i = 0; i < n;) {
        if (bln[static_cast<std::size_t>(i)] == 0) {
            ++i;
            continue;
        }
        Blend b{i, i, -1};
        while (bln[static_cast<std::size_t>(b.last)] < 0) ++b.last;
        if (list.records[static_cast<std::size_t>(b.last)].width) b.width = b.last--;
        list.blends.push_back(b);
        i = (b.width >= 0 ? b.width : b.last) + 1;
    }
}

} // namespace

const Blend* LineList::blend_of(int i) const {
    for (const Blend& b : blends)
        if (b.holds(i)) return &b;
    return nullptr;
}

LineList parse(std::string_view bytes, int nqn) {
    LineList list;
    list.nqn = nqn > 0 ? nqn : 1;
    list.qn_columns = list.nqn <= 6 ? 36 : 6 * list.nqn;
    const std::size_t fields = list.nqn <= 6 ? 12 : 2 * static_cast<std::size_t>(list.nqn);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        TextLine line;
        if (end == std::string_view::npos) {
            line.text = std::string(bytes.substr(at));
            at = bytes.size();
        } else {
            std::size_t text_end = end;
            if (text_end > at && bytes[text_end - 1] == '\r') --text_end;
            line.text = std::string(bytes.substr(at, text_end - at));
            line.eol = std::string(bytes.substr(text_end, end + 1 - text_end));
            at = end + 1;
        }
        list.lines.push_back(std::move(line));
    }
    const auto nc = static_cast<std::size_t>(list.qn_columns);
    for (std::size_t k = 0; k < list.lines.size(); ++k) {
        const std::string& text = list.lines[k].text;
        const std::size_t seen = seen_length(text);
        const auto stop = [&](std::string why) {
            list.stop_line = static_cast<int>(k);
            list.stop_reason = std::move(why);
        };
        if (seen < nc) {
            stop(seen == 0 ? "a blank line" : "a line shorter than the quantum numbers' columns");
            break;
        }
        const std::string_view card = std::string_view(text).substr(0, std::min(text.size(), card_bytes));
        Record r;
        r.line = k;
        // Quantum numbers: the first 2 * nqn fields are upper then lower state; more fields (up to 12)
        // are read but belong to no state.
        for (std::size_t f = 0; f < fields; ++f) {
            const std::string_view field = card.substr(3 * f, 3);
            int v = blank_qn;
            if (const std::optional<int> plain = plain_integer(field)) {
                v = *plain <= 999 ? *plain : blank_qn;
            } else {
                const Parsed q = parse_numbers(field, 1);
                if (!q.numbers.empty() && q.numbers[0].value <= 999) v = static_cast<int>(q.numbers[0].value);
            }
            if (f < 2 * static_cast<std::size_t>(list.nqn)) r.qn.push_back(v);
        }
        const std::string_view rest = card.substr(nc);
        const Parsed p = parse_numbers(rest, 3);
        if (p.numbers.empty()) {
            stop("a line without a frequency");
            break;
        }
        r.numbers = static_cast<int>(p.numbers.size());
        r.freq = p.numbers[0].value;
        r.freq_at = nc + p.numbers[0].at;
        r.freq_len = p.numbers[0].len;
        if (p.numbers.size() > 1) {
            r.unc = p.numbers[1].value;
            r.unc_at = nc + p.numbers[1].at;
            r.unc_len = p.numbers[1].len;
        }
        if (std::fabs(r.unc) < 1e-7) r.unc = 1e-7;
        if (p.numbers.size() > 2) r.wt = p.numbers[2].value;
        // The comment: after a '/', else what follows the last number.
        std::size_t from = p.slash != std::string_view::npos
                               ? nc + p.slash + 1
                               : nc + p.numbers.back().at + p.numbers.back().len;
        // After the third number the scan stops before any '/': the comment still starts after it.
        if (p.slash == std::string_view::npos) {
            std::size_t at = from;
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
            if (at < text.size() && text[at] == '/') from = at + 1;
        }
        if (from < text.size()) r.comment = trimmed(std::string_view(text).substr(from));
        list.records.push_back(std::move(r));
    }
    // Only blank lines after the records: nothing the program would have read is left out.
    if (list.stop_line >= 0) {
        bool blank = true;
        for (std::size_t k = static_cast<std::size_t>(list.stop_line); k < list.lines.size(); ++k)
            blank = blank && seen_length(list.lines[k].text) == 0;
        if (blank) list.stop_line = -1, list.stop_reason.clear();
    }
    find_blends(list);
    return list;
}

std::string joined(const LineList& list) {
    std::string out;
    for (const TextLine& l : list.lines) out += l.text + l.eol;
    return out;
}

double signed_uncertainty(const Record& r, double typed) {
    return r.infrared() ? -std::fabs(typed) : std::fabs(typed);
}

std::string uncertainty_text(double value, std::string_view like) {
    const double size = std::fabs(value);
    int decimals = 0;
    char buf[64];
    for (; decimals < 12; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, size);
        if (std::fabs(std::strtod(buf, nullptr) - size) <= size * 1e-9) break;
    }
    std::snprintf(buf, sizeof buf, "%.*f", decimals, size);
    std::string text = buf;
    const std::string old = trimmed(like);
    const bool bare = !old.empty() && (old[0] == '.' || old.rfind("-.", 0) == 0 || old.rfind("+.", 0) == 0);
    if (bare && text.rfind("0.", 0) == 0) text.erase(0, 1);
    if (value < 0) text.insert(0, "-");
    return text;
}

std::vector<int> uncertainty_targets(const LineList& list, int i) {
    const Blend* b = list.blend_of(i);
    if (!b || i == b->width) return {i};
    std::vector<int> members;
    for (int k = b->first; k <= b->last; ++k) members.push_back(k);
    return members;
}

std::string with_uncertainty(const LineList& list, int i, const std::string& text) {
    const Record& r = list.records[static_cast<std::size_t>(i)];
    std::string line = list.lines[r.line].text;
    if (r.unc_len == 0) {
        // Not written: after the frequency, one blank between.
        const std::size_t after = r.freq_at + r.freq_len;
        line.insert(after, " " + text);
        return line;
    }
    std::size_t begin = r.unc_at;
    while (begin > r.freq_at + r.freq_len && line[begin - 1] == ' ') --begin;
    const std::size_t end = r.unc_at + r.unc_len;
    // One blank stays between the numbers; the field is what is left of the blanks and the number.
    if (begin < r.unc_at) ++begin;
    std::size_t width = end - begin;
    std::size_t eaten = 0;
    if (text.size() > width) {
        // Take blanks after it (leaving one) so that what follows keeps its columns where it can.
        std::size_t blanks = 0;
        while (end + blanks < line.size() && line[end + blanks] == ' ') ++blanks;
        const bool last = end + blanks >= line.size();
        eaten = std::min(text.size() - width, last ? blanks : (blanks > 0 ? blanks - 1 : 0));
        width += eaten;
    }
    const std::string field = text.size() < width ? std::string(width - text.size(), ' ') + text : text;
    line.replace(begin, end + eaten - begin, field);
    return line;
}

std::string write(const LineList& list, const Changes& changes) {
    std::vector<const Change*> of_line(list.lines.size(), nullptr);
    std::vector<int> record_of(list.lines.size(), -1);
    for (const auto& [i, c] : changes) {
        if (i < 0 || static_cast<std::size_t>(i) >= list.records.size()) continue;
        const std::size_t l = list.records[static_cast<std::size_t>(i)].line;
        of_line[l] = &c;
        record_of[l] = i;
    }
    std::string out;
    for (std::size_t k = 0; k < list.lines.size(); ++k) {
        const TextLine& l = list.lines[k];
        const Change* c = of_line[k];
        if (c && c->removed) {
            // The file's last line without a line end loses the one before it, so the file ends as it did.
            if (l.eol.empty() && k + 1 == list.lines.size() && !out.empty()) {
                const std::size_t cut =
                    out.back() == '\n' ? (out.size() > 1 && out[out.size() - 2] == '\r' ? 2 : 1) : 0;
                out.resize(out.size() - cut);
            }
            continue;
        }
        if (c && c->unc) {
            const Record& r = list.records[static_cast<std::size_t>(record_of[k])];
            const std::string like = r.unc_len ? l.text.substr(r.unc_at, r.unc_len) : std::string("0.01");
            out += with_uncertainty(list, record_of[k], uncertainty_text(*c->unc, like)) + l.eol;
            continue;
        }
        out += l.text + l.eol;
    }
    return out;
}

std::string removed_entry(const LineList& list, int i, std::string_view date) {
    const Record& r = list.records[static_cast<std::size_t>(i)];
    const TextLine& l = list.lines[r.line];
    std::string text = l.text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    text += " /removed ";
    text += date;
    return text + (l.eol.empty() ? std::string("\n") : l.eol);
}

std::string change_text(const LineList& list, int i, const Change& c) {
    const Record& r = list.records[static_cast<std::size_t>(i)];
    const std::string name = "line " + std::to_string(i + 1);
    if (c.removed) return name + " removed";
    if (!c.unc) return name;
    const std::string old =
        r.unc_len ? list.lines[r.line].text.substr(r.unc_at, r.unc_len) : std::string("0.01");
    return name + " uncertainty " + trimmed(old) + " -> " + uncertainty_text(*c.unc, old);
}

Pairing pair_rows(const LineList& list, const FitTable& t) {
    Pairing p;
    p.record.assign(static_cast<std::size_t>(t.rows), -1);
    p.state.assign(static_cast<std::size_t>(t.rows), Pair::agrees);
    const int dqn = table_dqn(t);
    // The listing prints the frequency rounded to its decimals.
    const int decimals = t.decimals[0] > 0 ? t.decimals[0] : 4;
    const double tolerance = 0.51 * std::pow(10.0, -decimals);
    for (int row = 0; row < t.rows; ++row) {
        const auto ri = static_cast<std::size_t>(row);
        const int n = t.line_number(row);
        Pair s = Pair::agrees;
        if (n < 1 || static_cast<std::size_t>(n) > list.records.size()) {
            s = Pair::no_record;
        } else {
            const Record& r = list.records[static_cast<std::size_t>(n - 1)];
            p.record[ri] = n - 1;
            const int k_most = std::min(dqn, list.nqn);
            // The listing prints a width record without quantum numbers, at frequency 0.
            const bool width = r.width && t.mfs[ri] == 0;
            for (int state = 0; state < 2 && s == Pair::agrees && !r.width; ++state)
                for (int k = 0; k < k_most; ++k) {
                    const int want = r.qn[static_cast<std::size_t>(state * list.nqn + k)];
                    // A blank field the program fills in, and the field a width record gives up.
                    if (want == blank_qn) continue;
                    if (t.qn_run(state * dqn + k)[row] != want) {
                        s = Pair::qn_differ;
                        break;
                    }
                }
            if (s == Pair::agrees && !width &&
                std::fabs(t.mfs[ri] - r.freq) > tolerance + std::fabs(r.freq) * 1e-12)
                s = Pair::freq_differ;
        }
        p.state[ri] = s;
        if (s == Pair::no_record) ++p.missing;
        if (s == Pair::qn_differ || s == Pair::freq_differ) ++p.differ;
        if (s != Pair::agrees && p.first_bad_row < 0) p.first_bad_row = row;
    }
    return p;
}

std::string pairing_note(const Pairing& p, const FitTable& t, const std::string& lin_name) {
    if (p.all_agree()) return {};
    const int bad = p.differ + p.missing;
    std::string why;
    switch (p.state[static_cast<std::size_t>(p.first_bad_row)]) {
    case Pair::no_record:
        why = "no such record";
        break;
    case Pair::qn_differ:
        why = "quantum numbers";
        break;
    case Pair::freq_differ:
        why = "frequency";
        break;
    case Pair::agrees:
        break;
    }
    return std::to_string(bad) + " of " + std::to_string(t.rows) + " lines do not match " + lin_name +
           " (first: line " + std::to_string(t.line_number(p.first_bad_row)) + ", " + why +
           "); it changed since the fit, or is another file of that name";
}

} // namespace linelist
