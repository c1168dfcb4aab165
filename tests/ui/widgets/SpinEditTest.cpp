/*
 * Drives a spin edit with key, focus and wheel-free step input and checks which levels it reports,
 * which texts it refuses and what it shows afterwards. The fixture collects Changed and Refused
 * into two lists, and Reported() and Refusals() empty them, so an expectation covers only what
 * came since the last call. The text typed and the level in force are separate: typing changes the
 * level only when the whole text is valid, and Enter, leaving or Escape brings the two together
 * again. A last test checks the integer parser on its own.
 */
#include "ui/widgets/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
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
        spin.SetLevelName("VDD");
        // Connected after SetValue(3000), so the start level is not recorded. The slot reads
        // Level() while the signal is being emitted, so the new level must be in force before
        // Changed goes out.
        QObject::connect(&spin, &TSpinEdit::Changed, [this] { values.push_back(spin.Level()); });
        QObject::connect(&spin, &TSpinEdit::Refused,
                         [this](const QString& why) { refusals.push_back(why.toStdString()); });
        spin.show();
        spin.setFocus();
    }
    // Levels reported since the last call.
    std::vector<int> Reported() { return std::exchange(values, {}); }
    std::vector<std::string> Refusals() { return std::exchange(refusals, {}); }
    // Clears the field by key presses, as an operator would. The text is gone afterwards, but the
    // level in force stays.
    void Empty() {
        QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&spin, Qt::Key_Backspace);
    }
    // Sends the event straight to the field, so a test can choose the focus reason, on which the
    // outcome depends.
    void LeaveField(Qt::FocusReason reason = Qt::TabFocusReason) {
        QFocusEvent leave(QEvent::FocusOut, reason);
        QApplication::sendEvent(&spin, &leave);
    }

    TSpinEdit spin;
    std::vector<int> values;
    std::vector<std::string> refusals;
};

TEST_F(UiSpinEdit, TypingReportsOnlyWholeLevelsWithinTheRange) {
    Empty();
    EXPECT_EQ(Reported(), std::vector<int>{}) << "an empty text is no level";
    QTest::keyClicks(&spin, "4500");
    EXPECT_EQ(Reported(), std::vector<int>{4500}) << "4, 45 and 450 are below the range";
    // Backspace leaves 450, which is below 1800 and so silent. The 0 makes it 4500 again, equal to
    // the level in force, so that is silent too.
    QTest::keyClick(&spin, Qt::Key_Backspace);
    QTest::keyClicks(&spin, "0");
    EXPECT_EQ(Reported(), std::vector<int>{}) << "back to the level in force";
    QTest::keyClick(&spin, Qt::Key_Backspace);
    QTest::keyClicks(&spin, "1");
    EXPECT_EQ(Reported(), std::vector<int>{4501});
    Empty();
    QTest::keyClicks(&spin, "9");
    EXPECT_EQ(Reported(), std::vector<int>{});
    EXPECT_EQ(spin.text(), "9");
    EXPECT_EQ(spin.Level(), 4501) << "the last level stays in force";
}

TEST_F(UiSpinEdit, TypedLevelIsSetOnlyForAWholeNumberInTheRange) {
    struct TCase {
        const char* text;
        std::optional<int> level;
    };
    const TCase cases[] = {
        {"3000", 3000}, {"1800", 1800}, {"5500", 5500},        {"+2000", 2000},
        {"1799", {}},   {"5501", {}},   {"45", {}},            {"", {}},
        {"-", {}},      {"-2000", {}},  {"99999999999999", {}},
    };
    // Lifts the limit of 4 characters, which would leave "+2000" no room for its last digit.
    spin.SetMaxLength(0);
    for (const TCase& c : cases) {
        // Sets the text of the inner line edit directly, so each row is judged as a whole and not
        // key by key.
        spin.findChild<QLineEdit*>()->setText(c.text);
        EXPECT_EQ(spin.TypedLevel(), c.level) << c.text;
    }
}

