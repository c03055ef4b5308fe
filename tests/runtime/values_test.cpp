// SPDX-License-Identifier: GPL-3.0-or-later
// Control values: typed access, exact doubles, coercion to range, bounds, silent sets.
#include "common.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <cstring>
#include <functional>

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Values : public PanelTest {};

// The stored double and its text are separate: 0.1 + 0.2 is 0.30000000000000004 but shows as
// "0.3", and 123456789.123456789 shows ten significant digits. A value read back from the text
// would fail the bit comparison.
TEST_F(Values, DoublesRoundTripExactlyAndShowReadably) {
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {0.1 + 0.2, "0.3"}, {1e-300, "1e-300"}, {123456789.123456789, "123456789.1"}, {-2.5, "-2.5"}};
    // The cast is unchecked, so the control must really be a double spin box.
    auto* spin = static_cast<QDoubleSpinBox*>(widget(ids::Threshold));
    for (const auto& c : cases) {
        ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, c.value), 0);
        double back = 0;
        ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &back), 0);
        EXPECT_TRUE(sameBits(back, c.value)) << c.value << " came back as " << back;
        EXPECT_EQ(spin->text().toStdString(), c.shown);
        // Leaving the control without an edit must not replace the value by its rounded text.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(spin, &out);
        ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &back), 0);
        EXPECT_TRUE(sameBits(back, c.value)) << c.value << " after focus-out: " << back;
    }
    EXPECT_TRUE(recorded().empty());
}

// Starts from a value whose text is shorter than its stored form, so the typed number has to
// replace both.
TEST_F(Values, UserEditReplacesStoredValue) {
    ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, 0.1 + 0.2), 0);
    auto* spin = static_cast<QDoubleSpinBox*>(widget(ids::Threshold));
    // With "0.3" selected the keys overwrite it; otherwise they would be inserted into the old
    // text.
    spin->selectAll();
    QTest::keyClicks(spin, "2.75e-3");
    // Return ends the edit, so the value is read only after that.
    QTest::keyClick(spin, Qt::Key_Return);
    double back = 0;
    ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &back), 0);
    EXPECT_EQ(back, 2.75e-3);
}

// A value set through the accessibility interface, as screen readers and automation set it, is the
// value the commit that follows hands to the program.
TEST_F(Values, AValueSetThroughAccessibilityIsTheOneCommitted) {
    // The values are doubles even for the integer control. Factor 12.0 lies above its maximum of
    // 10, so both the text and the value must come out as 10.
    const struct {
        int control;
        double value, expected;
        const char* shown;
    } cases[] = {
        {ids::Threshold, 2.5, 2.5, "2.5"}, {ids::Threshold, -1e-7, -1e-7, "-1e-07"},
        {ids::Factor, 3.25, 3.25, "3.25"}, {ids::Factor, 12.0, 10.0, "10"}, // held to the range, as typing is
        {ids::Iteration, 4, 4, "4"},
    };
    for (const auto& c : cases) {
        // Each row counts its own commits, so a call left over from the row before would spoil the
        // size check below.
        recorded().clear();
        auto* spin = static_cast<QAbstractSpinBox*>(widget(c.control));
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(spin);
        ASSERT_NE(access, nullptr);
        ASSERT_NE(access->valueInterface(), nullptr);
        access->valueInterface()->setCurrentValue(c.value);
        // Checked before Return is pressed: the new text, already held to the range, must show as
        // soon as the value is set.
        EXPECT_EQ(spin->text().toStdString(), c.shown);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Return);
        // No row expects -99, so a read that leaves the variable alone cannot pass.
        double back = -99;
        // The iteration control holds an int, and reading it into a double is refused with
        // RT_ERR_WRONG_TYPE.
        if (c.control == ids::Iteration) {
            int i = -99;
            ASSERT_EQ(GetCtrlVal(panel, c.control, &i), 0);
            back = i;
        } else {
            ASSERT_EQ(GetCtrlVal(panel, c.control, &back), 0);
        }
        EXPECT_EQ(back, c.expected) << "control " << c.control << " set to " << c.value;
        EXPECT_EQ(spin->text().toStdString(), c.shown);
        if (c.control != ids::Factor) { // the factor of the test panel commits nothing
            ASSERT_EQ(recorded().size(), 1u) << "control " << c.control;
            EXPECT_EQ(recorded()[0].control, c.control);
        }
    }
}

