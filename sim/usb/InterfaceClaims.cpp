/*
 * Decides who holds a port's single interface by reading and updating the claim, driver and
 * configuration fields of its UsbPort. A claim or a first bulk transfer sets claimedBy; a release
 * clears it and, when the handle's reattach flag is set, brings the kernel driver back.
 */
#include "InterfaceClaims.h"

namespace zsim {
namespace {
constexpr int kInterface = 0;
constexpr int kConfiguration = 1;
constexpr int kUnconfigured = 0;
constexpr int kUnconfiguredToo = -1; // libusb's own way of saying it
} // namespace

int ClaimInterface(libusb_device_handle& handle, const Device& device, UsbPort& port,
                   int interfaceNumber) {
    if (interfaceNumber != kInterface)
        return LIBUSB_ERROR_NOT_FOUND;
    if (port.configuration != kConfiguration)
        return LIBUSB_ERROR_NOT_FOUND;
    if (port.claimedBy == &handle)
        return LIBUSB_SUCCESS;
    if (!device.canOpen || port.claimedBy)
        return LIBUSB_ERROR_BUSY;
    // The driver gives way only to a handle with auto-detach on, and reattach remembers that the
    // release owes it back.
    if (port.kernelDriver) {
        if (!handle.autoDetach)
            return LIBUSB_ERROR_BUSY;
        port.kernelDriver = false;
        handle.reattach = true;
    }
    port.claimedBy = &handle;
    return LIBUSB_SUCCESS;
}

int ReleaseInterface(libusb_device_handle& handle, UsbPort& port, int interfaceNumber) {
    if (interfaceNumber != kInterface || port.claimedBy != &handle)
        return LIBUSB_ERROR_NOT_FOUND;
    port.claimedBy = nullptr;
    if (handle.reattach) {
        port.kernelDriver = true;
        handle.reattach = false;
    }
    return LIBUSB_SUCCESS;
}

int DetachKernelDriver(UsbPort& port, int interfaceNumber) {
    if (interfaceNumber != kInterface || !port.kernelDriver)
        return LIBUSB_ERROR_NOT_FOUND;
    // No handle's reattach is set here, so ReleaseInterface does not bring back a driver detached
    // by hand.
    port.kernelDriver = false;
    return LIBUSB_SUCCESS;
}

int BulkAccess(libusb_device_handle& handle, const Device& device, UsbPort& port) {
    if (port.claimedBy == &handle)
        return LIBUSB_SUCCESS;
    // Auto-detach is not consulted: with the kernel driver bound, the handle must first detach it
    // or claim explicitly.
    if (!device.canOpen || port.claimedBy || port.kernelDriver)
        return LIBUSB_ERROR_BUSY;
    port.claimedBy = &handle;
    return LIBUSB_SUCCESS;
}

int SetConfiguration(UsbPort& port, int configuration) {
    if (configuration != kConfiguration && configuration != kUnconfigured &&
        configuration != kUnconfiguredToo)
        return LIBUSB_ERROR_NOT_FOUND;
    if (port.claimedBy)
        return LIBUSB_ERROR_BUSY;
    // Both 0 and -1 are stored as 0, after which ClaimInterface finds no interface.
    port.configuration = configuration == kConfiguration ? kConfiguration : kUnconfigured;
    return LIBUSB_SUCCESS;
}

} // namespace zsim
