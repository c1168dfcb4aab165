/*
 * Types into a TSpinEdit, steps it and sets it from code, then checks its text and the values it
 * reports. The fixture reads Value() at every Changed signal into a list, and Reported() hands
 * that list over and empties it, so tests drain it before the action they want to judge. Typed
 * text is reported as it stands, even out of range; leaving the field, stepping and SetValue bring
 * the value into the range. The last test needs no widget and checks ParseInteger alone.
 */
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A spin edit set up like the VDD level: 1800..5500, step 100, at most 4 characters.
class UiSpinEdit : public ::testing::Test {
  protected:
    void SetUp() override {
        spin.SetMinValue(1800);
        spin.SetMaxValue(5500);
        spin.SetIncrement(100);
        spin.SetMaxLength(4);
        spin.SetValue(3000);
        // Connected after the set-up calls, so the starting value of 3000 is not in the first list
        // a test takes.
        QObject::connect(&spin, &TSpinEdit::Changed, [this] { values.push_back(spin.Value()); });
        spin.show();
        spin.setFocus();
    }
    // Values read in each change report since the last call.
    std::vector<int> Reported() { return std::exchange(values, {}); }
    // Selecting everything and deleting it is a single edit, so a filled field gives one report of
    // 1800 and not one for each character removed.
    void Empty() {
        QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&spin, Qt::Key_Backspace);
    }
    // The event is sent straight to the widget, so no second field is needed to take the focus,
    // and the result does not depend on which window is active.
    void LeaveField() {
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&spin, &leave);
    }

    TSpinEdit spin;
    std::vector<int> values;
};

TEST_F(UiSpinEdit, EveryKeystrokeReportsTheTextAsItStands) {
    Empty();
    EXPECT_EQ(Reported(), std::vector<int>{1800}) << "an empty text reads as MinValue";
    QTest::keyClicks(&spin, "4500");
    // 4, 45 and 450 lie below the minimum of 1800 and are still reported unclamped; otherwise the
    // number could not be typed digit by digit.
    EXPECT_EQ(Reported(), (std::vector<int>{4, 45, 450, 4500}));
    Empty();
    EXPECT_EQ(Reported(), std::vector<int>{1800});
    EXPECT_EQ(spin.text(), "");
}

TEST_F(UiSpinEdit, RejectsCharactersThatAreNoPartOfANumber) {
    Empty();
    Reported();
    // The x and the point are refused without a report, so the 5 lands directly behind the 4.
    QTest::keyClicks(&spin, "4x.5");
    EXPECT_EQ(spin.text(), "45");
    EXPECT_EQ(Reported(), (std::vector<int>{4, 45}));
}

TEST_F(UiSpinEdit, MaxLengthLimitsTheText) {
    Empty();
    Reported();
    // The fifth character is refused and reports nothing. The 1234 left is below the minimum,
    // which typing alone does not correct.
    QTest::keyClicks(&spin, "12345");
    EXPECT_EQ(spin.text(), "1234");
    EXPECT_EQ(Reported(), (std::vector<int>{1, 12, 123, 1234}));
    EXPECT_EQ(spin.MaxLength(), 4);
}

TEST_F(UiSpinEdit, LeavingClampsIntoTheRangeOnce) {
    struct TCase {
        const char* typed;
        const char* textAfterLeaving;
        std::vector<int> reportedOnLeaving;
    };
    // Out of range gives one report: 9999 becomes 5500 and 100 becomes 1800. In range gives none.
    // Text without a number, empty or a lone minus, stays as typed.
    const TCase cases[] = {
        {"9999", "5500", {5500}}, {"100", "1800", {1800}},
        {"4000", "4000", {}},     {"", "", {}}, // no number reads as MinValue, which is in range
        {"-", "-", {}},
    };
    for (const TCase& c : cases) {
        Empty();
        QTest::keyClicks(&spin, c.typed);
        // Drops the reports made by the typing, so that the list below holds just what leaving the
        // field caused.
        Reported();
        LeaveField();
        EXPECT_EQ(spin.text(), c.textAfterLeaving) << c.typed;
        EXPECT_EQ(Reported(), c.reportedOnLeaving) << c.typed;
    }
}

TEST_F(UiSpinEdit, ArrowsStepByIncrementAndStopAtTheEnds) {
    spin.SetValue(5400);
    Reported();
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    QTest::keyClick(&spin, Qt::Key_Up);
    // Steps from code as well as by key: both must stay silent at the maximum.
    spin.stepBy(1);
    EXPECT_EQ(Reported(), std::vector<int>{}) << "a step at the end changes nothing";
    EXPECT_EQ(spin.text(), "5500");

    spin.SetValue(1800);
    Reported();
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(Reported(), std::vector<int>{});
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{1900});
}

// The step is taken first and the result clamped: 9999 - 100 = 9899, which becomes 5500. From an
// empty text it is 1800 + 100 = 1900.
TEST_F(UiSpinEdit, StepsFromTypedTextClampIntoTheRange) {
    Empty();
    QTest::keyClicks(&spin, "9999");
    Reported();
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    Empty();
    Reported();
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{1900}) << "an empty text steps from MinValue";
}

TEST_F(UiSpinEdit, SetValueClampsAndReports) {
    spin.SetValue(7000);
    EXPECT_EQ(spin.text(), "5500");
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    // The field already holds 5500 after the clamp, so setting it again is no change and reports
    // nothing.
    spin.SetValue(5500);
    EXPECT_EQ(Reported(), std::vector<int>{});
}

TEST(UiSpinEditParse, OnlySignAndAsciiDigitsAreIntegers) {
    struct TCase {
        const char* text;
        bool integer;
        int value;
    };
    // The limits are those of a 32-bit int: -2147483648 still fits, while 2147483648 is one above
    // the largest value and is refused rather than wrapped.
    const TCase cases[] = {
        {"0", true, 0},    {"4500", true, 4500},     {"+12", true, 12},
        {"-5", true, -5},  {"007", true, 7},         {"-2147483648", true, INT32_MIN},
        {"", false, 0},    {"-", false, 0},          {"+", false, 0},
        {"+-1", false, 0}, {"1 2", false, 0},        {" 12", false, 0},
        {"1.5", false, 0}, {"2147483648", false, 0}, {"0x10", false, 0},
    };
    for (const TCase& c : cases) {
        int value = 0;
        EXPECT_EQ(ParseInteger(c.text, value), c.integer) << c.text;
        // The value is compared just for accepted texts; what a refused one leaves in it is not
        // part of this test.
        if (c.integer) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // These count as digits in Unicode, so a check by character class would let them through.
    int value = 0;
    EXPECT_FALSE(ParseInteger(QString::fromUtf8("\u0661\u0662"), value)) << "Arabic-Indic digits";
}

} // namespace
