#pragma once
// The ZORVA_SIM_* environment variables that set the simulator up for runs of
// the real program.
#include "Replug.h"
#include "Supplies.h"
#include "UsbTiming.h"

#include <array>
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

// Pins are numbered 0..7 for D C I L P R S T.
struct StuckPin {
    int pin = 0;
    int level = 0;
};

struct PinShort {
    int pin = 0;
    int otherPin = 0;
};

struct Settings {
    std::optional<std::vector<DeviceEntry>> devices; // unset: the default programmer
    std::string tracePath;
    bool buttonPressed = false;
    std::string pinInputs; // one character per pin D..T: '0', '1', else floating
    std::optional<uint8_t> fault;
    uint64_t faultAfterPolls = 0;
    ReplugSettings replug;
    std::vector<StuckPin> stuckPins;
    std::vector<PinShort> shorts;
    std::array<SupplyError, 2> supplyErrors; // VDD, VPP
    std::optional<double> vppLoadMilliamps;
    TimingMode usbTiming = TimingMode::Off;
};

Settings ReadEnvironment();
// Every variable ReadEnvironment reads.
const std::vector<const char*>& EnvironmentVariables();

} // namespace zsim
