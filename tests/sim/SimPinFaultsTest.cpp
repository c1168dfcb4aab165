// Pin faults of the board (stuck inputs, shorted pins) as a programmer self-test
// meets them: pins pulled up, pulled down, then each one driven high alone.
#include "SimFixture.h"
#include "SimStreamBytes.h"

#include <array>

namespace {

using namespace simbytes;

// Pin numbers. Pins 0 to 3 are bits 0 to 3 of the first reply to kReadPins, pins 4 to 7 the same
// bits of the second, so S (6) shows as 0x04 in the second byte.
constexpr int D = 0, C = 1, I = 2, L = 3, P = 4, R = 5, S = 6, T = 7;

const Bytes kReadPins{0x24, 0x2C};
// After 0x15 comes one byte per pin pair: 0x80, the pair number shifted left by 4, then two bits
// for each pin, the even pin in the lower two. Binary 10 pulls up, 01 pulls down and 00 does
// neither; 0x86 thus pulls D up and C down.
const Bytes kPullAllUp{0x15, 0x8A, 0x9A, 0xAA, 0xBA};
const Bytes kPullAllDown{0x15, 0x85, 0x95, 0xA5, 0xB5};
const Bytes kPullNone{0x15, 0x80, 0x90, 0xA0, 0xB0};
// Drive bytes have the same layout, but 11 drives high, 10 drives low and 00 releases. Each drive
// burst in these tests carries 0x40 on its last byte, which is why pair 3 is 0xFF here and not
// 0xBF.
const Bytes kDriveAllHigh{0x20, 0x8F, 0x9F, 0xAF, 0xFF};
const Bytes kDriveNone{0x20, 0x80, 0x90, 0xA0, 0xF0};

// One drive burst: pin driven high, every other pin released.
Bytes DriveAloneHigh(int pin) {
    Bytes command{0x20};
    for (int pair = 0; pair < 4; ++pair) {
        // Pin 5 lies in pair 2 and is odd, so its code is 0x0C and the burst is 20 80 90 AC F0.
        // Pin 6 is even in pair 3 and gives 20 80 90 A0 F3.
        int code = pin / 2 == pair ? (pin % 2 ? 0x0C : 0x03) : 0;
        command.push_back(uint8_t(0x80 | pair << 4 | code | (pair == 3 ? 0x40 : 0)));
    }
    return command;
}

struct PinFault {
    int pin;
    int value; // the stuck level, or the other pin of a short
};

// One board, its faults written twice: as text for the environment and as numbers for the control
// calls. Both forms must describe the same faults, since both routes are compared with the same
// expected reads.
struct BoardCase {
    const char* name;
    const char* stuckVariable; // ZORVA_SIM_STUCK, null: unset
    const char* shortVariable; // ZORVA_SIM_SHORT
    // The same faults for the control calls.
    std::vector<PinFault> stuck;
    std::vector<PinFault> shorts;
    // The pin reads (DCIL, PRST) in order: all pulled up, all pulled down, then D..T
    // each driven high alone over the pull-downs.
    Bytes expected;
};

void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << c.name;
}

// The pin reads (DCIL, PRST) of the self-test, board by board.
const Bytes kHealthyReads{0x0F, 0x0F, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00,
                          0x08, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08};
// D stuck low clears bit 0 of every first byte, and T stuck high sets bit 3 of every second byte,
// whatever is pulled or driven.
const Bytes kDLowTHighReads{0x0E, 0x0F, 0x00, 0x08, 0x00, 0x08, 0x02, 0x08, 0x04, 0x08,
                            0x08, 0x08, 0x00, 0x09, 0x00, 0x0A, 0x00, 0x0C, 0x00, 0x08};
// Driving D or C alone reads 0x03 where a healthy board gives 0x01 or 0x02; the other reads do not
// change.
const Bytes kDcShortReads{0x0F, 0x0F, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x04, 0x00,
                          0x08, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08};
// D-C and C-I make one net of three pins.
const Bytes kChainReads{0x0F, 0x0F, 0x00, 0x00, 0x07, 0x00, 0x07, 0x00, 0x07, 0x00,
                        0x08, 0x00, 0x00, 0x09, 0x00, 0x02, 0x00, 0x04, 0x00, 0x09};
// L's input reads 1 whatever happens, but L still drives P when it is driven.
const Bytes kStuckAndShortReads{0x0F, 0x0F, 0x08, 0x00, 0x09, 0x00, 0x0A, 0x00, 0x0C, 0x00,
                                0x08, 0x01, 0x08, 0x01, 0x08, 0x02, 0x08, 0x04, 0x08, 0x08};

