#pragma once
// Decoding the 9-byte status reply.
#include <cstdint>
#include <string>
#include <vector>

enum class TFault { VddOvervoltage, VddOvercurrent, VppOvercurrent, Other };

struct TStatusReply {
    // r8 with bit 7 set: the reply is a fault report and nothing else in it is used.
    bool isFaultReport = false;
    uint8_t faultCode = 0; // r8 when it is a fault report
    uint8_t pinLevels = 0; // bits 0..7: D, C, I, L, P, R, S, T
    bool buttonPressed = false;
    int32_t vddRaw = 0;
    int32_t vppRaw = 0;
    int32_t cvppRaw = 0;

    // pin 0..7 in the order D, C, I, L, P, R, S, T
    bool PinHigh(int pin) const { return (pinLevels >> pin) & 1; }
};

TStatusReply DecodeStatusReply(const uint8_t reply[9]);
// The fault a report names, by precedence: VDD overvoltage, VDD overcurrent, VPP overcurrent.
TFault ClassifyFault(uint8_t faultCode);
// "VDD overvoltage", "VDD overcurrent", "VPP overcurrent", or "fault 01" by number.
std::string FaultName(uint8_t faultCode);
// Every fault a report carries, not only the one that decides the reaction: the three
// named ones in their precedence, then each other bit by number ("fault 40"). A report
// without any bit gives its number alone ("fault 00").
std::vector<std::string> FaultBitNames(uint8_t faultCode);
