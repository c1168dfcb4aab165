/*
 * Carries out decoded register writes and answers reads from the pins, supplies and memory. Memory
 * reads use the address latched by an earlier rwMemAddress write. In the replies built here, bit 7
 * is set only in a fault report.
 */
#include "Programmer.h"

#include "StreamCodes.h"

namespace zsim {

void Programmer::WriteWord(uint8_t reg, uint8_t b, uint8_t c) {
    switch (reg) {
    case rwReset:
        // Unlike ResetLogic, this keeps the DAC codes and the memory address.
        supplies_.Off();
        pins_.Release();
        led_ = 0;
        break;
    case rwLed:
        if (c >= kLedBase && c <= kLedBase + 2)
            led_ = c - kLedBase;
        break;
    case rwErrorClear:
        fault_ = 0;
        break;
    case rwMemAddress:
        memAddress_ = b;
        break;
    case rwPower:
        supplies_.SetPower(b);
        break;
    default: // unknown registers are ignored
        break;
    }
}

void Programmer::ReadPins(int firstPin, std::vector<uint8_t>& reply) const {
    reply.push_back(pins_.Levels(firstPin));
}

void Programmer::ReadStatus(std::vector<uint8_t>& reply) {
    ++statusRequests_;
    // The count is already raised here, so polls = 0 fires on the very next request.
    if (faultScheduled_ && statusRequests_ > faultAfter_) {
        faultScheduled_ = false;
        RaiseFault(scheduledFault_);
    }
    reply.push_back(button_ ? kStatusButton : 0);
}

void Programmer::ReadMemory(std::vector<uint8_t>& reply) const {
    uint8_t value = memory_.Byte(memAddress_);
    // Seven bits first, then the top bit: 0xC5 goes out as 0x45, 0x01.
    reply.push_back(value & 0x7F);
    reply.push_back(value >> 7);
}

void Programmer::ReadAdc(int channel, std::vector<uint8_t>& reply) const {
    int reading = supplies_.Reading(channel, memory_);
    reply.push_back(uint8_t((reading >> 7) & 0x07));
    // A pending fault replaces the low seven bits on this channel only, and repeats until cleared.
    reply.push_back(channel == kAdcCvpp && fault_ ? fault_ : uint8_t(reading & 0x7F));
}

void Programmer::RaiseFaultAfter(uint64_t polls, uint8_t report) {
    faultScheduled_ = true;
    faultAfter_ = statusRequests_ + polls;
    scheduledFault_ = report;
}

void Programmer::ResetLogic() {
    supplies_.RestartLogic();
    pins_.Release();
    memAddress_ = 0;
    led_ = 0;
}

} // namespace zsim
