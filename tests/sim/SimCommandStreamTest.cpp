// The FPGA command stream: framing, pins, supplies, memory, faults, LED.
#include "SimFixture.h"

#include <array>

namespace {

// The five bytes of a word write, built here from the framing rules.
Bytes Word(uint8_t a, uint8_t b = 0, uint8_t c = 0) {
    // The first argument lands in the low byte. The 24 bits leave as groups of 3, 7, 7 and 7,
    // highest first, so bit 7 of that low byte travels in the fourth byte sent. Word(0x94, 3)
    // gives 0x000394 and goes out as 21 80 80 87 94.
    uint32_t w = a | b << 8 | c << 16;
    // Operands carry bit 7 and opcodes have it clear, which lets the decoder tell where a command
    // was cut short.
    return {0x21, uint8_t(0x80 | ((w >> 21) & 0x07)), uint8_t(0x80 | ((w >> 14) & 0x7F)),
            uint8_t(0x80 | ((w >> 7) & 0x7F)), uint8_t(0x80 | (w & 0x7F))};
}

// The first operand holds the channel in bit 5 and code bits 11 to 7 below it; the second holds
// the low seven bits. Channel 1 with code 1000 gives A7 (0x80 + 0x20 + 7) and E8 (0x80 + 104).
Bytes DacSet(int channel, int code) {
    return {0x13, uint8_t(0x80 + channel * 0x20 + ((code >> 7) & 0x1F)),
            uint8_t(0x80 + (code & 0x7F))};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Joins a 10-bit reading from its upper three bits and lower seven. The bytes 04 0A give 4 * 128 +
// 10 = 522.
int Reading(const Bytes& reply, size_t first) {
    return (reply[first] & 0x07) << 7 | (reply[first + 1] & 0x7F);
}

class SimCommandStream : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
    }
    // Bytes 0 and 1 hold the pin levels, byte 2 the button, and bytes 3-4, 5-6 and 7-8 the VDD,
    // VPP and CVPP readings.
    Bytes Status() {
        Bytes reply = Exchange(kStatusRequestBytes);
        EXPECT_EQ(reply.size(), 9u);
        // A wrong length fails the check above without stopping the test, so the padding with
        // zeros keeps indexes up to 8 valid for the callers.
        reply.resize(9);
        return reply;
    }
};

TEST_F(SimCommandStream, OwnWordEncoderMatchesKnownWireBytes) {
    // Most tests below build their commands with Word and DacSet, so both are pinned to literal
    // bytes first. The 0x91 word is the one here that fills the two upper groups.
    EXPECT_EQ(Word(0x93, 32), (Bytes{0x21, 0x80, 0x80, 0xC1, 0x93}));
    EXPECT_EQ(Word(0x93, 67), (Bytes{0x21, 0x80, 0x81, 0x87, 0x93}));
    EXPECT_EQ(Word(0x91, 0x81, 0x82), (Bytes{0x21, 0x84, 0x8A, 0x83, 0x91}));
    EXPECT_EQ(DacSet(0, 2400), (Bytes{0x13, 0x92, 0xE0}));
    EXPECT_EQ(DacSet(1, 1000), (Bytes{0x13, 0xA7, 0xE8}));
}

