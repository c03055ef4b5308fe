// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the graph as a BMP: header, size, the label left out or kept, replacing, write failures.
#include "common.h"

#include <QImage>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Saves the test graph with SaveCtrlDisplayToFile and judges the outcome by the bytes on disk.
// readAll loads a file, giving an empty vector if it cannot be opened; le decodes header fields
// from it and magentaPixels detects the label by its colour. The failure tests pair the result
// code with GetRuntimeErrorText, which describes the latest save. Note that the save call takes
// the height before the width, while the helpers and size tables here put the width first.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a little-endian number from its highest byte down: the bytes 36 00 00 00 give 0x36, or
// 54. It takes up to four bytes, and the caller must make sure they lie inside b.
uint32_t le(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// Pixels near pure magenta in a 24-bit bottom-up BMP.
int magentaPixels(const std::vector<unsigned char>& b, int width, int height) {
    // BMP rows are padded to a multiple of four bytes. A width of 333 needs 999 bytes and gets
    // (999 + 3) & ~3 = 1000.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel data starts after the 14-byte file header and the 40-byte info header. The row
            // order does not matter for a count.
            const size_t at = 54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
            // The bytes of a pixel are stored blue, green, red; magenta is high, low, high. The
            // thresholds also accept pixels slightly blended by smoothing.
            if (b[at] > 200 && b[at + 1] < 60 && b[at + 2] > 200) ++n;
        }
    return n;
}

class Export : public PanelTest {};

TEST_F(Export, WritesUncompressed24BitBmpOfTheAskedSize) {
    // Rows of 1900 pixels take 5700 bytes and need no padding, while rows of 333 need one byte
    // each, so both cases of the stride are covered.
    const struct { int width, height; } sizes[] = {{1900, 1200}, {333, 101}};
    for (const auto& s : sizes) {
        const std::string path = tempDir() + "/graph_" + std::to_string(s.width) + ".bmp";
        ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, s.height, s.width, path.c_str()), 0)
            << GetRuntimeErrorText();
        const std::vector<unsigned char> b = readAll(path);
        const size_t stride = (static_cast<size_t>(s.width) * 3 + 3) & ~size_t{3};
        // For 333 by 101 this is 54 + 1000 * 101 = 101054 bytes. Checking it first also makes the
        // header reads below stay in bounds.
        ASSERT_EQ(b.size(), 54 + stride * static_cast<size_t>(s.height));
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        // The header's own file size field must agree with the real length.
        EXPECT_EQ(le(b, 2, 4), b.size());
        // Offset of the pixel data, followed at 14 by the size of the info header.
        EXPECT_EQ(le(b, 10, 4), 54u);
        EXPECT_EQ(le(b, 14, 4), 40u);
        EXPECT_EQ(le(b, 18, 4), static_cast<uint32_t>(s.width));
        // A positive height means the rows are stored bottom-up.
        EXPECT_EQ(le(b, 22, 4), static_cast<uint32_t>(s.height));
        // One colour plane, then 24 bits per pixel and compression 0, which is plain uncompressed
        // RGB.
        EXPECT_EQ(le(b, 26, 2), 1u);
        EXPECT_EQ(le(b, 28, 2), 24u);
        EXPECT_EQ(le(b, 30, 4), 0u);
        // Qt's own reader serves as a second opinion on the header.
        const QImage back(QString::fromStdString(path));
        EXPECT_EQ(back.width(), s.width);
        EXPECT_EQ(back.height(), s.height);
    }
}

TEST_F(Export, LabelOnlyWhenAsked) {
    // A large, bold, magenta label leaves many pixels of a colour that can be counted.
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_COLOR, 0xFF00FF), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_POINT_SIZE, 40), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_BOLD, 1), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Graph, ATTR_LABEL_TEXT, "MMMMMMMM"), 0);
    const std::string with = tempDir() + "/with_label.bmp", without = tempDir() + "/without_label.bmp";
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 1, 300, 600, with.c_str()), 0);
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 300, 600, without.c_str()), 0);
    EXPECT_GT(magentaPixels(readAll(with), 600, 300), 100);
    // Zero also shows that nothing else in the graph comes near this colour, so the counts above
    // belong to the label.
    EXPECT_EQ(magentaPixels(readAll(without), 600, 300), 0);
    // The label is back on screen afterwards.
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 1, 300, 600, with.c_str()), 0);
    EXPECT_GT(magentaPixels(readAll(with), 600, 300), 100);
}

