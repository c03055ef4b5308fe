// SPDX-License-Identifier: GPL-3.0-or-later
// File, font and message dialogs answered through the seam, the real font dialog, and colours.
#include "common.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontInfo>
#include <QSpinBox>
#include <QTimer>

#include <cstring>

namespace {

// Exercises the popups in two ways: with answers queued in the seam, and with the real Qt dialogs.
// For a real dialog the test first arms a zero-delay timer; it fires inside the dialog's modal
// loop, finds the dialog through activeModalWidget, and accepts or rejects it so that the popup
// call can return. The timer must therefore be set before the call. SetUp resets the seam, so
// captured messages from an earlier test are gone. The colour test needs no dialog and uses no
// fixture.
class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override { seam::reset(); }
};

TEST_F(Dialogs, FileDialogAnswersAndRecordsItsArguments) {
    char path[RT_PATH_MAX] = "unchanged";
    // Answers are used in the order they were queued: the first popup gets the selection, the
    // second the cancel.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, "/data/a.fit");
    seam::queueFileAnswer(VAL_NO_FILE_SELECTED, "");
    EXPECT_EQ(FileSelectPopup("", "*.fit", "", "Fit listing", VAL_OK_DONE_BUTTON, 0, 1, 1, 0, path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_STREQ(path, "/data/a.fit");
    const seam::FileDialogCall& call = seam::lastFileDialog();
    EXPECT_EQ(call.pattern, "*.fit");
    EXPECT_EQ(call.title, "Fit listing");
    EXPECT_EQ(call.buttonLabel, VAL_OK_DONE_BUTTON);
    EXPECT_EQ(call.restrictExtension, 1);
    EXPECT_EQ(FileSelectPopup("", "*.bmp", "", "Name for BMP file", VAL_OK_DONE_BUTTON, 0, 0, 1, 0, path),
              VAL_NO_FILE_SELECTED);
    EXPECT_STREQ(path, "/data/a.fit"); // a cancel leaves the buffer alone
    EXPECT_EQ(seam::lastFileDialog().pattern, "*.bmp");
    // The count covers both popups, while the other fields describe the latest one.
    EXPECT_EQ(seam::lastFileDialog().calls, 2);
}

TEST_F(Dialogs, FontDialogConfirmsWithinLimitsOrCancels) {
    char face[RT_TYPEFACE_MAX] = "Times New Roman";
    int bold = 0, color = 1, size = 12;
    // The size 99 lies outside the 4 to 60 passed below, so this answer also tests the limit.
    seam::queueFontAnswer({true, "DejaVu Sans", 1, 0x00FF00, 99});
    EXPECT_EQ(FontSelectPopup("Choose Font", "example", 0, face, &bold, nullptr, nullptr, nullptr, nullptr,
                              &color, &size, 4, 60, 0, 0),
              VAL_FONT_CHOSEN);
    // The record holds the values as they were on entry. It still says Times New Roman and 12
    // although the caller's variables have been overwritten by now.
    const seam::FontDialogCall& call = seam::lastFontDialog();
    EXPECT_EQ(call.typeface, "Times New Roman");
    EXPECT_EQ(call.bold, 0);
    EXPECT_EQ(call.color, 1);
    EXPECT_EQ(call.size, 12);
    EXPECT_EQ(call.minSize, 4);
    EXPECT_EQ(call.maxSize, 60);
    // Null was passed for the four arguments between bold and colour, and the record must reflect
    // that no style was offered.
    EXPECT_FALSE(call.styleOffered);
    EXPECT_STREQ(face, "DejaVu Sans");
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(color, 0x00FF00);
    EXPECT_EQ(size, 60); // held to the maximum

    // The cancelled answer carries values that differ from the current ones, so a leak into the
    // caller's variables would show.
    seam::queueFontAnswer({false, "Other", 0, 0, 5});
    EXPECT_EQ(FontSelectPopup("Choose Font", "example", 0, face, &bold, nullptr, nullptr, nullptr, nullptr,
                              &color, &size, 4, 60, 0, 0),
              VAL_FONT_CANCELLED);
    EXPECT_STREQ(face, "DejaVu Sans");
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(color, 0x00FF00);
    EXPECT_EQ(size, 60);
}

TEST_F(Dialogs, RealFontDialogHoldsSizeAndCancelKeepsValues) {
    char face[RT_TYPEFACE_MAX] = "DejaVu Sans";
    // The starting size is above the maximum of 60 on purpose: the dialog has to show a held value
    // while the caller's own stays 90.
    int bold = 1, color = 0x102030, size = 90;
    int low = 0, high = 0, shown = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* spin = dialog->findChild<QSpinBox*>();
        ASSERT_NE(spin, nullptr);
        // These are read while the dialog is open, because the widgets need not outlive the popup
        // call.
        low = spin->minimum(), high = spin->maximum(), shown = spin->value();
        dialog->reject();
    });
    EXPECT_EQ(FontSelectPopup("Choose Font", "example", 0, face, &bold, nullptr, nullptr, nullptr, nullptr,
                              &color, &size, 4, 60, 0, 0),
              VAL_FONT_CANCELLED);
    EXPECT_EQ(low, 4);
    EXPECT_EQ(high, 60);
    // The spin box holds 90 down to its maximum.
    EXPECT_EQ(shown, 60);
    EXPECT_STREQ(face, "DejaVu Sans");
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(color, 0x102030);
    // Cancel returns the caller's own 90, not the 60 that was on display.
    EXPECT_EQ(size, 90);
}