struct PinCase {
    const char* name;
    Bytes commands;
    std::array<int, 8> inputs; // D C I L P R S T; -1 floating
    uint8_t dcil;
    // Bit 0 is P, bit 1 R, bit 2 S and bit 3 T.
    uint8_t prst;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// place of a dump of the raw bytes.
void PrintTo(const PinCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::array<int, 8> kFloating{-1, -1, -1, -1, -1, -1, -1, -1};

class SimPinLevels : public SimCommandStream, public ::testing::WithParamInterface<PinCase> {};

TEST_P(SimPinLevels, StatusReplyShowsThem) {
    for (int pin = 0; pin < 8; ++pin)
        zsim_set_pin_input(pin, GetParam().inputs[pin]);
    Write(GetParam().commands);
    Bytes reply = Status();
    EXPECT_EQ(reply[0], GetParam().dcil);
    EXPECT_EQ(reply[1], GetParam().prst);
}

// Pull (0x15) and drive (0x20) operands share a layout: bits 5-4 pick the pin pair, bits 1-0 are
// the code of its first pin and bits 3-2 that of its second. Pull code 2 is up and 1 is down;
// drive code 3 is high, 2 is low, and 0 or 1 leaves the pin undriven. So 15 86 pulls D up and C
// down. Bit 6 of a drive operand applies the whole command, as in CB: D high, C low. A drive wins
// over an outside level, which wins over a pull.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimPinLevels,
    ::testing::Values(
        PinCase{"NothingSet", {}, kFloating, 0x00, 0x00},
        PinCase{
            "AllPulledUp", {0x15, 0x8A, 0x15, 0x9A, 0x15, 0xAA, 0x15, 0xBA}, kFloating, 0x0F, 0x0F},
        PinCase{"PullUpAndPullDown", {0x15, 0x86}, kFloating, 0x01, 0x00},
        PinCase{"DriveBeatsPull", {0x15, 0x88, 0x20, 0xCB}, kFloating, 0x01, 0x00},
        PinCase{"DriveCodeOneIsNotDriven", {0x20, 0xC7, 0x15, 0x84}, kFloating, 0x01, 0x00},
        PinCase{"OutsideLevelBeatsPull", {0x15, 0x96}, {-1, -1, 0, 1, -1, -1, -1, -1}, 0x08, 0x00},
        PinCase{"DriveBeatsOutsideLevel", {0x20, 0xE3}, {-1, -1, -1, -1, 0, 1, -1, -1}, 0x00, 0x03},
        PinCase{"PullsOfPairST", {0x15, 0xB6}, kFloating, 0x00, 0x04},
        PinCase{"AllHighBurst", {0x20, 0x8F, 0x9F, 0xAF, 0xFF}, kFloating, 0x0F, 0x0F},
        PinCase{"AllLowBurstOverPullUps",
                {0x15, 0x8A, 0x15, 0x9A, 0x15, 0xAA, 0x15, 0xBA, 0x20, 0x8A, 0x9A, 0xAA, 0xFA},
                {1, 1, 1, 1, 1, 1, 1, 1},
                0x00,
                0x00},
        PinCase{"AllZBurstReleasesDrivenPins",
                {0x20, 0x8F, 0x9F, 0xAF, 0xFF, 0x20, 0x80, 0x90, 0xA0, 0xF0},
                {1, 0, 1, 0, 1, 0, 1, 0},
                0x05,
                0x05}),
    CaseName());

TEST_F(SimCommandStream, DriveOperandsWaitForTheApplyBit) {
    // These operands have bit 6 clear, so their codes are held back. The closing FF has it set and
    // switches all four pairs together.
    Write({0x20, 0x8F, 0x9F});
    EXPECT_EQ(zsim_pin_drive(0), 0);
    EXPECT_EQ(zsim_pin_drive(2), 0);
    Write({0xAF});
    EXPECT_EQ(zsim_pin_drive(4), 0);
    Write({0xFF});
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), 3) << pin;
}

TEST_F(SimCommandStream, DriveCommandCutShortByAnOpcodeChangesNothing) {
    // The late apply operand belongs to the pin read, which takes none.
    EXPECT_EQ(Exchange({0x20, 0x8A, 0x9A, 0x24, 0xFA}), (Bytes{0x00}));
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
    // Nor do the dropped operands join the next drive command.
    Write({0x20, 0xFA});
    // FA carries code 2 for S and T alone. Had 8A and 9A survived the interruption, the first four
    // pins would show 2 as well.
    const int drives[8] = {0, 0, 0, 0, 0, 0, 2, 2};
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), drives[pin]) << pin;
}

TEST_F(SimCommandStream, EachPullOperandActsAtOnce) {
    // Neither operand has bit 6 set, yet both take effect, unlike drive operands. In 99 the low
    // code 1 goes to pin 2 and the high code 2 to pin 3.
    Write({0x15, 0x8A, 0x99});
    EXPECT_EQ(zsim_pin_pull(0), 2);
    EXPECT_EQ(zsim_pin_pull(1), 2);
    EXPECT_EQ(zsim_pin_pull(2), 1);
    EXPECT_EQ(zsim_pin_pull(3), 2);
}

