// SPDX-License-Identifier: GPL-3.0-or-later
// The scan of a regular file, which is mapped and read in place: a file cut short or grown while it is
// read, and a stream that does not start at the file's beginning; and the rows of a table past its
// 99999th, whose line numbers take six places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "listing.h"
#include "scan.h"
#include "store.h"

namespace {

using namespace listing;

// A listing of two iterations of 50000 rows each (about 12 MB, several of the scan's windows).
std::string big_listing() {
    constexpr int rows = 50000;
    std::string s = "  title line of a big listing\n" + header(rows, 8, 2) + "\n";
    for (int it = 1; it <= 2; ++it) {
        s += std::string(marker()) + "\n";
        for (int i = 1; i <= rows; ++i) {
            Row r;
            r.n = i;
            r.qn = {i % 40, i % 7, 3, i % 40 - 1, i % 7, 2};
            r.mfs = 10000.0 + i * 0.125;
            r.cfs = r.mfs + 0.01 * (i % 13);
            r.diff = r.mfs - r.cfs;
            r.blend = i % 5 == 0;
            r.avg = r.cfs;
            r.avgdiff = r.diff;
            s += row(r) + "\n";
        }
        s += rms_line(0.5 / it) + "\n" + sigma_line(it, 2.0, 1.0) + "\n";
    }
    return s + "  title line of a big listing\n";
}

// The file being read and what the hook does to it, once, when the scan has made its first part ready.
std::string hooked_path;
long cut_to = -1;     // truncate to this size
std::string appended; // or append this
int hook_calls = 0;

void change_file() {
    if (hook_calls++ > 0) return;
    if (cut_to >= 0) {
        ASSERT_EQ(truncate(hooked_path.c_str(), cut_to), 0);
    } else {
        std::FILE* f = std::fopen(hooked_path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fwrite(appended.data(), 1, appended.size(), f);
        std::fclose(f);
    }
}

struct MappedScan : ::testing::Test {
    std::string path = ::testing::TempDir() + "fitlens_mapped_" + std::to_string(getpid()) + ".fit";

    void write(const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        ASSERT_EQ(std::fclose(f), 0);
    }

    // scan_stream over the file with the hook in place.
    ScanResult scan_changed(FitStore& st) {
        hooked_path = path;
        hook_calls = 0;
        std::string why;
        std::FILE* f = open_listing(path.c_str(), why);
        EXPECT_NE(f, nullptr) << why;
        if (!f) return {};
        scan_window_hook = change_file;
        ScanResult r = scan_stream(f, 3, st);
        scan_window_hook = nullptr;
        std::fclose(f);
        return r;
    }

    void TearDown() override {
        std::remove(path.c_str());
        cut_to = -1;
        appended.clear();
    }
};

// Cut to nothing, inside the part just made ready (whose pages go away under the scan), and past it
// (seen before the next part is read): each is refused, the store left as it came and no signal's
// handling changed.
TEST_F(MappedScan, FileCutShortWhileReadIsRefused) {
    const std::string text = big_listing();
    for (long to : {0L, 1L << 20, static_cast<long>(text.size() / 2)}) {
        SCOPED_TRACE("cut to " + std::to_string(to));
        write(text);
        cut_to = to;
        struct sigaction before {};
        ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
        FitStore st = store_counts();
        st.nlines = 7;
        const ScanResult r = scan_changed(st);
        EXPECT_GE(hook_calls, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, "the file was cut short while it was read");
        EXPECT_EQ(st.nlines, 7);
        EXPECT_TRUE(st.tables.empty());
        struct sigaction after {};
        ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A listing still being written is read up to where it stands when the scan comes to its end.
TEST_F(MappedScan, FileGrownWhileReadIsReadToItsEnd) {
    const std::string text = big_listing();
    const std::size_t cut = text.rfind(marker());
    write(text.substr(0, cut));
    appended = text.substr(cut);
    FitStore st = store_counts(), whole = store_counts();
    ASSERT_TRUE(scan_changed(st).ok);
    ASSERT_TRUE(scan_text(text, 3, whole).ok);
    ASSERT_EQ(st.nblocks, 2);
    EXPECT_FALSE(st.incomplete);
    EXPECT_EQ(st.tables.at(1).rows, whole.tables.at(1).rows);
    EXPECT_EQ(st.tables[1].mfs, whole.tables[1].mfs);
    EXPECT_EQ(st.tables[1].QN, whole.tables[1].QN);
}

// A stream placed after the file's first bytes reads from there, as from memory; and the rows of a file
// read in place are those of the text, to the last of them (a last line without its line end dropped).
TEST_F(MappedScan, ReadsFromWhereTheStreamStands) {
    const std::string text = big_listing();
    for (const std::string& listing_text : {text, text.substr(0, text.size() - 5)}) {
        const std::string junk = "not part of the listing\n";
        write(junk + listing_text);
        std::string why;
        std::FILE* f = open_listing(path.c_str(), why);
        ASSERT_NE(f, nullptr) << why;
        ASSERT_EQ(std::fseek(f, static_cast<long>(junk.size()), SEEK_SET), 0);
        FitStore a = store_counts(), b = store_counts();
        ASSERT_TRUE(scan_stream(f, 3, a).ok);
        std::fclose(f);
        ASSERT_TRUE(scan_text(listing_text, 3, b).ok);
        ASSERT_EQ(a.nblocks, 2);
        EXPECT_EQ(a.incomplete, b.incomplete);
        for (int k = 0; k < 2; ++k) {
            const FitTable &x = a.tables.at(k), &y = b.tables.at(k);
            EXPECT_EQ(x.rows, 50000);
            EXPECT_EQ(x.QN, y.QN);
            EXPECT_EQ(x.mfs, y.mfs);
            EXPECT_EQ(x.cfs, y.cfs);
            EXPECT_EQ(x.res, y.res);
            EXPECT_EQ(x.line, y.line);
            EXPECT_EQ(x.longrow, y.longrow);
            EXPECT_EQ(x.blends.size(), y.blends.size());
        }
        EXPECT_EQ(a.rms, b.rms);
        EXPECT_EQ(a.sigma, b.sigma);
    }
}

// Files ending a little after the scan's first window (4 MiB), so that its last part begins at every
// place of the last rows, which are about as long as a line is read (blends with 25 quantum numbers per
// state), and of the long title line after them: each row is read whole, as from memory.
TEST_F(MappedScan, RowsNearTheEndOfAWindowAreReadWhole) {
    const std::string title = "  title" + std::string(120, '.') + "\n";
    std::string rows;
    for (int i = 1; rows.size() < (4u << 20) - 1000; ++i) {
        Row r;
        r.n = i % 99999 + 1;
        r.qn.assign(50, i % 40);
        r.mfs = 10000.0 + i * 0.0625;
        r.cfs = r.avg = r.mfs;
        r.blend = true;
        rows += row(r) + "\n";
    }
    const std::string body = header(99999, 8, 1) + "\n" + marker() + "\n" + rows + rms_line(0.5) + "\n" +
                             sigma_line(1, 2.0, 1.0) + "\n" + title;
    for (std::size_t beyond = 0; beyond < 600; beyond += 13) {
        SCOPED_TRACE("ending " + std::to_string(beyond) + " bytes after the window");
        // Two lines before the header take up what is left.
        const std::size_t fill = (4u << 20) + beyond - title.size() - body.size();
        const std::string text = title + std::string(fill / 2 - 1, 'a') + "\n" +
                                 std::string(fill - fill / 2 - 1, 'b') + "\n" + body;
        ASSERT_EQ(text.size(), (4u << 20) + beyond);
        write(text);
        std::string why;
        std::FILE* f = open_listing(path.c_str(), why);
        ASSERT_NE(f, nullptr) << why;
        FitStore a = store_counts(), b = store_counts();
        ASSERT_TRUE(scan_stream(f, 25, a).ok);
        std::fclose(f);
        ASSERT_TRUE(scan_text(text, 25, b).ok);
        ASSERT_EQ(a.nblocks, 1);
        ASSERT_EQ(a.tables.at(0).rows, b.tables.at(0).rows);
        EXPECT_EQ(a.tables[0].mfs, b.tables[0].mfs);
        EXPECT_EQ(a.tables[0].QN, b.tables[0].QN);
        EXPECT_EQ(a.rms, b.rms);
        EXPECT_FALSE(a.incomplete);
    }
}

// From line 100000 on the colon stands a place further right, and every field after it: each row is
// read with its own line number and figures, as printed.
TEST(WideLineNumbers, RowsPastTheFiveDigitLinesAreRead) {
    std::string text = header(100050, 8, 1) + "\n" + marker() + "\n";
    std::vector<double> mfs, diff;
    for (int i = 99950; i <= 100050; ++i) {
        Row r;
        r.n = i;
        r.qn = {i % 30, 1, 2, i % 30 - 1, 1, 1};
        r.mfs = 20000.0 + i * 0.03125;
        r.cfs = r.mfs - 0.0125;
        r.diff = r.mfs - r.cfs;
        r.blend = i % 3 == 0;
        r.avg = r.cfs;
        r.avgdiff = r.diff;
        const std::string line = row(r);
        mfs.push_back(std::strtod(line.substr(line.find(':') + 2 + 36, 14).c_str(), nullptr));
        text += line + "\n";
    }
    text += rms_line(0.5) + "\n" + sigma_line(1, 2.0, 1.0) + "\n";
    FitStore st = store_counts();
    ASSERT_TRUE(scan_text(text, 3, st).ok);
    const FitTable& t = st.tables.at(0);
    ASSERT_EQ(t.rows, 101);
    for (int k = 0; k < t.rows; ++k) {
        SCOPED_TRACE("line " + std::to_string(99950 + k));
        const std::size_t i = static_cast<std::size_t>(k);
        EXPECT_EQ(t.line[i], 99950 + k);
        EXPECT_EQ(t.mfs[i], mfs[i]);
        EXPECT_EQ(t.qn_run(0)[i], (99950 + k) % 30);
        EXPECT_EQ(t.qn_run(5)[i], 1);
        EXPECT_EQ(t.longrow[i], (99950 + k) % 3 == 0 ? 1 : 0);
    }
}

} // namespace