// A separator or a letter stays as typed, so that it is refused as typed, with its
// reason: a German "4,5" must not read as 45.
TEST_F(UiSpinEdit, KeepsAnyTextAsTypedUntilItIsSettled) {
    Empty();
    QTest::keyClicks(&spin, "4,5");
    EXPECT_EQ(spin.text(), "4,5");
    EXPECT_EQ(Reported(), std::vector<int>{});
    // The text does not parse, so the refusal quotes it instead of giving a number. Typing never
    // changed the level, so 3000 comes back without a report.
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_EQ(spin.text(), "3000");
    EXPECT_EQ(Refusals(), std::vector<std::string>{
                              "VDD level '4,5' is not a whole number of mV (1800 to 5500 mV)"});
    EXPECT_EQ(Reported(), std::vector<int>{});
}

TEST_F(UiSpinEdit, MaxLengthLimitsTheText) {
    Empty();
    // 2, 23 and 234 are below 1800, 2345 is reported, and the 6 finds no room.
    QTest::keyClicks(&spin, "23456");
    EXPECT_EQ(spin.text(), "2345");
    EXPECT_EQ(Reported(), std::vector<int>{2345});
    EXPECT_EQ(spin.MaxLength(), 4);
}

// Enter and leaving the field settle the text: a level typed stands; anything else is
// refused, never clamped, and the field shows the level in force again, with the
// reason in a tooltip at the field.
TEST_F(UiSpinEdit, EnterOrLeavingRefusesWhatIsNoLevel) {
    struct TCase {
        const char* typed;
        const char* textAfter;
        const char* refusal; // "" none
    };
    // A whole number out of range is refused by its value, any other text by quoting it. An empty
    // text goes back to 3000 with no refusal.
    const TCase cases[] = {
        {"9999", "3000", "VDD level 9999 mV is outside 1800 to 5500 mV"},
        {"100", "3000", "VDD level 100 mV is outside 1800 to 5500 mV"},
        {"-5", "3000", "VDD level -5 mV is outside 1800 to 5500 mV"},
        {"-", "3000", "VDD level '-' is not a whole number of mV (1800 to 5500 mV)"},
        {"+", "3000", "VDD level '+' is not a whole number of mV (1800 to 5500 mV)"},
        {"4.5", "3000", "VDD level '4.5' is not a whole number of mV (1800 to 5500 mV)"},
        {"", "3000", ""},
        {"4000", "4000", ""}, // reported while typing
    };
    // Every row runs with each of these, as the three ways of settling must have the same result.
    const std::pair<const char*, std::function<void()>> commits[] = {
        {"leaving", [this] { LeaveField(); }},
        {"Enter", [this] { QTest::keyClick(&spin, Qt::Key_Return); }},
        {"keypad Enter", [this] { QTest::keyClick(&spin, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
    spin.SetMaxLength(0);
    for (const auto& [how, commit] : commits) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.typed);
            // Starts each row from 3000, since the 4000 row leaves its own level in force for the
            // next way of settling.
            spin.SetValue(3000);
            Empty();
            QTest::keyClicks(&spin, c.typed);
            // Drops the reports from the reset and the typing, 4000 in the last row, so that the
            // check below sees only what settling itself sends.
            Reported();
            QToolTip::hideText();
            commit();
            EXPECT_EQ(spin.text(), c.textAfter);
            EXPECT_EQ(Reported(), std::vector<int>{}) << "nothing new is sent on settling";
            EXPECT_EQ(spin.Level(), std::stoi(c.textAfter));
            const std::vector<std::string> refused = Refusals();
            if (*c.refusal) {
                EXPECT_EQ(refused, std::vector<std::string>{c.refusal});
                EXPECT_EQ(QToolTip::text().toStdString(), c.refusal);
            } else {
                EXPECT_EQ(refused, std::vector<std::string>{});
            }
            // Settling a second time must be silent, because the field already shows the level in
            // force.
            commit();
            EXPECT_EQ(Reported(), std::vector<int>{}) << "again";
            EXPECT_EQ(Refusals(), std::vector<std::string>{}) << "again";
        }
    }
}

// Another window taking the focus, or a menu, is no leaving of the field.
TEST_F(UiSpinEdit, SwitchingWindowsKeepsTheTextAsTyped) {
    Empty();
    QTest::keyClicks(&spin, "9999");
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        LeaveField(reason);
        EXPECT_EQ(spin.text(), "9999") << reason;
    }
    EXPECT_EQ(Reported(), std::vector<int>{});
    LeaveField(Qt::MouseFocusReason);
    EXPECT_EQ(spin.text(), "3000");
    EXPECT_EQ(Reported(), std::vector<int>{});
    // The count covers all three focus losses, so the window switch and the popup gave no refusal
    // of their own.
    EXPECT_EQ(Refusals().size(), 1u);
}