TEST_F(SimCommandStream, WholeStatusReplyWithBothSuppliesOnAndButtonPressed) {
    zsim_press_button(1);
    // In a 0x94 word, bit 0 of the second byte selects VDD and bit 1 is its new state; bits 2 and
    // 3 do the same for VPP. Thus 3 switches VDD on and 12 switches VPP on.
    Write(Join({DacSet(0, 2080), Word(0x94, 3), DacSet(1, 2281), Word(0x94, 12)}));
    // VDD 3.0 V reads 522, VPP 12.0 V reads 584, CVPP 2 mA reads 34.
    EXPECT_EQ(Status(), (Bytes{0x00, 0x00, 0x10, 0x04, 0x0A, 0x04, 0x48, 0x00, 0x22}));
}

struct SupplyCase {
    const char* name;
    Bytes commands;
    // Expected raw 10-bit readings, not volts or milliamps.
    int vdd, vpp, cvpp;
};

void PrintTo(const SupplyCase& c, std::ostream* os) {
    *os << c.name;
}

class SimSupplies : public SimCommandStream, public ::testing::WithParamInterface<SupplyCase> {};

TEST_P(SimSupplies, ReadingsFollowDacCodesAndPower) {
    Write(GetParam().commands);
    Bytes reply = Status();
    EXPECT_EQ(Reading(reply, 3), GetParam().vdd);
    EXPECT_EQ(Reading(reply, 5), GetParam().vpp);
    EXPECT_EQ(Reading(reply, 7), GetParam().cvpp);
}

// A supply that is off still reads a small offset: 12, 8 and 20. With VDD on, the three higher
// codes expect code / 4 + 2, so 2080 gives 522 and 3440 gives 862, while code 0 expects the same
// 12 as when off. CVPP expects 34 in the cases that leave VPP on and 20 in the others. A new code
// takes effect on a running supply without another power word.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimSupplies,
    ::testing::Values(
        SupplyCase{"BothOff", {}, 12, 8, 20},
        SupplyCase{"Vdd3V", Join({DacSet(0, 2080), Word(0x94, 3)}), 522, 8, 20},
        SupplyCase{"Vdd5V5", Join({DacSet(0, 3780), Word(0x94, 3)}), 947, 8, 20},
        SupplyCase{"VddCodeSetButOff", DacSet(0, 2080), 12, 8, 20},
        SupplyCase{"VddCodeBelowZeroVolts", Join({DacSet(0, 0), Word(0x94, 3)}), 12, 8, 20},
        SupplyCase{"VddCodeChangedWhileOn", Join({DacSet(0, 2080), Word(0x94, 3), DacSet(0, 3440)}),
                   862, 8, 20},
        SupplyCase{"Vpp12V", Join({DacSet(1, 2281), Word(0x94, 12)}), 12, 584, 34},
        SupplyCase{"Vpp20V", Join({DacSet(1, 3785), Word(0x94, 12)}), 12, 968, 34},
        SupplyCase{
            "VddOffKeepsVpp",
            Join({DacSet(0, 2080), DacSet(1, 2281), Word(0x94, 3), Word(0x94, 12), Word(0x94, 1)}),
            12, 584, 34},
        SupplyCase{
            "BothOffTogether",
            Join({DacSet(0, 2080), DacSet(1, 2281), Word(0x94, 3), Word(0x94, 12), Word(0x94, 5)}),
            12, 8, 20}),
    CaseName());

TEST_F(SimCommandStream, DacCodesCarryChannelAndTwelveBits) {
    // Code bit 11 sits right beside the channel bit, so 0x801 on channel 1 (B0 81) would expose
    // either one spilling into the other.
    Write(Join({DacSet(0, 0xFFF), DacSet(1, 0x801)}));
    EXPECT_EQ(zsim_dac_code(0), 0xFFF);
    EXPECT_EQ(zsim_dac_code(1), 0x801);
}

TEST_F(SimCommandStream, UnusedAdcChannelReadsZero) {
    // The channel still answers with a full two-byte reading, so replies stay in step with
    // requests.
    EXPECT_EQ(Exchange({0x29, 0x82}), (Bytes{0x00, 0x00}));
}

