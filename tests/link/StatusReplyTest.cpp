/*
 * Feeds hand-built nine-byte replies to DecodeStatusReply and checks the fields that come out,
 * then gives single fault codes to ClassifyFault and FaultNames. A reply is either readings or a
 * fault report: when the last byte is 0x84, the pins, button and voltages before it are left at
 * zero, whatever their bytes hold. ClassifyFault settles on one fault by precedence while
 * FaultNames lists them together, so 0x86 is one fault to the first and two to the second.
 */
#include "link/StatusReply.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using TReply = std::array<uint8_t, 9>;

struct TDecodeCase {
    const char* what;
    TReply reply;
    uint8_t pinLevels;
    bool buttonPressed;
    int32_t vddRaw, vppRaw, cvppRaw;
};

TEST(LinkStatusReply, DecodesReadings) {
    // The low nibble of byte 0 gives pin bits 0 to 3 and that of byte 1 gives bits 4 to 7, so
    // 0xF5, 0xFA becomes 0xA5. A raw value is a byte pair, the first one's three low bits times
    // 128 plus the second: 0xFD, 0x7F is 5 * 128 + 127 = 767.
    const TDecodeCase cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x00, false, 0, 0, 0},
        {"pins, unused bits set", {0xF5, 0xFA, 0, 0, 0, 0, 0, 0, 0}, 0xA5, false, 0, 0, 0},
        {"pins D and T", {0x01, 0x08, 0, 0, 0, 0, 0, 0, 0}, 0x81, false, 0, 0, 0},
        {"button", {0, 0, 0x10, 0, 0, 0, 0, 0, 0}, 0x00, true, 0, 0, 0},
        {"not the button", {0, 0, 0xEF, 0, 0, 0, 0, 0, 0}, 0x00, false, 0, 0, 0},
        {"full scale", {0, 0, 0, 0x07, 0x7F, 0x07, 0x7F, 0x07, 0x7F}, 0, false, 1023, 1023, 1023},
        {"masked high bits", {0, 0, 0, 0xFD, 0x7F, 0xF8, 0x01, 0x7A, 0x00}, 0, false, 767, 1, 256},
        {"one each", {0, 0, 0, 0x01, 0x00, 0x00, 0x40, 0x02, 0x05}, 0, false, 128, 64, 261},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TStatusReply status = DecodeStatusReply(c.reply.data());
        EXPECT_FALSE(status.isFaultReport);
        EXPECT_EQ(status.pinLevels, c.pinLevels);
        EXPECT_EQ(status.buttonPressed, c.buttonPressed);
        EXPECT_EQ(status.vddRaw, c.vddRaw);
        EXPECT_EQ(status.vppRaw, c.vppRaw);
        EXPECT_EQ(status.cvppRaw, c.cvppRaw);
    }
}

TEST(LinkStatusReply, PinOrderIsDCILPRST) {
    // The two nibbles join to 0x42, bits 1 and 6, so PinHigh counts its pins from the lowest bit.
    const TReply reply{0x02, 0x04, 0, 0, 0, 0, 0, 0, 0}; // C and S high
    const TStatusReply status = DecodeStatusReply(reply.data());
    const bool expected[8] = {false, true, false, false, false, false, true, false};
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(status.PinHigh(pin), expected[pin]) << "pin " << pin;
}

TEST(LinkStatusReply, FaultReportCarriesNothingElse) {
    const TReply reply{0x0F, 0x0F, 0x10, 0x07, 0x7F, 0x07, 0x7F, 0x07, 0x84};
    const TStatusReply status = DecodeStatusReply(reply.data());
    EXPECT_TRUE(status.isFaultReport);
    EXPECT_EQ(status.faultCode, 0x84);
    EXPECT_EQ(status.pinLevels, 0);
    EXPECT_FALSE(status.buttonPressed);
    EXPECT_EQ(status.vddRaw, 0);
    EXPECT_EQ(status.vppRaw, 0);
    EXPECT_EQ(status.cvppRaw, 0);
}

TEST(LinkStatusReply, FaultPrecedence) {
    // Bit 0x20 wins over 0x02, and 0x02 over 0x04: 0x86 has the last two set and counts as VDD
    // overcurrent.
    const std::pair<uint8_t, TFault> cases[] = {
        {0xE6, TFault::VddOvervoltage}, {0xA0, TFault::VddOvervoltage},
        {0x86, TFault::VddOvercurrent}, {0x82, TFault::VddOvercurrent},
        {0x84, TFault::VppOvercurrent}, {0xC4, TFault::VppOvercurrent},
        {0x80, TFault::Other},          {0x81, TFault::Other},
        {0xC9, TFault::Other},          {0xD9, TFault::Other},
    };
    for (const auto& [code, fault] : cases)
        EXPECT_EQ(ClassifyFault(code), fault) << "code 0x" << std::hex << int{code};
}

TEST(LinkStatusReply, FaultNamesEveryFaultReported) {
    // Bits left over once 0x80 and the named ones are taken out are printed in hex: 0xFF less 0xA6
    // leaves 59. With no bit left and none named, 0x80 still gets a text.
    const std::pair<uint8_t, const char*> cases[] = {
        {0xA0, "VDD overvoltage"},
        {0x82, "VDD overcurrent"},
        {0x84, "VPP overcurrent"},
        {0x86, "VDD overcurrent, VPP overcurrent"},
        {0xA6, "VDD overvoltage, VDD overcurrent, VPP overcurrent"},
        {0xA4, "VDD overvoltage, VPP overcurrent"},
        {0x80, "fault 00"},
        {0x81, "fault 01"},
        {0xC9, "fault 49"},
        {0x8A, "VDD overcurrent, fault 08"},
        {0xFF, "VDD overvoltage, VDD overcurrent, VPP overcurrent, fault 59"},
    };
    for (const auto& [code, names] : cases)
        EXPECT_EQ(FaultNames(code), names) << "code 0x" << std::hex << int{code};
}

} // namespace