TEST_F(UiSpinEdit, EscapeRestoresTheLevel) {
    for (const char* typed : {"45", "9999", "", "2000"}) {
        spin.SetValue(3000);
        Reported();
        Empty();
        QTest::keyClicks(&spin, typed);
        const std::vector<int> whileTyping = Reported();
        QTest::keyClick(&spin, Qt::Key_Escape);
        // Escape goes back to the level in force, not to the one before typing began. "2000" is
        // reported on its last digit and therefore stays; the other texts never became a level, so
        // 3000 returns.
        const int restored = whileTyping.empty() ? 3000 : whileTyping.back();
        EXPECT_EQ(spin.text(), QString::number(restored)) << typed;
        EXPECT_EQ(Reported(), std::vector<int>{}) << typed;
    }
}

TEST_F(UiSpinEdit, ArrowsStepByIncrementAndStopAtTheEnds) {
    spin.SetValue(5400);
    Reported();
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    QTest::keyClick(&spin, Qt::Key_Up);
    spin.stepBy(1);
    EXPECT_EQ(Reported(), std::vector<int>{}) << "a step at the end changes nothing";
    EXPECT_EQ(spin.text(), "5500");

    spin.SetValue(1800);
    Reported();
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(Reported(), std::vector<int>{});
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{1900});
    // A page is ten increments: 1900 + 10 * 100 = 2900.
    QTest::keyClick(&spin, Qt::Key_PageUp);
    EXPECT_EQ(Reported(), std::vector<int>{2900}) << "ten steps";
    QTest::keyClick(&spin, Qt::Key_PageDown);
    EXPECT_EQ(Reported(), std::vector<int>{1900});
}

TEST_F(UiSpinEdit, StepsFromTypedTextClampIntoTheRange) {
    Empty();
    QTest::keyClicks(&spin, "9999");
    Reported();
    // The step is taken from the typed number and then clamped: 9999 - 100 = 9899, which becomes
    // 5500.
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    Empty();
    Reported();
    // The level in force is 5500 here, but the empty text counts as 1800, so one step gives 1900.
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Reported(), std::vector<int>{1900}) << "an empty text steps from MinValue";
}

TEST_F(UiSpinEdit, SetValueClampsAndReports) {
    // A value set by program is clamped, where a typed one would be refused.
    spin.SetValue(7000);
    EXPECT_EQ(spin.text(), "5500");
    EXPECT_EQ(Reported(), std::vector<int>{5500});
    spin.SetValue(5500);
    EXPECT_EQ(Reported(), std::vector<int>{});
}

TEST(UiSpinEditParse, OnlySignAndAsciiDigitsAreIntegers) {
    struct TCase {
        const char* text;
        bool integer;
        int value;
    };
    // The two long numbers probe the int range: the lowest value still parses, while one above the
    // highest fails instead of wrapping.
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
        // The value is compared only on success; what a failed parse leaves in it is not fixed
        // here.
        if (c.integer) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int value = 0;
    EXPECT_FALSE(ParseInteger(QString::fromUtf8("\u0661\u0662"), value)) << "Arabic-Indic digits";
}

} // namespace