// A stuck pin is written as its letter and level, a short as two letters with a hyphen, and commas
// separate entries. The c-i and l1 entries also require lower-case letters to work.
const BoardCase kBoards[] = {
    {"Healthy", "", "", {}, {}, kHealthyReads},
    {"DStuckLowTStuckHigh", "D0,T1", nullptr, {{D, 0}, {T, 1}}, {}, kDLowTHighReads},
    {"DShortedToC", nullptr, "D-C", {}, {{D, C}}, kDcShortReads},
    {"ShortChainAndAPair", nullptr, "D-C,c-i,P-T", {}, {{D, C}, {C, I}, {P, T}}, kChainReads},
    {"StuckPinShortedToAnother", "l1", "L-P", {{L, 1}}, {{L, P}}, kStuckAndShortReads},
};

class SimPinSelfTest : public SimTest,
                       public ::testing::WithParamInterface<std::tuple<BoardCase, Route>> {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        const BoardCase& board = std::get<0>(GetParam());
        // The variables take effect at a reset, and a reset closes the open device, so this route
        // resets before BringUp. The control calls act on the running simulator and need no reset.
        if (std::get<1>(GetParam()) == Route::Environment) {
            EXPECT_EQ(ResetWithEnvironment({{"ZORVA_SIM_STUCK", board.stuckVariable},
                                            {"ZORVA_SIM_SHORT", board.shortVariable}}),
                      "");
            BringUp();
            return;
        }
        BringUp();
        for (PinFault f : board.stuck)
            zsim_set_pin_stuck(f.pin, f.value);
        for (PinFault f : board.shorts)
            zsim_short_pins(f.pin, f.value);
    }
};

TEST_P(SimPinSelfTest, PinReadsShowTheFault) {
    // The whole self-test goes out in one write and gives ten reads of two bytes, the 20 bytes of
    // expected. The pull-downs are set last and stay on through the drive bursts, so a released
    // pin reads 0 unless a fault lifts it.
    Bytes selfTest = Join({DacSet(0, 2284), Word(0x94, 3), // VDD 3.3 V on
                           kPullAllUp, kReadPins, kPullAllDown, kReadPins});
    // Each burst also releases the pin driven by the burst before, so no release command is needed
    // in between.
    for (int pin = D; pin <= T; ++pin)
        selfTest = Join({selfTest, DriveAloneHigh(pin), kReadPins});
    EXPECT_EQ(Exchange(selfTest), std::get<0>(GetParam()).expected);
}

// Five boards by two routes make ten tests.
INSTANTIATE_TEST_SUITE_P(Boards, SimPinSelfTest,
                         ::testing::Combine(::testing::ValuesIn(kBoards),
                                            ::testing::Values(Route::ControlCalls,
                                                              Route::Environment)),
                         CaseAndRouteName());

class SimPinFaults : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
    }
    Bytes ReadPins() { return Exchange(kReadPins); }
};

TEST_F(SimPinFaults, WithoutFaultsAFloatingPinReadsZero) {
    zsim_set_pin_input(S, 1);
    EXPECT_EQ(Exchange(Join({kDriveAllHigh, kReadPins})), (Bytes{0x0F, 0x0F}));
    EXPECT_EQ(Exchange(Join({kDriveNone, kReadPins})), (Bytes{0x00, 0x04})) << "only S is held";
    EXPECT_EQ(Exchange(Join({kPullAllUp, kReadPins})), (Bytes{0x0F, 0x0F}));
    // The pull-ups must be taken off explicitly, as releasing the drivers does not touch them. S
    // then still reads 1 from its outside level.
    EXPECT_EQ(Exchange(Join({kPullNone, kReadPins})), (Bytes{0x00, 0x04}));
    zsim_set_pin_input(S, -1);
    EXPECT_EQ(ReadPins(), (Bytes{0x00, 0x00}));
}

