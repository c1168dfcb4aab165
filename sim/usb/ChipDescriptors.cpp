/*
 * Answers what a host reads when it enumerates a simulated device. The device's IDs pick one of
 * two constant trait sets, and the device descriptor, the endpoints and the strings draw on that
 * set, so they agree with each other. The string indexes put into the descriptors are the ones
 * StringDescriptor accepts. A configuration block lives on the heap and belongs to the caller
 * until FreeConfigDescriptor.
 */
#include "ChipDescriptors.h"

namespace zsim {
namespace {

constexpr uint8_t kManufacturerIndex = 1;
constexpr uint8_t kProductIndex = 2;
constexpr uint8_t kSerialIndex = 3;
constexpr uint8_t kConfigurationValue = 1;
constexpr uint8_t kBusPowered = 0x80;
constexpr uint8_t kMaxPower100mA = 50; // in units of 2 mA
constexpr uint8_t kVendorClass = 0xFF;
constexpr uint16_t kFt232rProductId = 0x6001;

constexpr ChipTraits kFt232h{0x0900, 512, 64, "ZORVA", kBridgeDescription, {0x32, 0x60}};
constexpr ChipTraits kFt232r{0x0600, 64, 8, "FTDI", "FT232R USB UART", {0x01, 0x60}};

// A configuration with everything it points to in one allocation; the configuration
// comes first, so its address is the block's.
struct ConfigBlock {
    libusb_config_descriptor config;
    libusb_interface interface;
    libusb_interface_descriptor setting;
    libusb_endpoint_descriptor endpoints[2];
};

libusb_endpoint_descriptor Endpoint(uint8_t address, uint16_t packetSize) {
    libusb_endpoint_descriptor endpoint{};
    endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoint.bEndpointAddress = address;
    endpoint.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoint.wMaxPacketSize = packetSize;
    return endpoint;
}

} // namespace

Chip ChipOf(const Device& device) {
    // Both IDs must match, so another vendor's 0x6001 still counts as an FT232H.
    return device.vid == kFtdiVendorId && device.pid == kFt232rProductId ? Chip::Ft232r
                                                                         : Chip::Ft232h;
}

const ChipTraits& TraitsOf(Chip chip) {
    return chip == Chip::Ft232r ? kFt232r : kFt232h;
}

libusb_device_descriptor DeviceDescriptor(const Device& device) {
    const ChipTraits& traits = TraitsOf(ChipOf(device));
    libusb_device_descriptor descriptor{};
    descriptor.bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor.bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor.bcdUSB = 0x0200;
    descriptor.bMaxPacketSize0 = traits.controlPacketSize;
    descriptor.idVendor = uint16_t(device.vid);
    descriptor.idProduct = uint16_t(device.pid);
    descriptor.bcdDevice = traits.bcdDevice;
    descriptor.iManufacturer = kManufacturerIndex;
    descriptor.iProduct = kProductIndex;
    // Index 0 is USB's way of saying there is no such string, in step with StringDescriptor, which
    // then has nothing for index 3.
    descriptor.iSerialNumber = device.serial.empty() ? 0 : kSerialIndex;
    descriptor.bNumConfigurations = 1;
    return descriptor;
}

libusb_config_descriptor* NewConfigDescriptor(Chip chip) {
    uint16_t packetSize = TraitsOf(chip).bulkPacketSize;
    // Value-initialised, so the fields not set below, such as the extra-descriptor pointers and
    // lengths, are null or zero.
    auto* block = new ConfigBlock{};
    block->endpoints[0] = Endpoint(kEndpointIn, packetSize);
    block->endpoints[1] = Endpoint(kEndpointOut, packetSize);

    libusb_interface_descriptor& setting = block->setting;
    setting.bLength = LIBUSB_DT_INTERFACE_SIZE;
    setting.bDescriptorType = LIBUSB_DT_INTERFACE;
    setting.bNumEndpoints = 2;
    setting.bInterfaceClass = kVendorClass;
    setting.bInterfaceSubClass = kVendorClass;
    setting.bInterfaceProtocol = kVendorClass;
    setting.iInterface = kProductIndex;
    // The pointers lead only to members of the same block, so one delete frees everything and none
    // of them may be used after it.
    setting.endpoint = block->endpoints;
    block->interface.altsetting = &block->setting;
    block->interface.num_altsetting = 1;

    libusb_config_descriptor& config = block->config;
    config.bLength = LIBUSB_DT_CONFIG_SIZE;
    config.bDescriptorType = LIBUSB_DT_CONFIG;
    // 9 + 9 + 2 * 7 = 32 bytes, the length of these descriptors on the wire, not the size of
    // ConfigBlock.
    config.wTotalLength =
        LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE;
    config.bNumInterfaces = 1;
    config.bConfigurationValue = kConfigurationValue;
    config.bmAttributes = kBusPowered;
    config.MaxPower = kMaxPower100mA;
    config.interface = &block->interface;
    return &block->config;
}

void FreeConfigDescriptor(libusb_config_descriptor* config) {
    // Works only on a pointer from NewConfigDescriptor, since it is cast back to the enclosing
    // block; null is harmless, as delete ignores it.
    delete reinterpret_cast<ConfigBlock*>(config);
}

std::optional<std::string> StringDescriptor(const Device& device, uint8_t index) {
    const ChipTraits& traits = TraitsOf(ChipOf(device));
    switch (index) {
    case kManufacturerIndex:
        return traits.manufacturer;
    case kProductIndex:
        return traits.product;
    case kSerialIndex:
        if (!device.serial.empty())
            return device.serial;
        return std::nullopt;
    // Index 0, which in USB asks for the language table, also ends here.
    default:
        return std::nullopt;
    }
}

} // namespace zsim
