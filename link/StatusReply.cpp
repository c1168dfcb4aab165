#include "link/StatusReply.h"

#include "link/Protocol.h"

#include <cstdio>

TStatusReply DecodeStatusReply(const uint8_t reply[9]) {
    TStatusReply status;
    if (reply[8] & kFaultReportBit) {
        status.isFaultReport = true;
        status.faultCode = reply[8];
        return status;
    }
    status.pinLevels =
        static_cast<uint8_t>((reply[0] & kPinLevelsMask) | ((reply[1] & kPinLevelsMask) << 4));
    status.buttonPressed = (reply[2] & kButtonPressedBit) != 0;
    status.vddRaw = AdcReading(reply[3], reply[4]);
    status.vppRaw = AdcReading(reply[5], reply[6]);
    status.cvppRaw = AdcReading(reply[7], reply[8]);
    return status;
}

TFault ClassifyFault(uint8_t faultCode) {
    if (faultCode & kFaultVddOvervoltage)
        return TFault::VddOvervoltage;
    if (faultCode & kFaultVddOvercurrent)
        return TFault::VddOvercurrent;
    if (faultCode & kFaultVppOvercurrent)
        return TFault::VppOvercurrent;
    return TFault::Other;
}

std::string FaultName(uint8_t faultCode) {
    switch (ClassifyFault(faultCode)) {
    case TFault::VddOvervoltage:
        return "VDD overvoltage";
    case TFault::VddOvercurrent:
        return "VDD overcurrent";
    case TFault::VppOvercurrent:
        return "VPP overcurrent";
    case TFault::Other:
        break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "fault %02X", faultCode & ~kFaultReportBit & 0xFF);
    return text;
}

std::vector<std::string> FaultBitNames(uint8_t faultCode) {
    const uint8_t bits = faultCode & ~kFaultReportBit & 0xFF;
    if (bits == 0)
        return {FaultName(faultCode)};
    std::vector<std::string> names;
    uint8_t left = bits;
    for (const uint8_t named : {kFaultVddOvervoltage, kFaultVddOvercurrent, kFaultVppOvercurrent}) {
        if (bits & named) {
            names.push_back(FaultName(static_cast<uint8_t>(kFaultReportBit | named)));
            left = static_cast<uint8_t>(left & ~named);
        }
    }
    for (uint8_t bit = 1; bit != kFaultReportBit; bit = static_cast<uint8_t>(bit << 1))
        if (left & bit)
            names.push_back(FaultName(static_cast<uint8_t>(kFaultReportBit | bit)));
    return names;
}
