// SPDX-License-Identifier: GPL-3.0-or-later
// Listings that do not end as a complete listing does: cut anywhere (the fitting program writes its
// listing through a buffer, so one caught mid-write ends at any byte), and listings whose line ends are
// not LF or CRLF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "corpus.h"
#include "listing.h"
#include "scan.h"
#include "store.h"

using namespace listing;

namespace {

const std::string fixture = std::string(FITDATA_FIXTURES) + "/fitinfo.fit";

// A value of the cut listing: the full listing's value at the same place, or missing.
void expect_same_or_missing(const std::optional<double>& cut, const std::optional<double>& full,
                            const char* what) {
    if (cut) {
        ASSERT_TRUE(full.has_value()) << what;
        EXPECT_EQ(*cut, *full) << what;
    }
}

// Everything the cut listing holds stands in the full listing at the same place with the same value.
void expect_prefix_of(const FitStore& cut, const FitStore& full) {
    ASSERT_LE(cut.nblocks, full.nblocks);
    ASSERT_LE(cut.tables.size(), full.tables.size());
    for (std::size_t b = 0; b < cut.tables.size(); ++b) {
        const FitTable &c = cut.tables[b], &f = full.tables[b];
        ASSERT_LE(c.rows, f.rows) << "table " << b;
        for (int i = 0; i < c.rows; ++i) {
            const std::size_t r = static_cast<std::size_t>(i);
            EXPECT_EQ(c.mfs[r], f.mfs[r]) << "table " << b << " row " << i;
            EXPECT_EQ(c.cfs[r], f.cfs[r]) << "table " << b << " row " << i;
            EXPECT_EQ(c.res[r], f.res[r]) << "table " << b << " row " << i;
            EXPECT_EQ(c.unc[r], f.unc[r]) << "table " << b << " row " << i;
            EXPECT_EQ(c.est_err[r], f.est_err[r]) << "table " << b << " row " << i;
            EXPECT_EQ(c.excluded[r], f.excluded[r]) << "table " << b << " row " << i;
            for (int k = 0; k < 2 * cut.dqn; ++k)
                EXPECT_EQ(c.qn_run(k)[i], f.qn_run(k)[i]) << "table " << b << " row " << i << " qn " << k;
        }
    }
    for (std::size_t b = 0; b < static_cast<std::size_t>(cut.nblocks); ++b) {
        EXPECT_EQ(cut.rms[b], full.rms[b]) << "block " << b;
        // A missing RMS error is NaN, never a number the listing did not hold.
        if (!std::isnan(cut.sigma[b])) {
            EXPECT_EQ(cut.sigma[b], full.sigma[b]) << "block " << b;
        }
    }
    ASSERT_LE(cut.iterations.size(), full.iterations.size());
    for (std::size_t b = 0; b < cut.iterations.size(); ++b) {
        const IterationInfo &c = cut.iterations[b], &f = full.iterations[b];
        ASSERT_LE(c.params.size(), f.params.size()) << "block " << b;
        for (std::size_t p = 0; p < c.params.size(); ++p) {
            EXPECT_EQ(c.params[p].written, f.params[p].written) << "block " << b << " param " << p;
            EXPECT_EQ(c.params[p].value, f.params[p].value) << "block " << b << " param " << p;
            EXPECT_EQ(c.params[p].change, f.params[p].change) << "block " << b << " param " << p;
        }
        for (auto m : {&IterationInfo::marquardt, &IterationInfo::trust, &IterationInfo::mw_avg,
                       &IterationInfo::ir_avg, &IterationInfo::mw_rms, &IterationInfo::ir_rms,
                       &IterationInfo::old_rms_error, &IterationInfo::new_rms_error})
            expect_same_or_missing(c.*m, f.*m, "an iteration figure");
        // The RMS error of the summary and of the iteration's figures are missing together.
        if (b < static_cast<std::size_t>(cut.nblocks)) {
            EXPECT_EQ(std::isnan(cut.sigma[b]), !c.old_rms_error.has_value()) << "block " << b;
        }
    }
    ASSERT_LE(cut.correlations.size(), full.correlations.size());
    for (std::size_t k = 0; k < cut.correlations.size(); ++k) {
        EXPECT_EQ(cut.correlations[k].i, full.correlations[k].i) << "triple " << k;
        EXPECT_EQ(cut.correlations[k].j, full.correlations[k].j) << "triple " << k;
        EXPECT_EQ(cut.correlations[k].r, full.correlations[k].r) << "triple " << k;
    }
}

TEST(Incomplete, TheWholeListingIsComplete) {
    const std::string text = child::slurp(fixture);
    FitStore full;
    ASSERT_TRUE(scan_text(text, 3, full).ok);
    EXPECT_FALSE(full.incomplete);
    EXPECT_EQ(full.nblocks, 3);
}

// Every real listing ends as a complete one does; with its last line cut off it is incomplete.
TEST(Incomplete, RealListingsAreComplete) {
    if (!std::filesystem::is_directory(corpus::corpus_dir())) GTEST_SKIP() << "no real listings here";
    for (const corpus::Listing& l : corpus::listings) {
        SCOPED_TRACE(l.file);
        const std::string text = child::slurp((corpus::corpus_dir() / l.file).string());
        FitStore st;
        ASSERT_TRUE(scan_text(text, l.dqn, st).ok);
        EXPECT_FALSE(st.incomplete);
        const std::size_t last = text.rfind('\n', text.size() - 2);
        FitStore cut;
        ASSERT_TRUE(scan_text(std::string_view(text).substr(0, last + 1), l.dqn, cut).ok);
        EXPECT_TRUE(cut.incomplete);
    }
}

// Every cut of the listing reads as a part of the full listing marked incomplete, or is refused for
// want of a header: never a number that the full listing does not hold at the same place.
TEST(Incomplete, EveryCutReadsAsAPartOfTheListing) {
    const std::string text = child::slurp(fixture);
    FitStore full;
    ASSERT_TRUE(scan_text(text, 3, full).ok);
    ASSERT_FALSE(full.incomplete);
    for (std::size_t n = 0; n < text.size(); ++n) {
        SCOPED_TRACE("cut after " + std::to_string(n) + " bytes");
        FitStore cut;
        ScanResult r = scan_text(std::string_view(text).substr(0, n), 3, cut);
        if (!r.ok) {
            EXPECT_NE(r.reason.find("LINES REQUESTED="), std::string::npos) << r.reason;
            continue;
        }
        EXPECT_TRUE(cut.incomplete);
        expect_prefix_of(cut, full);
        if (::testing::Test::HasFailure()) break;
    }
}

struct EndCase {
    const char* name;
    std::string text;
    bool incomplete;
};

const std::string title = "Made-up molecule, two lines                             Thu Jan  1 00:00:00 2026";
const std::string r1 = row(Row{1, {1, 0, 1, 0, 0, 0}, 12000.5, 12000.25, 0.25, 0.05, false, 0, 0});
const std::string rmsA = rms_line(0.25), sigA = sigma_line(1, 3.5, 1.25);

std::vector<EndCase> end_cases() {
    const std::string body = join({title, header(2, 8, 10), marker(), r1, rmsA, sigA});
    return {
        {"title_again_at_the_end", body + title + "\n", false},
        {"title_again_with_another_time", body + title.substr(0, 56) + "Fri Jan  2 23:59:59 2026\n", false},
        {"title_again_with_crlf", body + title + "\r\n", false},
        {"title_again_without_line_end", body + title, true},
        {"title_cut_inside", body + title.substr(0, 60), true},
        {"ends_at_a_line_end_without_title", body, true},
        {"another_text_at_the_end",
         body + "Made-up molecule, three lines                           Thu Jan  1 00:00:00 2026\n", true},
        {"title_line_longer", body + title + " \n", true},
    };
}

class EndOfListing : public testing::TestWithParam<EndCase> {};

TEST_P(EndOfListing, IsCompleteOnlyWithTheTitleAgain) {
    FitStore st;
    ScanResult r = scan_text(GetParam().text, 3, st);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(st.incomplete, GetParam().incomplete);
    EXPECT_EQ(st.nblocks, 1);
    EXPECT_EQ(st.tables.at(0).rows, 1);
}

INSTANTIATE_TEST_SUITE_P(Listings, EndOfListing, testing::ValuesIn(end_cases()),
                         [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// The smallest cuts of the faults seen: a last number cut short is not read at all.
struct CutCase {
    const char* name;
    std::string text;
    int rows;    // rows of the first table
    int nblocks; // RMS pairs read
};

std::vector<CutCase> cut_cases() {
    const std::string head = join({title, header(2, 8, 10), marker()});
    const std::string neg =
        row(Row{2, {2, 1, 2, 1, 1, 1}, 24000.5, 24001.080938, -0.580938, 0.05, false, 0, 0});
    return {
        // "-0.580938" cut to "-0": the row is not read.
        {"row_cut_inside_its_residual", head + r1 + "\n" + neg.substr(0, neg.find("-0.58") + 2), 1, 0},
        {"row_cut_inside_its_first_number", head + r1 + "\n" + neg.substr(0, 45), 1, 0},
        // An RMS of 71.122172 cut to 71.1: no RMS pair.
        {"rms_cut_inside_its_number", head + r1 + "\n" + rms_line(71.122172).substr(0, 27), 1, 0},
    };
}

class CutNumber : public testing::TestWithParam<CutCase> {};

TEST_P(CutNumber, IsNotRead) {
    FitStore st;
    ScanResult r = scan_text(GetParam().text, 3, st);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(st.incomplete);
    EXPECT_EQ(st.nblocks, GetParam().nblocks);
    ASSERT_FALSE(st.tables.empty());
    EXPECT_EQ(st.tables[0].rows, GetParam().rows);
    EXPECT_EQ(st.tables[0].mfs.at(0), 12000.5);
    EXPECT_EQ(st.rms.size(), static_cast<std::size_t>(st.nblocks));
}

INSTANTIATE_TEST_SUITE_P(Listings, CutNumber, testing::ValuesIn(cut_cases()),
                         [](const testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// The listing ends right after an RMS line: the block is read, its RMS error is missing (NaN) in the
// store as it is in the iteration's figures.
TEST(Incomplete, RmsErrorMissingAfterTheRmsLine) {
    FitStore st;
    ASSERT_TRUE(scan_text(join({title, header(2, 8, 10), marker(), r1, rmsA}), 3, st).ok);
    EXPECT_TRUE(st.incomplete);
    ASSERT_EQ(st.nblocks, 1);
    EXPECT_EQ(st.rms.at(0), 0.25);
    EXPECT_TRUE(std::isnan(st.sigma.at(0)));
    EXPECT_FALSE(st.iterations.at(0).old_rms_error.has_value());
}

// Line ends of old Mac files: CR alone, or CR after every LF. Read as LF, such a file is a few long lines
// with no row: refused with the reason, never read as empty tables.
struct LineEndCase {
    const char* name;
    const char* from; // every LF of the fixture becomes this
    const char* phrase;
};

class OldLineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(OldLineEnds, AreRefusedWithTheReason) {
    std::string text;
    for (char c : child::slurp(fixture)) text += c == '\n' ? std::string(GetParam().from) : std::string(1, c);
    FitStore st;
    st.nblocks = 7;
    ScanResult r = scan_text(text, 3, st);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find(GetParam().phrase), std::string::npos) << r.reason;
    EXPECT_EQ(st.nblocks, 7);
}

INSTANTIATE_TEST_SUITE_P(Listings, OldLineEnds,
                         testing::Values(LineEndCase{"cr_alone", "\r", "its lines end with CR alone"},
                                         LineEndCase{"lf_cr", "\n\r", "its lines end with LF-CR,"}),
                         [](const testing::TestParamInfo<LineEndCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