TEST_F(SimCommandStream, PowerWordChangesOnlySelectedSupplies) {
    struct Case {
        uint8_t b;
        bool vddBefore, vppBefore, vddAfter, vppAfter;
    };
    const Case cases[] = {
        {1, true, true, false, true},     {3, false, true, true, true},
        {4, true, true, true, false},     {12, true, false, true, true},
        {5, true, true, false, false},    {15, false, false, true, true},
        {0x0A, true, false, true, false}, // state bits without select bits
        {0x0A, false, true, false, true},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.b));
        // Supply state carries over from one case to the next, so both supplies are first set
        // explicitly, with 3 or 1 for VDD and 12 or 4 for VPP.
        Write(Join({Word(0x94, c.vddBefore ? 3 : 1), Word(0x94, c.vppBefore ? 12 : 4)}));
        Write(Word(0x94, c.b));
        EXPECT_EQ(zsim_vdd_on(), c.vddAfter);
        EXPECT_EQ(zsim_vpp_on(), c.vppAfter);
    }
}

TEST_F(SimCommandStream, CalibrationBlockReadsBackByteForByte) {
    // Ten signed 16-bit points; every other byte of 32..67 is erased (0xFF).
    const std::pair<int, int> points[] = {{40, 20},  {42, 720}, {48, 12},   {50, 862}, {52, 8},
                                          {54, 968}, {56, 40},  {58, 3440}, {60, 25},  {62, 3785}};
    // This is the expected image, kept apart from the simulator's own memory, which the test
    // leaves as the fixture set it up.
    uint8_t memory[256];
    std::fill(std::begin(memory), std::end(memory), 0xFF);
    for (auto [address, value] : points) {
        // Low byte first: 3440 is 0x0D70, so address 58 holds 70 and address 59 holds 0D.
        memory[address] = uint8_t(value & 0xFF);
        memory[address + 1] = uint8_t(value >> 8);
    }
    Bytes request, expected;
    for (int address = 32; address <= 67; ++address) {
        // The word selects an address and 0x25 reads it. That is 6 bytes for each of 36 addresses,
        // hence the 216 checked below.
        request = Join({request, Word(0x93, uint8_t(address)), Bytes{0x25}});
        // A memory byte comes back as its low seven bits and then bit 7 on its own, so an erased
        // FF is expected as 7F 01.
        expected.push_back(memory[address] & 0x7F);
        expected.push_back(memory[address] >> 7);
    }
    ASSERT_EQ(request.size(), 216u);
    EXPECT_EQ(Exchange(request), expected);
}

TEST_F(SimCommandStream, MemoryReadRepeatsTheSelectedAddress) {
    // 720 = 0x02D0: the low byte has bit 7 set, carried in the second reply byte.
    EXPECT_EQ(Exchange(Join({Word(0x93, 42), Bytes{0x25, 0x25}})), (Bytes{0x50, 0x01, 0x50, 0x01}));
    // 5A has bit 7 clear, so its second reply byte is 0.
    zsim_set_memory(200, 0x5A);
    EXPECT_EQ(Exchange(Join({Word(0x93, 200), Bytes{0x25}})), (Bytes{0x5A, 0x00}));
}

TEST_F(SimCommandStream, FaultReportLastsUntilErrorClear) {
    zsim_raise_fault(0x84);
    // Polling twice shows that reading the status does not clear the fault. The report takes the
    // place of the CVPP reading in bytes 7 and 8.
    for (int poll = 0; poll < 2; ++poll) {
        Bytes reply = Status();
        EXPECT_EQ(reply[8], 0x84);
        EXPECT_EQ(reply[7], 0x00);
        EXPECT_EQ(Reading(reply, 3), 12) << "other readings stay";
    }
    Write(Word(0x92));
    EXPECT_EQ(Status()[8], 20);
}

TEST_F(SimCommandStream, FaultReportAlwaysHasBitSeven) {
    // The low byte of a CVPP reading has seven bits, so bit 7 is what marks a fault. A code raised
    // without it, such as 0x20, is reported as A0.
    zsim_raise_fault(0x20);
    EXPECT_EQ(Status()[8], 0xA0);
}

