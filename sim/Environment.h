#pragma once
// The ZORVA_SIM_* environment variables that set the simulator up for runs of
// the real program.
#include "UsbTiming.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

struct DeviceEntry {
    uint32_t vid = 0;
    uint32_t pid = 0;
    std::string serial;
    bool canOpen = true;
};

struct Settings {
    std::optional<std::vector<DeviceEntry>> devices; // unset: the default programmer
    std::string tracePath;
    bool buttonPressed = false;
    std::string pinInputs; // one character per pin D..T: '0', '1', else floating
    std::optional<uint8_t> fault;
    uint64_t faultAfterPolls = 0;
    std::optional<uint64_t> unplugAfterPolls;
    TimingMode usbTiming = TimingMode::Off;
};

Settings ReadEnvironment();

} // namespace zsim
