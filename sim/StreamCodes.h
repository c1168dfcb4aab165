#pragma once
// The FPGA command stream as the programmer decodes it: opcodes, word registers
// and the layout of their operands.
#include <cstdint>

namespace zsim {

// Bit 7 clear starts a command; bit 7 set is an operand of the current one.
inline constexpr uint8_t kOperandFlag = 0x80;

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
// 0x50..0x5F are short pauses: they only take time.

// opDriveSet: the operand that makes every setting staged in its command take effect.
inline constexpr uint8_t kApplyBit = 0x40;

// Word registers: the low byte a of a 24-bit word, payload b and c above it.
inline constexpr uint8_t rwReset = 0x90;
inline constexpr uint8_t rwLed = 0x91;
inline constexpr uint8_t rwErrorClear = 0x92;
inline constexpr uint8_t rwMemAddress = 0x93;
inline constexpr uint8_t rwPower = 0x94;

// rwLed payload c is this plus the LED colour.
inline constexpr uint8_t kLedBase = 0x80;
// rwPower payload b: a select bit and a state bit per supply.
inline constexpr uint8_t kPowerVddSelect = 0x01;
inline constexpr uint8_t kPowerVddState = 0x02;
inline constexpr uint8_t kPowerVppSelect = 0x04;
inline constexpr uint8_t kPowerVppState = 0x08;

// Status byte: the button.
inline constexpr uint8_t kStatusButton = 0x10;

// ADC channels.
inline constexpr int kAdcVdd = 0;
inline constexpr int kAdcVpp = 1;
inline constexpr int kAdcCvpp = 3;

} // namespace zsim
