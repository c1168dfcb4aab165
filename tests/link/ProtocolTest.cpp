/*
 * Checks the byte sequences that the encoders make, with no device and no simulator. Fixed words
 * with known bytes come first, then a sweep over all 24-bit values that decodes each result again,
 * then the helpers that build power, LED, DAC, level and pull operands. The fixed cases pin the
 * exact wire bytes, while the sweep proves that no value is lost or left without its marker bits.
 */
#include "link/Protocol.h"

#include <gtest/gtest.h>

namespace {

struct TWordCase {
    // The bytes of a 24-bit value, a lowest and c highest. They don't map one to one to wire
    // bytes, because the wire carries groups of seven bits.
    uint8_t a, b, c;
    TBytes5 wire;
};

TEST(LinkEncodeWord, WordRegistersOnTheWire) {
    // The last two rows show the regrouping. b = 0x40 is 0x4000, bit 14, the lowest bit of the
    // second operand, which becomes 0x81; c = 0x20 is bit 21 and lands in the first operand.
    const TWordCase cases[] = {
        {rwReset, 0, 0, {0x21, 0x80, 0x80, 0x81, 0x90}},
        {rwLed, 0x81, 0x80, {0x21, 0x84, 0x82, 0x83, 0x91}},
        {rwLed, 0x81, 0x81, {0x21, 0x84, 0x86, 0x83, 0x91}},
        {rwLed, 0x81, 0x82, {0x21, 0x84, 0x8A, 0x83, 0x91}},
        {rwErrorClear, 0, 0, {0x21, 0x80, 0x80, 0x81, 0x92}},
        {rwMemAddress, 32, 0, {0x21, 0x80, 0x80, 0xC1, 0x93}},
        {rwMemAddress, 67, 0, {0x21, 0x80, 0x81, 0x87, 0x93}},
        {rwPower, 3, 0, {0x21, 0x80, 0x80, 0x87, 0x94}},
        {0x00, 0x00, 0x00, {0x21, 0x80, 0x80, 0x80, 0x80}},
        {0xFF, 0xFF, 0xFF, {0x21, 0x87, 0xFF, 0xFF, 0xFF}},
        {0x00, 0x00, 0x20, {0x21, 0x81, 0x80, 0x80, 0x80}},
        {0x00, 0x40, 0x00, {0x21, 0x80, 0x81, 0x80, 0x80}},
    };
    for (const TWordCase& c : cases) {
        TBytes5 out{};
        EncodeWord(c.a, c.b, c.c, out.data());
        EXPECT_EQ(out, c.wire) << "a=" << int{c.a} << " b=" << int{c.b} << " c=" << int{c.c};
        EXPECT_EQ(Word(c.a, c.b, c.c), c.wire);
    }
}

// Every input: opcode first, four operands with bit 7 set, and the 7-bit groups
// carry exactly a + b * 256 + c * 65536, most significant first.
TEST(LinkEncodeWord, EveryWordIsFramedAndCarriesItsValue) {
    uint32_t mismatches = 0;
    uint32_t firstBad = 0;
    for (uint32_t word = 0; word < (1u << 24); ++word) {
        uint8_t out[5];
        EncodeWord(static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                   static_cast<uint8_t>(word >> 16), out);
        const uint32_t carried = (out[1] & 0x7Fu) << 21 | (out[2] & 0x7Fu) << 14 |
                                 (out[3] & 0x7Fu) << 7 | (out[4] & 0x7Fu);
        // Of 24 bits, 21 fill the last three operands and three are left for the first. Its upper
        // five bits must therefore be exactly 10000, which the 0xF8 mask checks.
        const bool framed = out[0] == opWordWrite && (out[1] & 0xF8) == 0x80 &&
                            (out[2] & out[3] & out[4] & 0x80) == 0x80;
        if (!framed || carried != word) {
            // Bad words are counted and checked once after the loop; a check per word could print
            // millions of failures.
            if (mismatches++ == 0)
                firstBad = word;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first bad word 0x" << std::hex << firstBad;
}

TEST(LinkEncodeWord, PowerAndLedWords) {
    const std::pair<uint8_t, TBytes5> power[] = {
        {kPowerVddOff, {0x21, 0x80, 0x80, 0x83, 0x94}},
        {kPowerVddOn, {0x21, 0x80, 0x80, 0x87, 0x94}},
        {kPowerVppOff, {0x21, 0x80, 0x80, 0x89, 0x94}},
        {kPowerVppOn, {0x21, 0x80, 0x80, 0x99, 0x94}},
        {kPowerAllOff, {0x21, 0x80, 0x80, 0x8B, 0x94}},
    };
    for (const auto& [payload, wire] : power)
        EXPECT_EQ(PowerWord(payload), wire) << "payload " << int{payload};

    const TBytes5 led[] = {
        {0x21, 0x84, 0x82, 0x83, 0x91}, // none
        {0x21, 0x84, 0x86, 0x83, 0x91}, // yellow
        {0x21, 0x84, 0x8A, 0x83, 0x91}, // red
    };
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(LedWord(item), led[item]) << "LED item " << item;
}

TEST(LinkEncodeWord, OperandBuilders) {
    // The value is split at bit 7: 2400 = 18 * 128 + 96 gives 0x92 and 0xE0. VPP differs from VDD
    // by 0x20 in the first operand: 1000 = 7 * 128 + 104 gives 0xA7 and 0xE8. The largest value,
    // 4095, still leaves that bit free.
    EXPECT_EQ(DacSetBytes(kDacVdd, 2400), (TBytes3{0x13, 0x92, 0xE0}));
    EXPECT_EQ(DacSetBytes(kDacVpp, 1000), (TBytes3{0x13, 0xA7, 0xE8}));
    EXPECT_EQ(DacSetBytes(kDacVpp, 4095), (TBytes3{0x13, 0xBF, 0xFF}));
    EXPECT_EQ(DacSetBytes(kDacVdd, 0), (TBytes3{0x13, 0x80, 0x80}));

    // The first pin of the pair sits in bits 0 and 1, the second in bits 2 and 3. In 0xFE the low
    // four bits are 1110: 2 drives the first pin low, 3 drives the second high.
    EXPECT_EQ(LevelOperand(kPairDC, kDriveHigh, kDriveZ), 0xC3);
    EXPECT_EQ(LevelOperand(kPairPR, kDriveZ, kDriveZ), 0xE0);
    EXPECT_EQ(LevelOperand(kPairST, kDriveLow, kDriveHigh), 0xFE);
    EXPECT_EQ(PullOperand(kPairPR, kPullUp, kPullNone), 0xA2);
    EXPECT_EQ(PullOperand(kPairDC, kPullNone, kPullUp), 0x88);
    EXPECT_EQ(PullOperand(kPairST, kPullDown, kPullUp), 0xB9);

    EXPECT_EQ(DriveCodeForItem(0), kDriveZ);
    EXPECT_EQ(DriveCodeForItem(1), kDriveLow);
    EXPECT_EQ(DriveCodeForItem(2), kDriveHigh);
}

} // namespace