struct ShortCase {
    const char* name;
    std::array<int, 2> inputs; // the outside levels on D and C; -1 floating
    Bytes commands;
    // Expected first byte of the pin read; the second must be 0x00 in each case.
    uint8_t dcil;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class SimShortedPair : public SimPinFaults, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(SimShortedPair, BothPinsReadTheNetLevel) {
    zsim_short_pins(D, C);
    zsim_set_pin_input(D, GetParam().inputs[0]);
    zsim_set_pin_input(C, GetParam().inputs[1]);
    Write(GetParam().commands);
    EXPECT_EQ(ReadPins(), (Bytes{GetParam().dcil, 0x00}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimShortedPair,
    ::testing::Values(
        ShortCase{"BothFloating", {-1, -1}, {}, 0x00},
        ShortCase{"DrivenHighOverFloating", {-1, -1}, {0x20, 0xC3}, 0x03},
        ShortCase{"DrivenHighOverPullDown", {-1, -1}, {0x15, 0x84, 0x20, 0xC3}, 0x03},
        ShortCase{"OtherSideDrivenHighOverPullDown", {-1, -1}, {0x15, 0x81, 0x20, 0xCC}, 0x03},
        ShortCase{"DrivenLowOverPullUp", {-1, -1}, {0x15, 0x88, 0x20, 0xC2}, 0x00},
        ShortCase{"DrivenHighOverOutsideLow", {-1, 0}, {0x20, 0xC3}, 0x03},
        ShortCase{"DrivenLowOverOutsideHigh", {-1, 1}, {0x20, 0xC2}, 0x00},
        ShortCase{"BothDrivenHigh", {-1, -1}, {0x20, 0xCF}, 0x03},
        ShortCase{"DrivenAgainstEachOther", {-1, -1}, {0x20, 0xCB}, 0x00},
        ShortCase{"OutsideHighOverPullDown", {1, -1}, {0x15, 0x84}, 0x03},
        ShortCase{"OutsideLevelsDisagree", {1, 0}, {}, 0x00},
        ShortCase{"OutsideHighOnBoth", {1, 1}, {}, 0x03},
        ShortCase{"PullUpOverFloating", {-1, -1}, {0x15, 0x82}, 0x03},
        ShortCase{"PullUpMeetsPullDown", {-1, -1}, {0x15, 0x86}, 0x00},
        ShortCase{"BothPulledUp", {-1, -1}, {0x15, 0x8A}, 0x03},
        ShortCase{"OtherPinsKeepTheirOwnLevels", {-1, -1}, {0x20, 0xC3, 0x15, 0x92}, 0x07}),
    CaseName());

struct StuckCase {
    const char* name;
    int pin;
    int level;
    int input; // the outside level on that pin; -1 floating
    Bytes commands;
    Bytes pins;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

class SimStuckPin : public SimPinFaults, public ::testing::WithParamInterface<StuckCase> {};

// A stuck level outranks drivers, outside levels and pulls alike. In HighDrivenLow, 0xCA drives
// both D and C low, yet C still reads 1 and the result is 0x02.
TEST_P(SimStuckPin, ReadsItsLevelWhateverIsOnIt) {
    zsim_set_pin_stuck(GetParam().pin, GetParam().level);
    zsim_set_pin_input(GetParam().pin, GetParam().input);
    Write(GetParam().commands);
    EXPECT_EQ(ReadPins(), GetParam().pins);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimStuckPin,
    ::testing::Values(StuckCase{"LowDrivenHigh", D, 0, -1, kDriveAllHigh, {0x0E, 0x0F}},
                      StuckCase{"HighDrivenLow", C, 1, -1, {0x20, 0xCA}, {0x02, 0x00}},
                      StuckCase{"HighFloating", I, 1, -1, {}, {0x04, 0x00}},
                      StuckCase{"LowOutsideHigh", L, 0, 1, {}, {0x00, 0x00}},
                      StuckCase{"LowPulledUp", P, 0, -1, kPullAllUp, {0x0F, 0x0E}},
                      StuckCase{"HighPulledDown", S, 1, -1, kPullAllDown, {0x00, 0x04}}),
    CaseName());

TEST_F(SimPinFaults, FreedPinsAndClearedShortsReadAsBefore) {
    zsim_set_pin_stuck(R, 1);
    zsim_short_pins(I, L);
    Write(Join({kPullAllDown, {0x20, 0x80, 0xD3}}));
    EXPECT_EQ(ReadPins(), (Bytes{0x0C, 0x02}));
    // Pulls and drive stay as written, so the later reads change only through the faults: R falls
    // back to its pull-down, then L does once the short is gone.
    zsim_set_pin_stuck(R, -1);
    EXPECT_EQ(ReadPins(), (Bytes{0x0C, 0x00}));
    zsim_clear_shorts();
    EXPECT_EQ(ReadPins(), (Bytes{0x04, 0x00}));
}

TEST_F(SimPinFaults, CallsWithPinsOutOfRangeDoNothing) {
    // 8 and -1 lie just outside the valid pins 0 to 7. The last call shorts a pin to itself, which
    // must be ignored too.
    zsim_set_pin_stuck(8, 1);
    zsim_set_pin_stuck(-1, 1);
    zsim_short_pins(D, 8);
    zsim_short_pins(-1, C);
    zsim_short_pins(D, D);
    EXPECT_EQ(Exchange(Join({kPullAllDown, DriveAloneHigh(D), kReadPins})), (Bytes{0x01, 0x00}));
}

TEST_F(SimPinFaults, LastThroughReconfigurationAndTheResetWordUntilReset) {
    zsim_set_pin_stuck(T, 1);
    zsim_short_pins(D, C);
    LoadImage(MakePlaceholder(kPlaceholderLength));
    SetMode(kModeFifo);
    Write(Word(0x90));
    // 0x03 shows the D-C short and 0x08 the stuck T, so neither the new image nor the reset word
    // removed them.
    EXPECT_EQ(Exchange(Join({DriveAloneHigh(D), kReadPins})), (Bytes{0x03, 0x08}));
    zsim_reset();
    // BringUp opens a device only when handle_ is null; with the old value kept it would go on
    // using a closed handle.
    handle_ = nullptr; // the reset closed it
    BringUp();
    EXPECT_EQ(Exchange(Join({DriveAloneHigh(D), kReadPins})), (Bytes{0x01, 0x00}));
}

} // namespace
