#pragma once
// What a bridge chip tells the host about itself over USB: its device, configuration
// and string descriptors, the size of its bulk packets and the modem-status header
// that starts every IN packet.
#include "DeviceTable.h"

#include "LibusbApi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zsim {

// The programmer's FT232H, or the FT232R of some other FTDI gadget on the bus.
enum class Chip { Ft232h, Ft232r };

inline constexpr uint8_t kEndpointIn = 0x81;
inline constexpr uint8_t kEndpointOut = 0x02;
inline constexpr size_t kModemStatusLength = 2;

struct ChipTraits {
    uint16_t bcdDevice;
    uint16_t bulkPacketSize; // 512 at high speed, 64 at full speed
    uint8_t controlPacketSize;
    const char* manufacturer;
    const char* product;
    uint8_t modemStatus[kModemStatusLength]; // idle: no modem lines, transmitter empty
};

// FTDI's 0403:6001 is an FT232R; every other ID an FT232H, as the programmer's
// bridge is.
Chip ChipOf(const Device& device);
const ChipTraits& TraitsOf(Chip chip);

libusb_device_descriptor DeviceDescriptor(const Device& device);
// One configuration, one vendor-class interface, bulk IN 0x81 and bulk OUT 0x02.
// Freed by FreeConfigDescriptor.
libusb_config_descriptor* NewConfigDescriptor(Chip chip);
void FreeConfigDescriptor(libusb_config_descriptor* config);
// String descriptor index: manufacturer 1, product 2, serial number 3 (absent when
// the serial is empty).
std::optional<std::string> StringDescriptor(const Device& device, uint8_t index);

} // namespace zsim
