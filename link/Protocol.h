#pragma once
// The command stream to the programmer's FPGA: every opcode, word register, pin
// pair operand, burst and request the tester sends. No other file spells these bytes.
//
// Framing: a byte with bit 7 clear is an opcode, a byte with bit 7 set an operand of
// the current command; values travel in 7-bit groups, most significant first.
#include <array>
#include <cstdint>

using TBytes5 = std::array<uint8_t, 5>;
using TBytes3 = std::array<uint8_t, 3>;

// Opcodes.
inline constexpr uint8_t opLongPause = 0x12;
inline constexpr uint8_t opDacSet = 0x13;
inline constexpr uint8_t opPullSet = 0x15;
inline constexpr uint8_t opReadStatus = 0x16;
inline constexpr uint8_t opDriveSet = 0x20;
inline constexpr uint8_t opWordWrite = 0x21;
inline constexpr uint8_t opReadPinsDCIL = 0x24;
inline constexpr uint8_t opMemRead = 0x25;
inline constexpr uint8_t opAdcRead = 0x29;
inline constexpr uint8_t opReadPinsPRST = 0x2C;
inline constexpr uint8_t opShortPause = 0x50; // 0x50..0x5F

// Word registers (the low byte of an opWordWrite word).
inline constexpr uint8_t rwReset = 0x90;
inline constexpr uint8_t rwLed = 0x91;
inline constexpr uint8_t rwErrorClear = 0x92;
inline constexpr uint8_t rwMemAddress = 0x93;
inline constexpr uint8_t rwPower = 0x94;

// rwPower payloads: bit 0 selects VDD, bit 1 its state; bit 2 selects VPP, bit 3 its state.
inline constexpr uint8_t kPowerVddOff = 1;
inline constexpr uint8_t kPowerVddOn = 3;
inline constexpr uint8_t kPowerVppOff = 4;
inline constexpr uint8_t kPowerVppOn = 12;
inline constexpr uint8_t kPowerAllOff = 5;

// rwLed payload b; payload c is 0x80 + the LED choice (0 none, 1 yellow, 2 red).
inline constexpr uint8_t kLedSelect = 0x81;

// opLongPause's fixed first operand.
inline constexpr uint8_t kLongPauseOperand = 0x8F;
// opLongPause's pause code: 0x80 + exponent * 8 + mantissa, worth
// (8 + mantissa) * 2^(exponent + 2) device ticks of 1/60 us.
inline constexpr uint8_t kPauseCodeShortest = 0x80;
inline constexpr uint8_t kPauseCodeLongest = 0xFF;
// opShortPause + k for k 0..15.
inline constexpr uint8_t kShortPauseLongest = 0x5F;

// opDacSet channels and opAdcRead channels.
inline constexpr int kDacVdd = 0;
inline constexpr int kDacVpp = 1;
inline constexpr int kAdcVdd = 0;
inline constexpr int kAdcVpp = 1;
inline constexpr int kAdcCvpp = 3;

// Pin pairs: the first pin's field is bits 1..0, the second pin's bits 3..2.
enum TPinPair { kPairDC = 0, kPairIL = 1, kPairPR = 2, kPairST = 3 };

// Drive codes: 0 not driven ("Z"), 2 driven to 0, 3 driven to 1.
inline constexpr uint8_t kDriveZ = 0;
inline constexpr uint8_t kDriveLow = 2;
inline constexpr uint8_t kDriveHigh = 3;
// A level combo's ItemIndex ("Z", "0", "1") as a drive code.
constexpr uint8_t DriveCodeForItem(int itemIndex) {
    return itemIndex == 1 ? kDriveLow : itemIndex == 2 ? kDriveHigh : kDriveZ;
}

// Pull codes: 0 none, 1 pull-down, 2 pull-up.
inline constexpr uint8_t kPullNone = 0;
inline constexpr uint8_t kPullDown = 1;
inline constexpr uint8_t kPullUp = 2;

