// SPDX-License-Identifier: GPL-3.0-or-later
// The font and export commands on the viewer's own panel, with the program's callback table.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.h"
#include "bmp_reader.h"
#include "headless_panel.h"
#include "present.h"
#include "seam.h"

namespace fs = std::filesystem;

namespace {

// Sends a real mouse click to the control's widget, so the command is reached through the panel's
// own callback connection and not by a direct call. A missing widget ends only this helper, and
// the test goes on to its own checks.
void click(int control) {
    QWidget* w = seam::control_widget(panelhandle, control);
    ASSERT_NE(w, nullptr) << "control " << control;
    QTest::mouseClick(w, Qt::LeftButton);
}

// Starts from -1, so a failed read cannot pass for the expected size or colour. It uses EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
int group_value(int attribute) {
    int v = -1;
    EXPECT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, attribute, &v), 0) << "attribute " << attribute;
    return v;
}

TEST(RealPanel, TheFontButtonRunsChangeFontOnTheGraph) {
    seam::reset();
    seam::queueFontAnswer({true, "DejaVu Serif", 1, 0x3366CC, 21});
    click(PANEL_FONT);
    ASSERT_EQ(seam::lastFontDialog().calls, 1);
    EXPECT_EQ(seam::lastFontDialog().title, "Choose Font");
    for (int attribute : {ATTR_LABEL_POINT_SIZE, ATTR_XYNAME_POINT_SIZE, ATTR_XYLABEL_POINT_SIZE})
        EXPECT_EQ(group_value(attribute), 21);
    for (int attribute : {ATTR_LABEL_COLOR, ATTR_XYNAME_COLOR, ATTR_XYLABEL_COLOR})
        EXPECT_EQ(group_value(attribute), 0x3366CC);
}

TEST(RealPanel, TheExportButtonWritesThe1900By1200Image) {
    seam::reset();
    std::string pattern = (fs::temp_directory_path() / "present-panel-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path path = fs::path(pattern) / "graph.bmp";
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.string());
    click(PANEL_EXPORT);
    EXPECT_EQ(seam::lastFileDialog().title, "Name for BMP file");
    const BmpImage image = readBmp(path.string());
    EXPECT_TRUE(image.pixelsPresent());
    EXPECT_EQ(image.width, 1900);
    // A BMP stored top row first has a negative height.
    EXPECT_EQ(std::abs(image.height), 1200);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.compression, 0u);
    EXPECT_TRUE(seam::messages().empty());
    fs::remove_all(pattern);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    // Must succeed before any test runs, since they all find their controls through panelhandle.
    // Exit code 2 keeps a failed start apart from failed tests, which give 1.
    if (!start_headless_panel(argv, {}, FITLENS_PANEL_UIR)) return 2;
    seam::captureMessages(true);
    return RUN_ALL_TESTS();
}