// The commit here comes from a focus-out instead of Return. 0.5 and 0.125 are exact in binary, so
// plain equality is enough for them.
TEST_F(Values, AValueSetThroughAccessibilityCommitsWhenTheFieldIsLeftAsAnEditDoes) {
    ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, 0.5), 0);
    auto* spin = static_cast<QDoubleSpinBox*>(widget(ids::Threshold));
    spin->setFocus();
    QAccessible::queryAccessibleInterface(spin)->valueInterface()->setCurrentValue(0.125);
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers the event before it returns, so the commit can be counted on the next
    // line.
    QApplication::sendEvent(spin, &out);
    ASSERT_EQ(recorded().size(), 1u);
    double back = 0;
    ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &back), 0);
    EXPECT_EQ(back, 0.125);
    // The program's own set afterwards wins and commits nothing.
    ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, 0.1 + 0.2), 0);
    // The same focus-out again, now with no edit pending. If the earlier accessibility edit still
    // counted as open, 0.125 could come back or a second call be recorded.
    QApplication::sendEvent(spin, &out);
    ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &back), 0);
    EXPECT_TRUE(sameBits(back, 0.1 + 0.2));
    EXPECT_EQ(recorded().size(), 1u);
}

// A number out of range is not refused: the set returns 0 and the nearest bound is stored. Factor
// 11 becomes 10 and -1 becomes 0; iteration 50 becomes 10 and -3 becomes 1.
TEST_F(Values, NumericValuesAreCoercedToRange) {
    const struct {
        int control;
        double set, expected;
    } cases[] = {{ids::Factor, 11.0, 10.0}, {ids::Factor, -1.0, 0.0}, {ids::Factor, 3.25, 3.25},
                 {ids::Iteration, 50, 10},  {ids::Iteration, -3, 1},  {ids::Iteration, 4, 4}};
    for (const auto& c : cases) {
        if (c.control == ids::Factor) {
            ASSERT_EQ(SetCtrlVal(panel, c.control, c.set), 0);
            double v = -99;
            ASSERT_EQ(GetCtrlVal(panel, c.control, &v), 0);
            EXPECT_EQ(v, c.expected) << "set " << c.set;
        } else {
            // The cast matters because the argument's C++ type is checked: a double given to this
            // control is an error.
            ASSERT_EQ(SetCtrlVal(panel, c.control, static_cast<int>(c.set)), 0);
            int v = -99;
            ASSERT_EQ(GetCtrlVal(panel, c.control, &v), 0);
            EXPECT_EQ(v, static_cast<int>(c.expected)) << "set " << c.set;
        }
    }
}

// A ring is set by the value an item carries, not by its position: 4 selects index 2. A value that
// no item has is refused, not moved to the nearest one, and the old selection stays.
TEST_F(Values, RingCheckBoxAndText) {
    int v = -1;
    ASSERT_EQ(SetCtrlVal(panel, ids::PlotMode, 4), 0);
    EXPECT_EQ(static_cast<QComboBox*>(widget(ids::PlotMode))->currentIndex(), 2);
    ASSERT_EQ(GetCtrlVal(panel, ids::PlotMode, &v), 0);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(SetCtrlVal(panel, ids::PlotMode, 1), RT_ERR_BAD_VALUE); // no item carries 1
    ASSERT_EQ(GetCtrlVal(panel, ids::PlotMode, &v), 0);
    EXPECT_EQ(v, 4);

    ASSERT_EQ(SetCtrlVal(panel, ids::QnA, 2), 0); // without ringValues the value is the index
    ASSERT_EQ(GetCtrlVal(panel, ids::QnA, &v), 0);
    EXPECT_EQ(v, 2);
    // Index 2 was accepted just above, but 3 matches no item.
    EXPECT_EQ(SetCtrlVal(panel, ids::QnA, 3), RT_ERR_BAD_VALUE);

    // A check box keeps only on or off, so 5 reads back as 1.
    ASSERT_EQ(SetCtrlVal(panel, ids::AutoScale, 5), 0);
    ASSERT_EQ(GetCtrlVal(panel, ids::AutoScale, &v), 0);
    EXPECT_EQ(v, 1);

    // Eight bytes hold seven characters and the terminator, so "3 lines dropped" is cut after "3
    // lines".
    char text[8] = "";
    ASSERT_EQ(SetCtrlVal(panel, ids::Status, "3 lines dropped"), 0);
    ASSERT_EQ(GetCtrlVal(panel, ids::Status, text, sizeof text), 0);
    EXPECT_STREQ(text, "3 lines"); // cut to the buffer
    ASSERT_EQ(SetCtrlVal(panel, ids::Note, "note"), 0);
    ASSERT_EQ(GetCtrlVal(panel, ids::Note, text, sizeof text), 0);
    EXPECT_STREQ(text, "note");
    EXPECT_TRUE(recorded().empty());
}

