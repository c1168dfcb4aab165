#pragma once
// Decoding the 9-byte status reply.
#include <cstdint>
#include <string>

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
// Every fault the report names, in the same precedence, joined by ", "; bits beyond the
// named ones follow as "fault 01" by their number ("VDD overcurrent, fault 08").
std::string FaultNames(uint8_t faultCode);
