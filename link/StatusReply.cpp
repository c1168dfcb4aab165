/*
 * Unpacks the status reply into plain fields and puts fault codes into words. DecodeStatusReply
 * keeps the fault code as received, report bit included, and the naming functions mask that bit
 * off before they print a number.
 */
#include "link/StatusReply.h"

#include "link/Protocol.h"

#include <array>
#include <cstdio>
#include <utility>

TStatusReply DecodeStatusReply(const uint8_t reply[9]) {
    TStatusReply status;
    // This byte is either the fault code or half of the CVPP reading, so the report bit is tested
    // before anything is decoded. The early return leaves the levels and readings at their
    // defaults.
    if (reply[8] & kFaultReportBit) {
        status.isFaultReport = true;
        status.faultCode = reply[8];
        return status;
    }
    // The second byte's pins are shifted to start at bit 4, above those of the first.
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
    // The complement widens to int, so 0xFF cuts it back to a byte: 0x88 prints "fault 08".
    std::snprintf(text, sizeof text, "fault %02X", faultCode & ~kFaultReportBit & 0xFF);
    return text;
}

std::string FaultNames(uint8_t faultCode) {
    // The order of the rows is the order of the names in the text; keep it in step with
    // ClassifyFault.
    static constexpr std::array<std::pair<uint8_t, const char*>, 3> kNamed{{
        {kFaultVddOvervoltage, "VDD overvoltage"},
        {kFaultVddOvercurrent, "VDD overcurrent"},
        {kFaultVppOvercurrent, "VPP overcurrent"},
    }};
    std::string names;
    auto rest = static_cast<uint8_t>(faultCode & ~kFaultReportBit);
    for (const auto& [bit, name] : kNamed) {
        if (!(rest & bit))
            continue;
        names += names.empty() ? "" : ", ";
        names += name;
        rest = static_cast<uint8_t>(rest & ~bit);
    }
    // Bits no row took are printed as one number. A code with just the report bit has no names and
    // gives "fault 00".
    if (rest || names.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "fault %02X", rest);
        names += names.empty() ? "" : ", ";
        names += text;
    }
    return names;
}