// Every call in the table must return RT_ERR_WRONG_TYPE and leave the panel as it was. The values
// set first are valid and known, so a refused call that still had an effect would show in the
// reads at the end.
TEST_F(Values, WrongTypeChangesNothing) {
    ASSERT_EQ(SetCtrlVal(panel, ids::Iteration, 3), 0);
    ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, 0.25), 0);
    ASSERT_EQ(SetCtrlVal(panel, ids::Status, "kept"), 0);
    char text[32];
    const struct {
        const char* what;
        // Wrapping the calls lets different argument types share one table. The type is the point:
        // 7.0 is wrong for an int control and 7 is wrong for a double one, with no conversion
        // either way.
        std::function<int()> call;
    } cases[] = {
        {"double into int", [&] { return SetCtrlVal(panel, ids::Iteration, 7.0); }},
        {"int into double", [&] { return SetCtrlVal(panel, ids::Threshold, 7); }},
        {"text into int", [&] { return SetCtrlVal(panel, ids::Iteration, "7"); }},
        {"int into text", [&] { return SetCtrlVal(panel, ids::Status, 7); }},
        {"int into command", [&] { return SetCtrlVal(panel, ids::Load, 1); }},
        {"double into graph", [&] { return SetCtrlVal(panel, ids::Graph, 1.0); }},
        {"int from double",
         [&] {
             int v = 0;
             return GetCtrlVal(panel, ids::Threshold, &v);
         }},
        {"double from int",
         [&] {
             double v = 0;
             return GetCtrlVal(panel, ids::Iteration, &v);
         }},
        {"text from int", [&] { return GetCtrlVal(panel, ids::Iteration, text, sizeof text); }},
        {"double from ring",
         [&] {
             double v = 0;
             return GetCtrlVal(panel, ids::PlotMode, &v);
         }},
        {"double maximum of int",
         [&] { return SetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, 2.0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), RT_ERR_WRONG_TYPE) << c.what;
    int i = 0;
    double d = 0;
    int max = 0;
    ASSERT_EQ(GetCtrlVal(panel, ids::Iteration, &i), 0);
    ASSERT_EQ(GetCtrlVal(panel, ids::Threshold, &d), 0);
    ASSERT_EQ(GetCtrlVal(panel, ids::Status, text, sizeof text), 0);
    ASSERT_EQ(GetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, &max), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(d, 0.25);
    EXPECT_STREQ(text, "kept");
    // The refused maximum of 2.0 must not have replaced the 10 set by the design.
    EXPECT_EQ(max, 10);
    EXPECT_TRUE(recorded().empty());
}

// Each call has just one bad part, so the code returned tells which was refused: the panel, the
// control or the attribute.
TEST_F(Values, BadHandlesAreRefused) {
    int v = 0;
    EXPECT_EQ(GetCtrlVal(panel + 1000, ids::Iteration, &v), RT_ERR_BAD_PANEL);
    EXPECT_EQ(GetCtrlVal(panel, 99, &v), RT_ERR_BAD_CONTROL);
    EXPECT_EQ(SetCtrlAttribute(panel, ids::Iteration, 12345, 1), RT_ERR_BAD_ATTRIBUTE);
}

TEST_F(Values, SetCtrlValNeverCallsBack) {
    ASSERT_EQ(SetCtrlVal(panel, ids::Iteration, 5), 0);
    ASSERT_EQ(SetCtrlVal(panel, ids::Threshold, 9.5), 0);
    ASSERT_EQ(SetCtrlVal(panel, ids::PlotMode, 5), 0);
    // Set to 1 and then to 0, so at least one of the two is a real change whatever the box held
    // before.
    ASSERT_EQ(SetCtrlVal(panel, ids::AutoScale, 1), 0);
    ASSERT_EQ(SetCtrlVal(panel, ids::AutoScale, 0), 0);
    // This lowers the maximum beneath the stored 5, so the value changes as a side effect; that
    // must be silent too.
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, 2), 0);
    // A later focus-out without a user edit commits nothing either.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(widget(ids::Iteration), &out);
    QApplication::sendEvent(widget(ids::Threshold), &out);
    // Lets queued events run first, so that a callback put off until later would be recorded
    // before the check.
    QApplication::processEvents();
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(GetUserEvent(0, nullptr, nullptr), 0);
}

