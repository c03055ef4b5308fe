// SPDX-License-Identifier: GPL-3.0-or-later
// The font command through the real button and the layer's font dialog, answered or driven.
#include <gtest/gtest.h>

#include <ostream>
#include <QApplication>
#include <qcustomplot.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "present_env.h"
#include "seam.h"

namespace {

// Three different looks, so that a write to the wrong group or a missing write shows.
const TextGroup label_look{"DejaVu Sans", 14, 0, 0x202020};
// Differs from label_look in typeface, size, weight and colour, so text written to the wrong group
// fails the comparison.
const TextGroup names_look{"DejaVu Serif", 11, 1, 0x404040};
// Size 9 lies inside 4 to 60, so the dialog opens on it unchanged, and it differs from the 14 and
// 11 of the other two groups, which shows whose size was read.
const TextGroup numbers_look{"DejaVu Sans Mono", 9, 0, 0x606060};

// The dismissed answer still carries size 10 and colour 0, which none of the three looks has, so a
// command that applied it despite the cancel would fail expect_untouched.
const seam::FontAnswer cancel{false, "", 0, 0, 10};

class FontTest : public ::testing::Test {
  protected:
    // The remembered choice in fontname, fontbold and fontcolor outlives a single click, so it is
    // put back here along with the graph's text. Without that, a test's result would depend on
    // which test ran before it.
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        restore_initial_font();
        write_group(Group::Label, label_look);
        write_group(Group::Names, names_look);
        write_group(Group::Numbers, numbers_look);
    }
    // Compares each group with the look SetUp gave it, so it holds only while the test has not
    // written other looks itself.
    static void expect_untouched() {
        EXPECT_EQ(read_group(Group::Label), label_look);
        EXPECT_EQ(read_group(Group::Names), names_look);
        EXPECT_EQ(read_group(Group::Numbers), numbers_look);
    }
    // Reads every group back from the graph rather than trusting the dialog's record. The group
    // number in the message tells which write was missed.
    static void expect_all_groups(const TextGroup& want) {
        for (Group g : all_groups) EXPECT_EQ(read_group(g), want) << "group " << static_cast<int>(g);
    }
};

TEST_F(FontTest, FirstUseOpensOnTimesNewRomanPlainColourOneAndTheAxisNumbersSize) {
    EXPECT_EQ(initial_font.name, "Times New Roman");
    EXPECT_EQ(initial_font.bold, 0);
    EXPECT_EQ(initial_font.color, 0x000001);

    // The answer has to be queued before the click, because the command runs and asks for it
    // inside click.
    seam::queueFontAnswer(cancel);
    click(PANEL_FONT);

    const seam::FontDialogCall& call = seam::lastFontDialog();
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.title, "Choose Font");
    EXPECT_EQ(call.sample, "example");
    EXPECT_EQ(call.typeface, "Times New Roman"); // not what the graph shows
    EXPECT_EQ(call.bold, 0);
    EXPECT_EQ(call.color, 0x000001);
    EXPECT_EQ(call.size, numbers_look.size);
    EXPECT_EQ(call.minSize, 4);
    EXPECT_EQ(call.maxSize, 60);
    EXPECT_FALSE(call.styleOffered);
}

struct SeedCase {
    const char* name;
    int numbers_size;
    int opens_at;
};
void PrintTo(const SeedCase& c, std::ostream* os) {
    *os << c.name;
}

class FontSeedTest : public FontTest, public ::testing::WithParamInterface<SeedCase> {};

// SetUp has already written size 9, so only the axis numbers are rewritten here. A size of 72 on
// the graph must open the dialog at 60, and 2 must open it at 4.
TEST_P(FontSeedTest, DialogOpensOnTheAxisNumbersSizeHeldToFourToSixty) {
    TextGroup numbers = numbers_look;
    numbers.size = GetParam().numbers_size;
    write_group(Group::Numbers, numbers);
    seam::queueFontAnswer(cancel);
    click(PANEL_FONT);
    EXPECT_EQ(seam::lastFontDialog().size, GetParam().opens_at);
}