TEST_F(Dialogs, RealFontDialogOpensOnTheSubstituteOfAMissingTypefaceAndListsPlainNames) {
    // No such typeface is installed; the dialog must open on what the system draws instead.
    char face[RT_TYPEFACE_MAX] = "No Such Typeface Anywhere";
    // The substitute depends on the fonts installed, so the expected name is asked of Qt at run
    // time instead of being written down.
    const std::string substitute = QFontInfo(QFont(face)).family().toStdString();
    int bold = 0, color = 1, size = 10;
    std::string opened;
    bool foundry_suffix = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* faces = dialog->findChild<QComboBox*>();
        ASSERT_NE(faces, nullptr);
        opened = faces->currentText().toStdString();
        // Qt can list a family supplied by several foundries as "Name [Foundry]". One such entry
        // anywhere in the list sets the flag.
        for (int i = 0; i < faces->count(); ++i) foundry_suffix |= faces->itemText(i).contains(" [");
        dialog->accept();
    });
    EXPECT_EQ(FontSelectPopup("Choose Font", "example", 0, face, &bold, nullptr, nullptr, nullptr, nullptr,
                              &color, &size, 4, 60, 0, 0),
              VAL_FONT_CHOSEN);
    EXPECT_EQ(opened, substitute);
    // Accepting without touching anything hands back the typeface shown, not the missing one asked
    // for.
    EXPECT_STREQ(face, substitute.c_str());
    EXPECT_FALSE(foundry_suffix);
}

TEST_F(Dialogs, RealFileDialogAcceptsANewNameHeldToTheExtension) {
    std::string title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle().toStdString();
        // The name selected next is relative, so the directory must be set first.
        dialog->setDirectory(QString::fromStdString(tempDir()));
        // The name has no extension; the popup has to add .bmp from the pattern, giving fresh.bmp.
        dialog->selectFile("fresh");
        // QFileDialog declares accept() protected while QDialog has it public. The cast makes the
        // call compile, and being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    char path[RT_PATH_MAX] = "";
    // fresh.bmp does not exist on disk, so the result is the code for a new file.
    EXPECT_EQ(FileSelectPopup("", "*.bmp", "", "Name for BMP file", VAL_OK_DONE_BUTTON, 0, 1, 1, 0, path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(title, "Name for BMP file");
    EXPECT_EQ(std::string(path), tempDir() + "/fresh.bmp");

    // The file must really exist for the popup to answer VAL_EXISTING_FILE_SELECTED.
    const std::string existing = writeTemp("listing.fit", "x");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // This path is absolute, so no directory has to be set first.
        dialog->selectFile(QString::fromStdString(existing));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(FileSelectPopup("", "*.fit", "", "Fit listing", VAL_OK_DONE_BUTTON, 0, 0, 1, 0, path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(std::string(path), existing);

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    EXPECT_EQ(FileSelectPopup("", "*.fit", "", "Fit listing", VAL_OK_DONE_BUTTON, 0, 0, 1, 0, path),
              VAL_NO_FILE_SELECTED);
    // The cancelled popup leaves the path from the previous call in the buffer.
    EXPECT_EQ(std::string(path), existing);
}

TEST_F(Dialogs, MessagesAreCaptured) {
    EXPECT_EQ(MessagePopup("Load", "a.fit: no header line"), 0);
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(seam::messages()[0].title, "Load");
    EXPECT_EQ(seam::messages()[0].text, "a.fit: no header line");
    // Resetting drops the captured messages, which is what keeps tests from seeing each other's.
    seam::reset();
    EXPECT_TRUE(seam::messages().empty());
}

TEST(Colors, ComponentsAreClamped) {
    // Red takes the high byte, then green, then blue, each held to 0..255 first. In the third case
    // 300 becomes 255, -5 becomes 0 and 128 stays 0x80, giving 0xFF0080. Without the clamp, a
    // component such as 256 would spill into its neighbour.
    const struct {
        int r, g, b, expected;
    } cases[] = {{255, 0, 0, 0xFF0000},
                 {0, 0, 1, 0x000001},
                 {300, -5, 128, 0xFF0080},
                 {-1, 256, 0, 0x00FF00},
                 {18, 52, 86, 0x123456}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeColor(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
}

} // namespace
