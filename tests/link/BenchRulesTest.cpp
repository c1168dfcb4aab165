// The bench rules against the simulator: the exact writes of each rule, write by write,
// and the settings it leaves. The window's tests prove the same bytes through its
// controls; these prove them with no window, as the command-line tool uses them.
#include "ProgrammerFixture.h"

#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "link/BenchRules.h"
#include "link/LevelText.h"

#include <climits>
#include <functional>
#include <optional>
#include <string>

namespace {

// The opcodes for a pair's levels and pulls. The operand follows as a write of its own, with bit 7
// set. Bits 5..4 hold the pair (DC 0, IL 1, PR 2, ST 3), bits 1..0 its first pin and bits 3..2 its
// second. A level is 0 for Z, 2 for low and 3 for high; a pull is 0 for none, 1 for down and 2 for
// up. Level operands also have bit 6 set, so P high is 0xE3 and P pulled up is 0xA2.
const TWrite kDriveOp{0x20};
const TWrite kPullOp{0x15};

// Starts from the default settings, so a case names only what differs from them. The cases below
// rely on those defaults: both supplies off, VDD at 3000 mV, VPP at 5000 mV, and every pin at Z
// with no pull.
TBenchSettings With(const std::function<void(TBenchSettings&)>& change) {
    TBenchSettings settings;
    change(settings);
    return settings;
}

// gtest builds a new fixture for each TEST_F, but the cases within one test share its programmer.
class BenchRules : public LinkProgrammer {};

// One rule call: the settings it starts from, the exact writes it must make, in order, and the
// settings it must leave. A rule reads the operator's request from the settings, so the request is
// already in 'before'.
struct TRuleCase {
    const char* name;
    TBenchSettings before;
    std::function<void(TProgrammer&, TBenchSettings&)> rule;
    TWrites writes;
    TBenchSettings after;
};

// A pause counts as an entry of the expected writes, so its place between two writes is checked as
// well as its presence.
TEST_F(BenchRules, EachRuleWritesItsSequenceAndUpdatesTheSettings) {
    constexpr int P = kPinP;
    constexpr int R = kPinP + 1;
    const TRuleCase cases[] = {
        {"P driven to 1 with VPP on: VPP off twice, the pause, then P",
         With([](TBenchSettings& s) {
             // The request for P wins over VPP: the supply goes off first and vppOn is cleared,
             // while P keeps the requested level.
             s.vppOn = true;
             s.pins[P].drive = kDriveHigh;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ApplyPairLevels(p, s, kPairPR); },
         {kVppOff, kVppOff, kSupplyPause, kDriveOp, {0xE3}},
         With([](TBenchSettings& s) { s.pins[P].drive = kDriveHigh; })},
        {"P pulled up with VPP on",
         With([](TBenchSettings& s) {
             // A pull on P sets off the same interlock as a level; only the opcode and operand at
             // the end differ.
             s.vppOn = true;
             s.pins[P].pull = kPullUp;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ApplyPairPulls(p, s, kPairPR); },
         {kVppOff, kVppOff, kSupplyPause, kPullOp, {0xA2}},
         With([](TBenchSettings& s) { s.pins[P].pull = kPullUp; })},
        {"R alone never triggers the interlock",
         With([](TBenchSettings& s) {
             s.vppOn = true;
             s.pins[R].drive = kDriveHigh;
             s.pins[R].pull = kPullDown;
         }),
         [](TProgrammer& p, TBenchSettings& s) {
             // Both rules run with VPP on, and neither may touch it: the interlock looks at P, not
             // at the other pin of its pair. R high is 3 in bits 3..2, giving 0xEC; R pulled down
             // is 1 there, giving 0xA4.
             ApplyPairLevels(p, s, kPairPR);
             ApplyPairPulls(p, s, kPairPR);
         },
         {kDriveOp, {0xEC}, kPullOp, {0xA4}},
         With([](TBenchSettings& s) {
             s.vppOn = true;
             s.pins[R].drive = kDriveHigh;
             s.pins[R].pull = kPullDown;
         })},
        {"P driven with VPP off: no interlock",
         With([](TBenchSettings& s) { s.pins[P].drive = kDriveLow; }),
         [](TProgrammer& p, TBenchSettings& s) { ApplyPairLevels(p, s, kPairPR); },
         {kDriveOp, {0xE2}},
         With([](TBenchSettings& s) { s.pins[P].drive = kDriveLow; })},
        {"D 0 and C 1",
         With([](TBenchSettings& s) {
             // D low is 2 in bits 1..0 and C high is 3 in bits 3..2: binary 1110, so the operand
             // is 0xCE.
             s.pins[0].drive = kDriveLow;
             s.pins[1].drive = kDriveHigh;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ApplyPairLevels(p, s, kPairDC); },
         {kDriveOp, {0xCE}},
         With([](TBenchSettings& s) {
             s.pins[0].drive = kDriveLow;
             s.pins[1].drive = kDriveHigh;
         })},
        {"S down, T up", With([](TBenchSettings& s) {
             // S down is 1 in bits 1..0 and T up is 2 in bits 3..2: binary 1001, so the operand is
             // 0xB9.
             s.pins[6].pull = kPullDown;
             s.pins[7].pull = kPullUp;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ApplyPairPulls(p, s, kPairST); },
         {kPullOp, {0xB9}}, With([](TBenchSettings& s) {
             s.pins[6].pull = kPullDown;
             s.pins[7].pull = kPullUp;
         })},
        {"VPP on releases P's level, then its pull twice, then the supply",
         With([](TBenchSettings& s) {
             // P must be free before VPP comes on, so its level and pull are both cleared, on the
             // programmer and in the settings. The supply's own order is the DAC, the pause, then
             // the power word.
             s.pins[P].drive = kDriveHigh;
             s.pins[P].pull = kPullDown;
         }),
         [](TProgrammer& p, TBenchSettings& s) { SwitchSupplyAs(p, s, TSupply::Vpp, true); },
         {kDriveOp, {0xE0}, kPullOp, {0xA0}, kPullOp, {0xA0}, kVppDac5000mV, kSupplyPause,
          kVppOnWord},
         With([](TBenchSettings& s) { s.vppOn = true; })},
        {"VPP on with P held high by the waves releases it though its setting is Z",
         TBenchSettings{},
         [](TProgrammer& p, TBenchSettings& s) { SwitchSupplyAs(p, s, TSupply::Vpp, true, true); },
         {kDriveOp, {0xE0}, kVppDac5000mV, kSupplyPause, kVppOnWord},
         With([](TBenchSettings& s) { s.vppOn = true; })},
        {"VPP on at 12000 mV with P released", With([](TBenchSettings& s) { s.vppMillivolts = 12000; }),
         [](TProgrammer& p, TBenchSettings& s) { SwitchSupplyAs(p, s, TSupply::Vpp, true); },
         {kVppDac12000mV, kSupplyPause, kVppOnWord}, With([](TBenchSettings& s) {
             // P has neither level nor pull here, so no release is written and the DAC comes
             // first.
             s.vppOn = true;
             s.vppMillivolts = 12000;
         })},
        {"VDD on at 3000 mV", TBenchSettings{},
         [](TProgrammer& p, TBenchSettings& s) { SwitchSupplyAs(p, s, TSupply::Vdd, true); },
         {kVddDac3000mV, kSupplyPause, kVddOnWord}, With([](TBenchSettings& s) { s.vddOn = true; })},
        {"VDD off: the power word alone", With([](TBenchSettings& s) { s.vddOn = true; }),
         [](TProgrammer& p, TBenchSettings& s) { SwitchSupplyAs(p, s, TSupply::Vdd, false); },
         {kVddOff}, TBenchSettings{}},
        {"a level while off: the DAC and the pause, no power word",
         With([](TBenchSettings& s) { s.vddMillivolts = 3300; }),
         [](TProgrammer& p, TBenchSettings& s) { ApplySupplyLevel(p, s, TSupply::Vdd); },
         {kVddDac3300mV, kSupplyPause}, With([](TBenchSettings& s) { s.vddMillivolts = 3300; })},
        {"VDD overcurrent: VDD off, VPP off, cleared", With([](TBenchSettings& s) {
             // In 0x82 bit 0x02 reports VDD overcurrent. The supply at fault goes off first, then
             // the other, and the error is cleared last.
             s.vddOn = true;
             s.vppOn = true;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ReactToFaultReport(p, s, 0x82); },
         {kVddOff, kVppOff, kErrorClear}, TBenchSettings{}},
        {"VPP overcurrent: VPP off, VDD off, cleared", With([](TBenchSettings& s) {
             // In 0x84 bit 0x04 reports VPP overcurrent, so the two switch-offs come in the
             // opposite order.
             s.vddOn = true;
             s.vppOn = true;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ReactToFaultReport(p, s, 0x84); },
         {kVppOff, kVddOff, kErrorClear}, TBenchSettings{}},
        {"VDD overcurrent with VDD already off: only VPP goes off",
         With([](TBenchSettings& s) { s.vppOn = true; }),
         [](TProgrammer& p, TBenchSettings& s) { ReactToFaultReport(p, s, 0x82); },
         {kVppOff, kErrorClear}, TBenchSettings{}},
        {"overvoltage first in precedence: nothing switched off", With([](TBenchSettings& s) {
             // 0xE6 has the overvoltage bit 0x20 set along with both overcurrent bits, 0x02 and
             // 0x04. Overvoltage is judged first, so the error is cleared and nothing more is
             // written.
             s.vddOn = true;
             s.vppOn = true;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ReactToFaultReport(p, s, 0xE6); },
         {kErrorClear}, With([](TBenchSettings& s) {
             // Both supplies are still taken as on, since no switch-off was sent.
             s.vddOn = true;
             s.vppOn = true;
         })},
        {"after the waves with D at 1: all Z, then each pair's level",
         With([](TBenchSettings& s) { s.pins[0].drive = kDriveHigh; }),
         [](TProgrammer& p, TBenchSettings& s) {
             // The release goes first and leaves the settings alone; the restore then writes all
             // four pairs from them, including those at Z. D high gives 0xC3, the other pairs
             // 0xD0, 0xE0 and 0xF0.
             ReleasePinsAfterWaves(p);
             RestorePairLevels(p, s);
         },
         {kAllZBurstBytes, kDriveOp, {0xC3}, kDriveOp, {0xD0}, kDriveOp, {0xE0}, kDriveOp, {0xF0}},
         With([](TBenchSettings& s) { s.pins[0].drive = kDriveHigh; })},
        {"shutdown: all Z, both off, reset; the settings back to their start",
         With([](TBenchSettings& s) {
             // The supply, the pin level and the changed voltage must all return to their
             // defaults, not just the on flags.
             s.vddOn = true;
             s.pins[3].drive = kDriveLow;
             s.vddMillivolts = 5000;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ShutDownBench(p, s); },
         {kAllZBurstBytes, kAllPowerOff, kResetWord}, TBenchSettings{}},
        {"everything released: the pulled pairs' pulls first, then the shutdown",
         With([](TBenchSettings& s) {
             // Only pairs with a pull set get a pull write: DC for D (0x80) and ST for S (0xB0).
             // IL and PR are skipped, and the plain shutdown above writes no pulls at all.
             s.vddOn = true;
             s.pins[0].pull = kPullUp;
             s.pins[6].pull = kPullDown;
         }),
         [](TProgrammer& p, TBenchSettings& s) { ReleaseEverything(p, s); },
         {kPullOp, {0x80}, kPullOp, {0xB0}, kAllZBurstBytes, kAllPowerOff, kResetWord},
         TBenchSettings{}},
    };
    // Opened once for all cases, so the simulator carries its state from one case to the next.
    // That works because the expected writes follow from the settings passed in, not from what the
    // programmer did before.
    OpenOrFail();
    for (const TRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the rule changes the settings in place and the case is const.
        TBenchSettings settings = c.before;
        // Taken after opening and anew for each case, so only this rule's writes are compared.
        const size_t mark = SimTraceMark();
        c.rule(programmer_, settings);
        EXPECT_EQ(SimWritesSince(mark), c.writes);
        EXPECT_TRUE(settings == c.after);
    }
    // The sink collects link failures; none may have been reported in any of the cases.
    EXPECT_TRUE(sink_.heard.empty());
}

// A failed DAC write ends the switch-on: no pause and no power word, as in the window.
TEST_F(BenchRules, SwitchOnStopsAtAFailedLevel) {
    OpenOrFail();
    TBenchSettings settings;
    // Makes the next write fail. P is at Z by default, so that write is the DAC's and not a
    // release of P.
    zsim_fail_write(1);
    const size_t mark = SimTraceMark();
    EXPECT_FALSE(SwitchSupplyAs(programmer_, settings, TSupply::Vpp, true));
    // A failed write still shows in the trace, so the list holds the attempt and proves that
    // nothing followed it.
    EXPECT_EQ(SimWritesSince(mark), TWrites{kVppDac5000mV});
    EXPECT_EQ(sink_.heard, std::vector<TLinkFailure>{TLinkFailure::WriteFailed});
    EXPECT_EQ(zsim_vpp_on(), 0);
}

// The interlock's first write fails: nothing more reaches the programmer.
TEST_F(BenchRules, InterlockStopsWritingAfterAFailure) {
    OpenOrFail();
    TBenchSettings settings;
    // Only the settings say VPP is on; the simulator never switched it on. That is enough, because
    // the interlock goes by the settings.
    settings.vppOn = true;
    settings.pins[kPinP].drive = kDriveHigh;
    zsim_fail_write(1);
    const size_t mark = SimTraceMark();
    EXPECT_FALSE(ApplyPairLevels(programmer_, settings, kPairPR));
    // Just the first of the two switch-offs: the second, the pause and P's level are all left out.
    EXPECT_EQ(SimWritesSince(mark), TWrites{kVppOff});
    EXPECT_FALSE(settings.vppOn) << "the operator asked for P; VPP is not taken as on";
}

// Checks the pins and supplies the simulator ends up with, where the table above checks the bytes.
TEST_F(BenchRules, TheProgrammerFollowsTheRules) {
    OpenOrFail();
    TBenchSettings settings;
    settings.pins[kPinP].drive = kDriveHigh;
    settings.pins[kPinP].pull = kPullUp;
    // VPP is off at this point, so P takes its level and pull with no interlock.
    ApplyPairLevels(programmer_, settings, kPairPR);
    ApplyPairPulls(programmer_, settings, kPairPR);
    ASSERT_EQ(zsim_pin_drive(kPinP), kDriveHigh);
    // Has to release P's level and pull before VPP comes on, and clears both in the settings too.
    SwitchSupplyAs(programmer_, settings, TSupply::Vpp, true);
    EXPECT_EQ(zsim_vpp_on(), 1);
    EXPECT_EQ(zsim_pin_drive(kPinP), kDriveZ);
    EXPECT_EQ(zsim_pin_pull(kPinP), kPullNone);
    settings.pins[kPinP].pull = kPullDown;
    // Now the interlock works the other way: the settings have VPP on since the switch above, so
    // asking for a pull on P turns VPP off.
    ApplyPairPulls(programmer_, settings, kPairPR);
    EXPECT_EQ(zsim_vpp_on(), 0);
    EXPECT_EQ(zsim_pin_pull(kPinP), kPullDown);
}

// The one rule both front ends apply to a typed level: refused, never clamped.
TEST(BenchRanges, TypedLevelsAreWholeNumbersWithinTheSupplysRange) {
    struct TCase {
        TSupply supply;
        const char* typed;
        const char* error; // "" for a level
    };
    // Both ends of a range are allowed. A number too big for an integer, such as the one of twenty
    // digits, is still a whole number, so it is told as out of range and quoted as typed. Anything
    // other than an optional sign and ASCII digits gets the other message.
    const TCase cases[] = {
        {TSupply::Vdd, "1800", ""},
        {TSupply::Vdd, "5500", ""},
        {TSupply::Vdd, "+3300", ""},
        {TSupply::Vdd, "1799", "VDD level 1799 mV is outside 1800 to 5500 mV"},
        {TSupply::Vdd, "5501", "VDD level 5501 mV is outside 1800 to 5500 mV"},
        {TSupply::Vdd, "-3300", "VDD level -3300 mV is outside 1800 to 5500 mV"},
        {TSupply::Vdd, "45", "VDD level 45 mV is outside 1800 to 5500 mV"},
        {TSupply::Vdd, "99999999999999999999",
         "VDD level 99999999999999999999 mV is outside 1800 to 5500 mV"},
        {TSupply::Vdd, "4,5", "VDD level '4,5' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "4.5", "VDD level '4.5' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "3 300", "VDD level '3 300' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "", "VDD level '' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "+", "VDD level '+' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "+-3300", "VDD level '+-3300' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "0x10", "VDD level '0x10' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vdd, "\xd9\xa3\xd9\xa3", "VDD level '\xd9\xa3\xd9\xa3' is not a whole number of mV (1800 to 5500 mV)"},
        {TSupply::Vpp, "4999", "VPP level 4999 mV is outside 5000 to 20000 mV"},
        {TSupply::Vpp, "5000", ""},
        {TSupply::Vpp, "20000", ""},
        {TSupply::Vpp, "20001", "VPP level 20001 mV is outside 5000 to 20000 mV"},
        {TSupply::Vpp, "50001", "VPP level 50001 mV is outside 5000 to 20000 mV"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const TTypedLevel level = CheckTypedLevel(c.typed, c.supply);
        EXPECT_EQ(level.IsLevel(), std::string(c.error).empty());
        // Must agree with the check above: the same text for a refusal, and an empty one for a
        // level.
        EXPECT_EQ(SupplyLevelError(c.supply, c.typed), c.error);
        if (level.IsLevel()) {
            // Reached for accepted text only; stoi would throw on the empty and the twenty-digit
            // cases.
            EXPECT_EQ(level.millivolts, std::stoi(c.typed));
            EXPECT_TRUE(SupplyLevelInRange(c.supply, level.millivolts));
        }
    }
    EXPECT_EQ(LevelRangeText(kVppMinMillivolts, kVppMaxMillivolts), "5000 to 20000 mV");
}

TEST(BenchRanges, WholeNumbersAreASignAndAsciiDigits) {
    struct TCase {
        const char* text;
        // Empty when the text is refused, which keeps a refusal apart from a typed 0.
        std::optional<int32_t> value;
    };
    // Both ends of the 32-bit range parse, and one past the upper end is refused, not wrapped.
    // Leading zeros stay decimal, and a blank or trailing letters refuse the whole text.
    const TCase cases[] = {
        {"0", 0},       {"4500", 4500}, {"+12", 12},     {"-5", -5},
        {"007", 7},     {"-2147483648", INT32_MIN},      {"2147483647", INT32_MAX},
        {"", {}},       {"-", {}},      {"+", {}},       {"+-1", {}},
        {"1 2", {}},    {" 12", {}},    {"1.5", {}},     {"2147483648", {}},
        {"0x10", {}},   {"12mV", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text;
}

TEST(BenchPins, LettersNameThePinsInPairOrder) {
    // A letter's place is its pin number, and neighbours form the pairs: DC 0 and 1, IL 2 and 3,
    // PR 4 and 5, ST 6 and 7.
    const std::string letters = "DCILPRST";
    for (int pin = 0; pin < kPinCount; ++pin) {
        EXPECT_EQ(PinIndex(letters[pin]), pin);
        // The same letter in lower case must name the same pin.
        EXPECT_EQ(PinIndex(static_cast<char>(letters[pin] - 'A' + 'a')), pin);
    }
    // The zero character is included because a search that counts the string's terminator would
    // find it. The failure message prints the code, as a blank or zero would not show.
    for (const char other : {'A', 'Q', 'z', '1', ' ', '\0'})
        EXPECT_FALSE(PinIndex(other).has_value()) << int(other);
    EXPECT_EQ(kPinP, 4);
}

} // namespace