// Both limits appear as themselves and with a value beyond them, so a bound that is off by one
// fails at "lowest" or "highest".
INSTANTIATE_TEST_SUITE_P(Sizes, FontSeedTest,
                         ::testing::Values(SeedCase{"inside", 23, 23}, SeedCase{"lowest", 4, 4},
                                           SeedCase{"below", 2, 4}, SeedCase{"highest", 60, 60},
                                           SeedCase{"above", 72, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConfirmCase {
    const char* name;
    // The field orders differ: an answer ends with bold, colour, size, while a TextGroup has size,
    // bold, colour after the typeface. The same choice reads 1, 0x00AA33, 17 here and 17, 1,
    // 0x00AA33 in result.
    seam::FontAnswer answer;
    TextGroup result;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << c.name;
}

class FontConfirmTest : public FontTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Works in two rounds: the first confirms a choice and checks graph and remembered values, the
// second cancels and uses the dialog's opening values to show what was kept.
TEST_P(FontConfirmTest, AllThreeGroupsEndWithTheChosenFontWhichIsRemembered) {
    const ConfirmCase& c = GetParam();
    seam::queueFontAnswer(c.answer);
    click(PANEL_FONT);
    ASSERT_EQ(seam::lastFontDialog().calls, 1);
    expect_all_groups(c.result);
    EXPECT_STREQ(fontname, c.result.typeface.c_str());
    EXPECT_EQ(fontbold, c.result.bold);
    EXPECT_EQ(fontcolor, c.result.color);

    // The next use opens on the remembered choice, and on the size the graph now shows.
    seam::queueFontAnswer(cancel);
    click(PANEL_FONT);
    const seam::FontDialogCall& call = seam::lastFontDialog();
    EXPECT_EQ(call.typeface, c.result.typeface);
    EXPECT_EQ(call.bold, c.result.bold);
    EXPECT_EQ(call.color, c.result.color);
    // The opening size comes from the axis numbers, not from a remembered value: an answer of 200
    // is written as 60, and the second dialog opens on 60.
    EXPECT_EQ(call.size, c.result.size);
    expect_all_groups(c.result);
}

INSTANTIATE_TEST_SUITE_P(Choices, FontConfirmTest,
                         ::testing::Values(ConfirmCase{"bold_green_serif",
                                                       {true, "DejaVu Serif", 1, 0x00AA33, 17},
                                                       {"DejaVu Serif", 17, 1, 0x00AA33}},
                                           ConfirmCase{"plain_black_smallest",
                                                       {true, "Liberation Sans", 0, 0x000000, 4},
                                                       {"Liberation Sans", 4, 0, 0x000000}},
                                           ConfirmCase{"white_largest",
                                                       {true, "DejaVu Sans", 1, 0xFFFFFF, 60},
                                                       {"DejaVu Sans", 60, 1, 0xFFFFFF}},
                                           ConfirmCase{"size_below_range",
                                                       {true, "DejaVu Sans", 0, 0x123456, 1},
                                                       {"DejaVu Sans", 4, 0, 0x123456}},
                                           ConfirmCase{"size_above_range",
                                                       {true, "DejaVu Sans", 0, 0x123456, 200},
                                                       {"DejaVu Sans", 60, 0, 0x123456}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontTest, CancelBeforeAnyChoiceChangesNothing) {
    seam::queueFontAnswer(cancel);
    click(PANEL_FONT);
    ASSERT_EQ(seam::lastFontDialog().calls, 1);
    expect_untouched();
    // The starting colour 1 differs from the 0 in the cancelled answer, so storing that answer
    // would show here.
    EXPECT_STREQ(fontname, "Times New Roman");
    EXPECT_EQ(fontbold, 0);
    EXPECT_EQ(fontcolor, 0x000001);
}

TEST_F(FontTest, CancelAfterAChoiceKeepsTheGraphAndTheRememberedChoice) {
    seam::queueFontAnswer({true, "DejaVu Serif", 1, 0x0000FF, 30});
    click(PANEL_FONT);
    // The graph's text changes behind the program's back; a cancel must not bring the choice back.
    write_group(Group::Label, label_look);
    write_group(Group::Names, names_look);
    write_group(Group::Numbers, numbers_look);

    seam::queueFontAnswer(cancel);
    click(PANEL_FONT);
    // The count runs on from the first click, as nothing resets it between the two.
    ASSERT_EQ(seam::lastFontDialog().calls, 2);
    expect_untouched();
    EXPECT_STREQ(fontname, "DejaVu Serif");
    EXPECT_EQ(fontbold, 1);
    EXPECT_EQ(fontcolor, 0x0000FF);
}

TEST_F(FontTest, EventsOtherThanCommitOpenNoDialogAndChangeNothing) {
    seam::queueFontAnswer({true, "DejaVu Serif", 1, 0x0000FF, 30});
    for (int event : {EVENT_NONE, EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_CLOSE})
        EXPECT_EQ(Change_Font(panelhandle, PANEL_FONT, event, nullptr, 0, 0), 0) << "event " << event;
    EXPECT_EQ(seam::lastFontDialog().calls, 0);
    expect_untouched();
    // The same call with EVENT_COMMIT does open the dialog, which proves that the zero count above
    // came from the event and not from a wrong panel or control.
    EXPECT_EQ(Change_Font(panelhandle, PANEL_FONT, EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(seam::lastFontDialog().calls, 1);
}

TEST_F(FontTest, ItalicUnderlineAndStrikeOutOfTheGraphTextAreKept) {
    QCustomPlot* plot = seam::graph_plot(panelhandle, PANEL_GRAPH);
    ASSERT_NE(plot, nullptr);
    // The cast gives null if the top cell of the layout is not a text element, and the next check
    // then stops the test.
    auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    // Takes the font by value and returns the changed copy, so each result must be set back on its
    // element.
    auto styled = [](QFont f) {
        f.setItalic(true);
        f.setUnderline(true);
        f.setStrikeOut(true);
        return f;
    };
    title->setFont(styled(title->font()));
    for (QCPAxis* a : {plot->xAxis, plot->yAxis}) {
        a->setLabelFont(styled(a->labelFont()));
        a->setTickLabelFont(styled(a->tickLabelFont()));
    }

    seam::queueFontAnswer({true, "DejaVu Serif", 1, 0x0000FF, 30});
    click(PANEL_FONT);
    // A TextGroup carries no italic, underline or strike-out, so those are checked on the Qt fonts
    // themselves: one label, two axis names and two sets of axis numbers.
    expect_all_groups({"DejaVu Serif", 30, 1, 0x0000FF});
    std::vector<std::pair<const char*, QFont>> fonts = {{"label", title->font()}};
    for (QCPAxis* a : {plot->xAxis, plot->yAxis}) {
        fonts.emplace_back("axis name", a->labelFont());
        fonts.emplace_back("axis numbers", a->tickLabelFont());
    }
    for (const auto& [what, f] : fonts) {
        EXPECT_TRUE(f.italic()) << what;
        EXPECT_TRUE(f.underline()) << what;
        EXPECT_TRUE(f.strikeOut()) << what;
    }
    // The plot is used by other tests too, so the styled fonts are replaced before leaving.
    title->setFont(QFont(label_look.typeface.c_str()));
    for (QCPAxis* a : {plot->xAxis, plot->yAxis}) a->setLabelFont(QFont()), a->setTickLabelFont(QFont());
}

// The layer's own dialog, driven as a user would: its size box cannot leave 4..60.
TEST_F(FontTest, TheRealDialogHoldsTheSizeToFourToSixty) {
    for (const auto& [typed, held] : {std::pair{80, 60}, std::pair{1, 4}, std::pair{33, 33}}) {
        int minimum = 0, maximum = 0;
        bool seen = false;
        // The click blocks while the modal dialog is open, so the timer is set first and fires
        // from the dialog's own event loop.
        QTimer::singleShot(0, [&, typed = typed] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* size = dialog->findChild<QSpinBox*>();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(size, nullptr);
            ASSERT_NE(buttons, nullptr);
            // A failed ASSERT in the lambda leaves only the lambda, so this flag tells the test
            // body whether the dialog was found.
            seen = true;
            minimum = size->minimum();
            maximum = size->maximum();
            // QSpinBox holds a value to its range, so 80 becomes 60 and 1 becomes 4 before OK is
            // pressed.
            size->setValue(typed);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        click(PANEL_FONT);
        ASSERT_TRUE(seen) << "no modal font dialog appeared";
        EXPECT_EQ(minimum, 4);
        EXPECT_EQ(maximum, 60);
        for (Group g : all_groups) EXPECT_EQ(read_group(g).size, held) << "typed " << typed;
    }
}

} // namespace