// One row: set `before`, then set `attribute` to `bound`, then compare the range and value. The
// numbers are doubles for both kinds of control and are cast to int for the iteration control.
struct BoundCase {
    const char* name;
    int control;
    int attribute;
    // `before` has to lie inside the control's starting range, or the first set would already
    // coerce it.
    double bound, before;
    double min, max, value; // expected afterwards
};

class Bounds : public PanelTest, public ::testing::WithParamInterface<BoundCase> {};

// After a bound moves, min <= value <= max must hold again. The bound just set wins: if it crosses
// the other one, that one moves to meet it, and the value is then brought inside. A minimum of 20
// over a maximum of 10 gives 20, 20 and a value of 20.
TEST_P(Bounds, KeepAValidRangeAndValue) {
    const BoundCase& c = GetParam();
    const bool isInt = c.control == ids::Iteration;
    if (isInt) {
        ASSERT_EQ(SetCtrlVal(panel, c.control, static_cast<int>(c.before)), 0);
        ASSERT_EQ(SetCtrlAttribute(panel, c.control, c.attribute, static_cast<int>(c.bound)), 0);
        int min = 0, max = 0, v = 0;
        ASSERT_EQ(GetCtrlAttribute(panel, c.control, ATTR_MIN_VALUE, &min), 0);
        ASSERT_EQ(GetCtrlAttribute(panel, c.control, ATTR_MAX_VALUE, &max), 0);
        ASSERT_EQ(GetCtrlVal(panel, c.control, &v), 0);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(static_cast<QSpinBox*>(widget(c.control))->text().toInt(), v);
    } else {
        ASSERT_EQ(SetCtrlVal(panel, c.control, c.before), 0);
        ASSERT_EQ(SetCtrlAttribute(panel, c.control, c.attribute, c.bound), 0);
        double min = 0, max = 0, v = 0;
        ASSERT_EQ(GetCtrlAttribute(panel, c.control, ATTR_MIN_VALUE, &min), 0);
        ASSERT_EQ(GetCtrlAttribute(panel, c.control, ATTR_MAX_VALUE, &max), 0);
        ASSERT_EQ(GetCtrlVal(panel, c.control, &v), 0);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(v, c.value);
    }
    // Reports each unexpected callback with its control, which a plain check for emptiness would
    // not.
    for (const CallbackCall& call : recorded()) ADD_FAILURE() << "callback from control " << call.control;
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores. In max_zero_below_min a maximum of 0 pulls the minimum of 1 and the value 8
// down to 0; in double_min_raises_value the maximum stays 10 and only the value rises, from 1 to
// 2.5.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Bounds,
    ::testing::Values(
        BoundCase{"max_cuts_value", ids::Iteration, ATTR_MAX_VALUE, 5, 8, 1, 5, 5},
        BoundCase{"max_above_value", ids::Iteration, ATTR_MAX_VALUE, 40, 8, 1, 40, 8},
        BoundCase{"max_zero_below_min", ids::Iteration, ATTR_MAX_VALUE, 0, 8, 0, 0, 0},
        BoundCase{"min_above_max", ids::Iteration, ATTR_MIN_VALUE, 20, 8, 20, 20, 20},
        BoundCase{"double_max_below_min", ids::Factor, ATTR_MAX_VALUE, -1.5, 4, -1.5, -1.5, -1.5},
        BoundCase{"double_min_raises_value", ids::Factor, ATTR_MIN_VALUE, 2.5, 1, 2.5, 10, 2.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ASqueezedMinimumComesBackWhenTheMaximumRisesAgain) {
    // A listing with no iteration blocks sets the selector's maximum to 0; the next listing's 3 must
    // not leave 0 selectable.
    int min = -1, max = -1, v = -1;
    GetCtrlAttribute(panel, ids::Iteration, ATTR_MIN_VALUE, &min);
    const int designed_min = min;
    // With a designed minimum of 0 or less, a maximum of 0 would squeeze nothing and the test
    // would prove nothing.
    ASSERT_GT(designed_min, 0);
    // The first set drags the minimum down to 0 along with the maximum; the second must bring the
    // designed minimum back, so it has to be remembered apart from the current one.
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, 0), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, 3), 0);
    GetCtrlAttribute(panel, ids::Iteration, ATTR_MIN_VALUE, &min);
    GetCtrlAttribute(panel, ids::Iteration, ATTR_MAX_VALUE, &max);
    GetCtrlVal(panel, ids::Iteration, &v);
    EXPECT_EQ(min, designed_min);
    EXPECT_EQ(max, 3);
    // Any value inside the restored range will do; which one is left open.
    EXPECT_GE(v, designed_min);
    EXPECT_LE(v, 3);
}

} // namespace
