// SPDX-License-Identifier: GPL-3.0-or-later
// The exact operations the font and export commands call, in order, against a recording stand-in.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

#include "present.h"
#include "recorder.h"

namespace {

using recorder::Call;

// Runs the font and export callbacks against the recorder and compares the calls it logs with
// written-out expected sequences. SetUp resets the recorder and puts the font globals back to the
// copies taken here at static initialisation, before a test has changed them. A test then scripts
// the dialog's answer through recorder::script, calls Change_Font or Output_Graph with
// EVENT_COMMIT, and inspects recorder::calls. A confirmed font choice stays in the globals after
// the callback returns, so the font tests check those as well.
const std::string first_fontname = fontname;
const int first_fontbold = fontbold;
const int first_fontcolor = fontcolor;

// The callbacks are called with other numbers, such as 3 and 99, so 7/31 must come from the
// program's own state and not from the callback's arguments.
const std::string graph = "SetCtrlAttribute 7/31";

class RecordedTest : public ::testing::Test {
  protected:
    // A confirmed choice overwrites the globals, so without this restore the expected first_dialog
    // would depend on which test ran before. The bounded snprintf keeps fontname terminated.
    void SetUp() override {
        recorder::reset();
        std::snprintf(fontname, sizeof fontname, "%s", first_fontname.c_str());
        fontbold = first_fontbold;
        fontcolor = first_fontcolor;
    }
};

// The twelve writes, property by property, in the order the groups get them.
std::vector<Call> twelve_writes(const std::string& face, int size, int bold, int color) {
    // Call compares values as text, and to_string writes decimal: the colour 0x00AA33 is expected
    // as "43571".
    const std::string s = std::to_string(size), b = std::to_string(bold), c = std::to_string(color);
    // The group order differs by property: faces start with the label, sizes and bold end with it,
    // and colours put it in the middle. Vector comparison is order-sensitive, so tidying these
    // rows would fail the test.
    return {
        {graph, ATTR_LABEL_FONT, face},      {graph, ATTR_XYNAME_FONT, face},
        {graph, ATTR_XYLABEL_FONT, face},    {graph, ATTR_XYNAME_POINT_SIZE, s},
        {graph, ATTR_XYLABEL_POINT_SIZE, s}, {graph, ATTR_LABEL_POINT_SIZE, s},
        {graph, ATTR_XYNAME_BOLD, b},        {graph, ATTR_XYLABEL_BOLD, b},
        {graph, ATTR_LABEL_BOLD, b},         {graph, ATTR_XYNAME_COLOR, c},
        {graph, ATTR_LABEL_COLOR, c},        {graph, ATTR_XYLABEL_COLOR, c},
    };
}

// The size has no global of its own here: it is read back from the graph before the dialog opens.
const Call seed_read{"GetCtrlAttribute", ATTR_XYLABEL_POINT_SIZE, "7/31"};
// The face, bold 0, colour 1 and size 12 are the values the dialog starts from, and 4 and 60 are
// the size limits passed to it.
const Call first_dialog{"FontSelectPopup", 0, "Choose Font|example|0|Times New Roman|0|0|1|12|4|60|0|0"};

// Nothing is scripted here, so the chosen face, size 17, bold and colour come from the recorder's
// defaults.
TEST_F(RecordedTest, ConfirmReadsTheSeedOpensTheDialogThenMakesTwelveWritesInOrder) {
    // first_dialog spells these starting values as literals, so they are checked before the
    // callback runs.
    EXPECT_EQ(first_fontname, "Times New Roman");
    EXPECT_EQ(first_fontbold, 0);
    EXPECT_EQ(first_fontcolor, 1);
    EXPECT_EQ(Change_Font(3, 99, EVENT_COMMIT, nullptr, 5, 6), 0);
    std::vector<Call> want = {seed_read, first_dialog};
    for (const Call& c : twelve_writes("DejaVu Serif", 17, 1, 0x00AA33)) want.push_back(c);
    EXPECT_EQ(recorder::calls, want);
    // The choice must also be remembered, because the next dialog opens on these globals.
    EXPECT_STREQ(fontname, "DejaVu Serif");
    EXPECT_EQ(fontbold, 1);
    EXPECT_EQ(fontcolor, 0x00AA33);
}

TEST_F(RecordedTest, SizesTheDialogHandsBackOutsideFourToSixtyAreHeldToThem) {
    // One value above the range and two below it: 99 becomes 60, while 0 and -3 become 4.
    for (const auto& [returned, written] : {std::pair{99, 60}, std::pair{0, 4}, std::pair{-3, 4}}) {
        // Clearing keeps the passes apart; otherwise the second would count 28 calls instead of
        // 14.
        recorder::calls.clear();
        recorder::script.size = returned;
        Change_Font(0, 0, EVENT_COMMIT, nullptr, 0, 0);
        // Fourteen is the seed read, the dialog and twelve writes. Without this check the loop
        // below would pass on an empty list.
        ASSERT_EQ(recorder::calls.size(), 14u);
        for (const Call& c : recorder::calls) {
            // The size goes to three attributes. The other writes carry a face, a bold flag or a
            // colour and are skipped.
            const bool size_write = c.operation == graph && (c.attribute == ATTR_LABEL_POINT_SIZE ||
                                                             c.attribute == ATTR_XYNAME_POINT_SIZE ||
                                                             c.attribute == ATTR_XYLABEL_POINT_SIZE);
            if (size_write) {
                EXPECT_EQ(c.value, std::to_string(written)) << "returned " << returned;
            }
        }
    }
}

// A dialog result that must not count as a choice, be it a cancel or an error code.
struct NoChoiceCase {
    const char* name;
    int result;
    bool writes; // a misbehaving dialog that scribbles on its arguments anyway
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const NoChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class FontNoChoiceTest : public RecordedTest, public ::testing::WithParamInterface<NoChoiceCase> {};

// With font_writes set, the dialog changes its arguments yet reports no choice. The globals must
// still hold their old values, so Change_Font may take over the results after VAL_FONT_CHOSEN and
// not before.
TEST_P(FontNoChoiceTest, WritesNothingAndForgetsNothing) {
    recorder::script.font_result = GetParam().result;
    recorder::script.font_writes = GetParam().writes;
    Change_Font(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    // Comparing the whole list also rules out a message: even the failed case ends after the
    // dialog.
    EXPECT_EQ(recorder::calls, (std::vector<Call>{seed_read, first_dialog}));
    EXPECT_STREQ(fontname, "Times New Roman");
    EXPECT_EQ(fontbold, 0);
    EXPECT_EQ(fontcolor, 1);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FontNoChoiceTest,
                         ::testing::Values(NoChoiceCase{"cancelled", VAL_FONT_CANCELLED, false},
                                           NoChoiceCase{"cancelled_scribbling", VAL_FONT_CANCELLED, true},
                                           NoChoiceCase{"failed", RT_ERR_BAD_VALUE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The nine arguments ahead of the path buffer, joined by bars; the two empty fields are empty
// strings.
const Call file_dialog{"FileSelectPopup", 0, "|*.bmp||Name for BMP file|3|0|1|1|0"};

// The height precedes the width in the recorded call, 1200 and then 1900. The chosen path has a
// space and no extension and must arrive unaltered, since the command adds nothing to it.
TEST_F(RecordedTest, ExportSavesTheGraphWithoutLabelAt1900By1200ToThePathAsChosen) {
    recorder::script.path = "/home/u/graphs/odd name";
    EXPECT_EQ(Output_Graph(3, 99, EVENT_COMMIT, nullptr, 5, 6), 0);
    EXPECT_EQ(recorder::calls,
              (std::vector<Call>{file_dialog,
                                 {"SaveCtrlDisplayToFile", 0, "7/31|0|1200|1900|/home/u/graphs/odd name"}}));
}

// A cancel is silent: the list holds the dialog alone, with neither a save nor a message after it.
TEST_F(RecordedTest, ExportWithNothingChosenSavesNothing) {
    recorder::calls.clear();
    recorder::script.file_result = VAL_NO_FILE_SELECTED;
    Output_Graph(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(recorder::calls, std::vector<Call>{file_dialog});
}

TEST_F(RecordedTest, AFailedDialogSavesNothingAndSaysWhy) {
    recorder::calls.clear();
    recorder::script.file_result = RT_ERR_BAD_VALUE;
    // No path was chosen, so the message can name a file just through this reason, which is
    // appended as it stands.
    recorder::script.error_text = "/a/long/path.bmp: path longer than 259 bytes";
    Output_Graph(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(recorder::calls,
              (std::vector<Call>{file_dialog,
                                 {"MessagePopup", 0,
                                  "Save graph|The graph could not be saved: /a/long/path.bmp: "
                                  "path longer than 259 bytes"}}));
}

// Pairs the error text left by a failed save with the message the user must see.
struct SaveFailCase {
    const char* name;
    std::string reason;
    std::string message;
};
void PrintTo(const SaveFailCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportFailRecordedTest : public RecordedTest, public ::testing::WithParamInterface<SaveFailCase> {};

TEST_P(ExportFailRecordedTest, AFailedSaveShowsOneMessageNamingThePathOnce) {
    recorder::script.save_result = RT_ERR_IO;
    recorder::script.error_text = GetParam().reason;
    Output_Graph(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    // Dialog, save, message. The assertion also guards the access to index 2 below.
    ASSERT_EQ(recorder::calls.size(), 3u);
    EXPECT_EQ(recorder::calls[2], (Call{"MessagePopup", 0, "Save graph|" + GetParam().message}));
}

// The path /tmp/x.bmp is the recorder's default. A reason that already contains it is used as is,
// one without it gets the quoted path put in front, and an empty reason is replaced by a general
// sentence.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ExportFailRecordedTest,
    ::testing::Values(
        SaveFailCase{"reason_names_path", "cannot write /tmp/x.bmp: Permission denied",
                     "The graph could not be saved: cannot write /tmp/x.bmp: Permission denied"},
        SaveFailCase{"reason_without_path", "disk full",
                     "The graph could not be saved to \"/tmp/x.bmp\": disk full"},
        SaveFailCase{"no_reason", "",
                     "The graph could not be saved to \"/tmp/x.bmp\": the image could not be "
                     "rendered or written"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
