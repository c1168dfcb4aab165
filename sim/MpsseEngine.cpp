/*
 * Parses a command stream byte by byte, keeping its position in members so that a command may be
 * split between calls at any point. A byte is clocked data while dataLeft_ is nonzero, else an
 * operand while operandsNeeded_ is nonzero, else a new command. Start answers reads at once or
 * waits for operands, which Finish then applies. Clocked bits are counted and turned into time at
 * the clock they ran at.
 */
#include "MpsseEngine.h"

#include <algorithm>

namespace zsim {
namespace {
constexpr uint8_t kClockBytesOut = 0x10;
constexpr uint8_t kSetLowByte = 0x80;
constexpr uint8_t kReadLowByte = 0x81;
constexpr uint8_t kSetHighByte = 0x82;
constexpr uint8_t kReadHighByte = 0x83;
constexpr uint8_t kSetDivisor = 0x86;
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kDivideBy5Off = 0x8A;
constexpr uint8_t kDivideBy5On = 0x8B;
constexpr uint8_t kBadCommandAnswer = 0xFA;
constexpr uint8_t kProgramPin = 0x80;
// TCK = base / ((1 + divisor) * 2). The base clock is 60 MHz, or 12 MHz divided by
// 5; their periods in thirds of a nanosecond are whole numbers.
constexpr uint64_t kBasePeriodThirds = 50;
// 60 MHz has a period of 16 2/3 ns, or 50 thirds; 12 MHz has 83 1/3 ns, or 250 thirds.
constexpr uint64_t kDividedPeriodThirds = 250;
} // namespace

void MpsseEngine::Feed(const uint8_t* data, size_t count, std::vector<uint8_t>& reply) {
    size_t i = 0;
    while (i < count) {
        if (dataLeft_ > 0) {
            // Stops at the end of the block, so bytes after it in the same call are parsed as
            // commands again.
            size_t take = std::min<size_t>(dataLeft_, count - i);
            wiring_.ClockedOut(data + i, take);
            clockedBits_ += 8 * take;
            i += take;
            dataLeft_ -= uint32_t(take);
            continue;
        }
        uint8_t byte = data[i++];
        if (operandsNeeded_ > 0) {
            operands_[operandCount_++] = byte;
            if (--operandsNeeded_ == 0)
                Finish();
        } else {
            Start(byte, reply);
        }
    }
}

void MpsseEngine::Start(uint8_t command, std::vector<uint8_t>& reply) {
    switch (command) {
    case kClockBytesOut:
    case kSetLowByte:
    case kSetHighByte:
    case kSetDivisor:
        command_ = command;
        // operands_ has room for exactly two bytes.
        operandsNeeded_ = 2;
        operandCount_ = 0;
        break;
    case kReadLowByte:
        reply.push_back(Levels(lowValue_, lowDirection_));
        break;
    case kReadHighByte:
        reply.push_back(Levels(highValue_, highDirection_));
        break;
    case kSendImmediate: // replies reach the queue at once anyway
        break;
    case kDivideBy5Off:
    case kDivideBy5On:
        // Bits already clocked ran at the old rate, so they are settled before it changes.
        SettleClockedTime();
        divideBy5_ = command == kDivideBy5On;
        break;
    default:
        reply.push_back(kBadCommandAnswer);
        reply.push_back(command);
        break;
    }
}

void MpsseEngine::Finish() {
    switch (command_) {
    case kClockBytesOut:
        // The operands hold the length minus one, low byte first: FF 00 means 256 bytes, and 00 00
        // means one.
        dataLeft_ = uint32_t(operands_[0]) + uint32_t(operands_[1]) * 256 + 1;
        break;
    case kSetLowByte:
        lowValue_ = operands_[0];
        lowDirection_ = operands_[1];
        break;
    case kSetHighByte:
        SetHighByte(operands_[0], operands_[1]);
        break;
    case kSetDivisor:
        SettleClockedTime();
        divisor_ = uint16_t(operands_[0] | operands_[1] << 8);
        break;
    default:
        break;
    }
}

void MpsseEngine::SettleClockedTime() {
    uint64_t period = divideBy5_ ? kDividedPeriodThirds : kBasePeriodThirds;
    uint64_t ticksPerBit = (1 + uint64_t(divisor_)) * 2;
    // With divisor 0 and the 60 MHz base, a bit takes 2 * 50 = 100 thirds, so one byte adds 800.
    settledThirds_ += clockedBits_ * ticksPerBit * period;
    clockedBits_ = 0;
}

std::chrono::nanoseconds MpsseEngine::TakeClockedTime() {
    SettleClockedTime();
    auto time = std::chrono::nanoseconds(settledThirds_ / 3);
    // The remainder is kept for the next call, so rounding does not add up: 800 thirds give 266 ns
    // and leave 2.
    settledThirds_ %= 3;
    return time;
}

void MpsseEngine::SetHighByte(uint8_t value, uint8_t direction) {
    // Levels are compared, not values: an input reads high, so turning the pin into an output
    // driven low counts as a fall.
    bool wasHigh = Levels(highValue_, highDirection_) & kProgramPin;
    highValue_ = value;
    highDirection_ = direction;
    bool isHigh = Levels(highValue_, highDirection_) & kProgramPin;
    if (isHigh != wasHigh)
        wiring_.ProgramPin(isHigh);
}

void MpsseEngine::Reset() {
    operandsNeeded_ = 0;
    dataLeft_ = 0;
    // Must precede the clock reset; time not yet taken survives it.
    SettleClockedTime();
    divisor_ = 0;
    divideBy5_ = true;
    lowValue_ = lowDirection_ = 0;
    // Goes through SetHighByte so that the wiring sees a rise if the program pin was driven low.
    SetHighByte(0, 0);
}

} // namespace zsim
