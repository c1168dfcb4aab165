#include "VendorRequests.h"

#include <algorithm>

namespace zsim {
namespace {

enum Request : uint8_t {
    kReset = 0x00,
    kModemCtrl = 0x01,
    kSetFlowCtrl = 0x02,
    kSetBaudRate = 0x03,
    kSetData = 0x04,
    kPollModemStatus = 0x05,
    kSetEventChar = 0x06,
    kSetErrorChar = 0x07,
    kSetLatencyTimer = 0x09,
    kGetLatencyTimer = 0x0A,
    kSetBitMode = 0x0B,
    kReadPins = 0x0C,
};

// The reset request's values: the whole port, or one of its buffers. The chip's
// transmit buffer holds what waits for the host.
constexpr uint16_t kResetPort = 0;
constexpr uint16_t kPurgeTransmit = 2;

constexpr uint8_t kDirectionIn = 0x80;
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeVendor = 0x40;

struct RequestInfo {
    uint8_t request;
    const char* eventName;
    bool in;
};

constexpr RequestInfo kRequests[] = {
    {kReset, "control reset", false},
    {kModemCtrl, "control modem_ctrl", false},
    {kSetFlowCtrl, "control set_flow_ctrl", false},
    {kSetBaudRate, "control set_baudrate", false},
    {kSetData, "control set_data", false},
    {kPollModemStatus, "control poll_modem_status", true},
    {kSetEventChar, "control set_event_char", false},
    {kSetErrorChar, "control set_error_char", false},
    {kSetLatencyTimer, "control set_latency_timer", false},
    {kGetLatencyTimer, "control get_latency_timer", true},
    {kSetBitMode, "control set_bitmode", false},
    {kReadPins, "control read_pins", true},
};

const RequestInfo* Find(uint8_t requestType, uint8_t request) {
    if ((requestType & kTypeMask) != kTypeVendor)
        return nullptr;
    for (const RequestInfo& info : kRequests)
        if (info.request == request)
            return &info;
    return nullptr;
}

// The chip's answer to an IN request, cut to what the host asked for.
int Answer(const uint8_t* bytes, size_t count, uint8_t* data, uint16_t length) {
    size_t taken = std::min<size_t>(count, length);
    std::copy_n(bytes, taken, data);
    return int(taken);
}

} // namespace

const char* ControlEventName(uint8_t requestType, uint8_t request) {
    const RequestInfo* info = Find(requestType, request);
    return info ? info->eventName : "control other";
}

int AnswerControl(Device& device, const ControlSetup& setup, uint8_t* data) {
    const RequestInfo* info = Find(setup.requestType, setup.request);
    if (!info || info->in != ((setup.requestType & kDirectionIn) != 0))
        return LIBUSB_ERROR_PIPE;
    Bridge& bridge = device.bridge;
    switch (setup.request) {
    case kReset:
        // Purging the receive buffer has nothing to drop: written bytes reach the
        // model at once.
        if (setup.value == kResetPort || setup.value == kPurgeTransmit)
            bridge.Queue().Clear();
        return 0;
    case kPollModemStatus:
        return Answer(TraitsOf(ChipOf(device)).modemStatus, kModemStatusLength, data, setup.length);
    case kSetLatencyTimer:
        bridge.SetLatencyTimer(uint8_t(setup.value & 0xFF));
        return 0;
    case kGetLatencyTimer: {
        uint8_t latency = bridge.LatencyTimer();
        return Answer(&latency, 1, data, setup.length);
    }
    case kSetBitMode:
        return bridge.SetBitMode(uint8_t(setup.value >> 8)) ? 0 : LIBUSB_ERROR_PIPE;
    case kReadPins: {
        uint8_t pins = bridge.PinStates();
        return Answer(&pins, 1, data, setup.length);
    }
    default: // line settings the simulation has no use for
        return 0;
    }
}

} // namespace zsim