// opDriveSet operand for one pair. A command's pairs take effect together when its
// last operand, the one with the apply bit, arrives.
inline constexpr uint8_t kApplyBit = 0x40;
constexpr uint8_t DriveOperand(int pair, uint8_t firstDrive, uint8_t secondDrive, bool apply) {
    return static_cast<uint8_t>(0x80 + (apply ? kApplyBit : 0) + 16 * pair + 4 * secondDrive +
                                firstDrive);
}

// Single-pair opDriveSet operand, apply bit set.
constexpr uint8_t LevelOperand(int pair, uint8_t firstDrive, uint8_t secondDrive) {
    return DriveOperand(pair, firstDrive, secondDrive, true);
}

constexpr uint8_t PullOperand(int pair, uint8_t firstPull, uint8_t secondPull) {
    return static_cast<uint8_t>(0x80 + 16 * pair + 4 * secondPull + firstPull);
}

// Four-pair opDriveSet bursts: every pin to one drive code in a single write.
constexpr TBytes5 AllPinsBurst(uint8_t drive) {
    return {opDriveSet, DriveOperand(kPairDC, drive, drive, false),
            DriveOperand(kPairIL, drive, drive, false), DriveOperand(kPairPR, drive, drive, false),
            DriveOperand(kPairST, drive, drive, true)};
}
inline constexpr TBytes5 kAllLowBurst = AllPinsBurst(kDriveLow);
inline constexpr TBytes5 kAllHighBurst = AllPinsBurst(kDriveHigh);
inline constexpr TBytes5 kAllZBurst = AllPinsBurst(kDriveZ);

// opAdcRead's operand.
constexpr uint8_t AdcOperand(int channel) {
    return static_cast<uint8_t>(0x80 + channel);
}

// The status request: pins D/C/I/L, pins P/R/S/T, status, ADC VDD, VPP, CVPP.
inline constexpr std::array<uint8_t, 9> kStatusRequest{
    opReadPinsDCIL, opReadPinsPRST,       opReadStatus, opAdcRead,           AdcOperand(kAdcVdd),
    opAdcRead,      AdcOperand(kAdcVpp), opAdcRead,    AdcOperand(kAdcCvpp)};
inline constexpr int kStatusReplyLength = 9;

// Status reply bits: r0/r1 carry four pin levels each in bits 0..3; r2's button bit;
// r8 with the fault bit set is a fault report naming the faults below.
inline constexpr uint8_t kPinLevelsMask = 0x0F;
inline constexpr uint8_t kButtonPressedBit = 0x10;
inline constexpr uint8_t kFaultReportBit = 0x80;
inline constexpr uint8_t kFaultVddOvervoltage = 0x20;
inline constexpr uint8_t kFaultVddOvercurrent = 0x02;
inline constexpr uint8_t kFaultVppOvercurrent = 0x04;

// opAdcRead's two reply bytes as the 10-bit reading.
constexpr int32_t AdcReading(uint8_t first, uint8_t second) {
    return (first & 0x07) * 128 + (second & 0x7F);
}

// opMemRead's two reply bytes: valid only with bit 7 clear in both; the second
// byte's bit 0 is the memory byte's bit 7.
constexpr bool MemReplyValid(uint8_t first, uint8_t second) {
    return (first & 0x80) == 0 && (second & 0x80) == 0;
}
constexpr uint8_t MemReplyByte(uint8_t first, uint8_t second) {
    return static_cast<uint8_t>((first & 0x7F) | ((second & 0x01) << 7));
}

// opDacSet for a channel and a 12-bit code.
constexpr TBytes3 DacSetBytes(int channel, int code) {
    return {opDacSet, static_cast<uint8_t>(0x80 + channel * 0x20 + ((code >> 7) & 0x1F)),
            static_cast<uint8_t>(0x80 + (code & 0x7F))};
}

// The five bytes of opWordWrite for W = a + b * 256 + c * 65536.
void EncodeWord(uint8_t a, uint8_t b, uint8_t c, uint8_t out[5]);
TBytes5 Word(uint8_t a, uint8_t b = 0, uint8_t c = 0);
TBytes5 PowerWord(uint8_t payload);
TBytes5 LedWord(int itemIndex);
