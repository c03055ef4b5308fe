// SPDX-License-Identifier: GPL-3.0-or-later
// The listings the real fitting program writes, read back: every example input, run here, gives a
// listing whose rows fit one count of quantum numbers and whose tables hold one row per line record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "corpus.h"
#include "fit_program.h"
#include "guess_nqn.h"

namespace {

int records_in(const std::filesystem::path& lin) {
    std::ifstream in(lin);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) ++n;
    return n;
}

class FitProgramRun : public ::testing::TestWithParam<const char*> {};

TEST_P(FitProgramRun, WritesAListingTheScanReadsWhole) {
    FIT_PROGRAM_OR_SKIP();
    const std::string name = GetParam();
    std::filesystem::path dir = fit_program::copy_inputs(name);
    ASSERT_FALSE(dir.empty()) << "inputs for " << name << " missing under " << fit_program::inputs_dir();
    ASSERT_EQ(fit_program::run(dir, name), 0) << "see " << dir / (name + ".out");
    const std::filesystem::path fit = dir / (name + ".fit");
    ASSERT_TRUE(std::filesystem::exists(fit));
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".bak"))) << "the program keeps the old .par";

    std::FILE* f = std::fopen(fit.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    NqnGuess guess = guess_nqn_stream(f);
    std::fclose(f);
    ASSERT_GT(guess.nqn, 0) << guess.reason;

    FitStore store;
    ScanResult r = corpus::scan_file(fit, guess.nqn, store);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_FALSE(store.incomplete);
    ASSERT_FALSE(store.tables.empty());
    EXPECT_EQ(store.tables.front().rows, records_in(dir / (name + ".lin")));
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ExampleInputs, FitProgramRun,
                         ::testing::Values("csf", "h2coh_plus", "ch3cn_MeCN", "o2_1and3"));

} // namespace
