#pragma once
// Finding the programmer among the attached bridge devices.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFTSearch {
    uint32_t DeviceId = 0;
    std::string Mask;
    int32_t DeviceCount = 0;
    int32_t MatchCount = 0;
};

using TFTIndexes = std::vector<uint32_t>;

inline constexpr uint32_t kSearchLockWaitMs = 10000;

bool SerialMatchesMask(std::string_view mask, std::string_view serial);
// Drops a ninth character when it is an upper-case 'A'.
std::string NormaliseSerial(std::string_view serial);
// The low 24 bits of an eight-hex-digit serial, else -1.
int32_t SerialValue(std::string_view normalisedSerial);

void SearchDevices(uint16_t Vid, uint16_t Pid, std::string_view Mask, int32_t SerialFilter,
                   TFTSearch* Summary, int32_t* FoundIndex, TFTIndexes& Serials);

// A device with the wanted IDs as the library's device list describes it.
struct TListedDevice {
    std::string serial; // normalised; empty where the library could not read it
    bool busy = false;  // another program (or another handle) has it open
};

// The devices with these IDs whose serial fits the mask (a busy one whose serial cannot
// be read, too), from the library's device list: no device is opened, reset or
// configured. False when the search lock or the library's list failed.
bool ListDevicesUnopened(uint16_t Vid, uint16_t Pid, std::string_view Mask,
                         std::vector<TListedDevice>& Devices);