TEST_F(SimCommandStream, LedWord) {
    struct Case {
        Bytes word;
        int led;
    };
    // The colour is in the low two bits of the word's third byte: 84 86 83 91 decodes to 0x818191,
    // so colour 1. The order matters, since the colour 3 case expects the 2 left by the case
    // before it.
    const Case cases[] = {
        {{0x21, 0x84, 0x86, 0x83, 0x91}, 1},
        {{0x21, 0x84, 0x8A, 0x83, 0x91}, 2},
        {{0x21, 0x84, 0x8E, 0x83, 0x91}, 2}, // colour 3 does not exist: unchanged
        {{0x21, 0x84, 0x82, 0x83, 0x91}, 0},
    };
    for (const Case& c : cases) {
        Write(c.word);
        EXPECT_EQ(zsim_led(), c.led);
    }
}

TEST_F(SimCommandStream, ResetWordReleasesPinsSwitchesSuppliesAndLedOff) {
    // Everything the reset has to undo is switched on first; otherwise the zeros checked below
    // could be mere starting values.
    Write(Join({Bytes{0x20, 0x8F, 0x9F, 0xAF, 0xFF, 0x15, 0x8A}, DacSet(0, 2080), Word(0x94, 3),
                Word(0x94, 12), Word(0x91, 0x81, 0x82)}));
    // The same bytes as Word(0x90): bit 7 of 0x90 makes the fourth byte 81.
    Write({0x21, 0x80, 0x80, 0x81, 0x90});
    for (int pin = 0; pin < 8; ++pin) {
        EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
        EXPECT_EQ(zsim_pin_pull(pin), 0) << pin;
    }
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_vpp_on(), 0);
    EXPECT_EQ(zsim_led(), 0);
}

TEST_F(SimCommandStream, StatusRequestSplitByteByByteGivesTheSameReply) {
    zsim_set_pin_input(0, 1);
    // Taken first as the reference. D is held high so that the reply is not the same as one with
    // all pins low.
    Bytes whole = Status();
    // Each byte travels in its own write, so the decoder has to keep its place in a command
    // between writes.
    for (uint8_t byte : kStatusRequestBytes)
        Write({byte});
    EXPECT_EQ(ReadQueued(), whole);
}

TEST_F(SimCommandStream, RepliesComeInRequestOrder) {
    zsim_press_button(1);
    zsim_set_pin_input(4, 1);
    // The word answers nothing. 2C then gives the P R S T levels (01, P high), 25 the low byte of
    // 862 as 5E 00, 16 the button as 10, and 24 the D C I L levels as 00.
    EXPECT_EQ(Exchange(Join({Word(0x93, 50), Bytes{0x2C, 0x25, 0x16, 0x24}})),
              (Bytes{0x01, 0x5E, 0x00, 0x10, 0x00}));
}

TEST_F(SimCommandStream, UnknownOpcodesAndStrayOperandsAreIgnored) {
    // The unknown 0x01 and 0x7F end the drive and word commands before them, so
    // the operands that follow must not complete those.
    EXPECT_EQ(Exchange({0xCF, 0x20, 0x01, 0xCF, 0x21, 0x7F, 0x80, 0x80, 0x87, 0x94, 0x16}),
              (Bytes{0x00}));
    // CF would have driven D and C high, and 80 80 87 94 would have switched VDD on. The single
    // reply, to the final 16, shows that the decoder recovered.
    EXPECT_EQ(zsim_pin_drive(0), 0);
    EXPECT_EQ(zsim_vdd_on(), 0);
}

TEST_F(SimCommandStream, IncompleteWordIsDroppedByTheNextOpcode) {
    // The 16 arrives where the last operand was due. It is answered as a command, and the 94 after
    // it no longer completes the power word.
    Write({0x21, 0x80, 0x80, 0x87, 0x16, 0x94});
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(ReadQueued(), (Bytes{0x00}));
}

TEST_F(SimCommandStream, PausesTakeTheirOperandsAndAnswerNothing) {
    // Surplus operands after a complete long pause are dropped, not taken as a command.
    EXPECT_EQ(Exchange(Join(
                  {Bytes{0x12, 0x8F, 0xF2, 0x87, 0x94, 0x50, 0x5F}, Word(0x94, 3), Bytes{0x16}})),
              (Bytes{0x00}));
    // VDD being on shows that the word after the pauses was decoded whole; the one reply byte
    // belongs to the final 16.
    EXPECT_EQ(zsim_vdd_on(), 1);
}

} // namespace