TEST_F(Export, ReplacesAnExistingFile) {
    const std::string path = writeTemp("old.bmp", std::string(2'000'000, 'x'));
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 10, 10, path.c_str()), 0);
    // Ten pixels take 30 bytes, padded to 32, so the file has 374 bytes. The exact size proves
    // that no tail of the two million old bytes remains.
    EXPECT_EQ(readAll(path).size(), 54u + 32u * 10u);
}

// A write the file system refuses, small or large, is a failure with the system's reason, and the
// file that was there stays as it was. A file-size limit stands in for a full disk.
TEST_F(Export, AWriteThatFailsIsReportedWithTheSystemsReason) {
    // The files would need 374 and 68694 bytes, more than the limits set. The last case allows no
    // byte at all.
    const struct {
        int width, height;
        rlim_t limit;
    } cases[] = {{10, 10, 100}, {190, 120, 4096}, {190, 120, 0}};
    for (const auto& c : cases) {
        // The old content is written before the limit drops, as the limit would apply to it too.
        const std::string path = writeTemp("limited.bmp", "older");
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit lowered = saved;
        // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
        lowered.rlim_cur = c.limit;
        // By default SIGXFSZ ends the process. With it ignored, the oversized write fails with
        // EFBIG instead.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        const int result = SaveCtrlDisplayToFile(panel, ids::Graph, 0, c.height, c.width, path.c_str());
        // Restored before the checks, because the limit holds for the whole process and would also
        // hit a test log written to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(result, RT_ERR_IO) << c.width << " x " << c.height << " under " << c.limit << " bytes";
        const std::string reason = GetRuntimeErrorText();
        EXPECT_NE(reason.find(std::strerror(EFBIG)), std::string::npos) << reason;
        const std::vector<unsigned char> kept = readAll(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "older");
    }
}

TEST_F(Export, UnwritablePathGivesIoErrorAndReason) {
    // One path lies in a directory that does not exist; the other is itself a directory.
    const std::string cases[] = {tempDir() + "/no/such/dir/g.bmp", tempDir()};
    for (const std::string& path : cases) {
        seam::reset();
        EXPECT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 120, 190, path.c_str()), RT_ERR_IO) << path;
        const std::string reason = GetRuntimeErrorText();
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        // The text must be longer than the path and its fixed wording together, so some reason has
        // to follow.
        EXPECT_GT(reason.size(), path.size() + std::string("cannot write : ").size()) << reason;
    }
    // A height of zero is refused as a bad value, not reported as an I/O failure.
    EXPECT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 0, 190, (tempDir() + "/z.bmp").c_str()),
              RT_ERR_BAD_VALUE);
}

} // namespace

namespace {

TEST_F(Export, EveryFailureGivesItsOwnReasonNotAnOlderOne) {
    // Leave a reason behind, then fail in other ways: each must say why it failed.
    const std::string unwritable = tempDir() + "/no/such/dir/g.bmp";
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 120, 190, unwritable.c_str()), RT_ERR_IO);
    struct Case {
        int panel, control;
        const char* path;
        int code;
    } cases[] = {
        {panel, 999, "x.bmp", RT_ERR_BAD_CONTROL},
        {panel + 1000, ids::Graph, "x.bmp", RT_ERR_BAD_PANEL},
        {panel, ids::Graph, "", RT_ERR_BAD_VALUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveCtrlDisplayToFile(c.panel, c.control, 0, 120, 190, c.path), c.code);
        const std::string reason = GetRuntimeErrorText();
        EXPECT_FALSE(reason.empty()) << c.code;
        // The first failure's text contains the unwritable path. Finding it here would mean that
        // the old reason was still being returned.
        EXPECT_EQ(reason.find(unwritable), std::string::npos) << reason;
    }
    const std::string good = tempDir() + "/good.bmp";
    ASSERT_EQ(SaveCtrlDisplayToFile(panel, ids::Graph, 0, 120, 190, good.c_str()), 0);
    // A successful save leaves the error text empty.
    EXPECT_STREQ(GetRuntimeErrorText(), "");
}

} // namespace
