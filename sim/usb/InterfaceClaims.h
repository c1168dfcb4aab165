#pragma once
// Who may use the chip's one interface: the kernel's serial driver while it is
// bound, another program holding the device, or one open handle that claimed it.
// Each returns a libusb status.
#include "UsbObjects.h"

namespace zsim {

int ClaimInterface(libusb_device_handle& handle, const Device& device, UsbPort& port,
                   int interfaceNumber);
int ReleaseInterface(libusb_device_handle& handle, UsbPort& port, int interfaceNumber);
int DetachKernelDriver(UsbPort& port, int interfaceNumber);
// Bulk transfers need the interface free for this handle; the kernel claims it
// for the handle on the first one, as usbfs does.
int BulkAccess(libusb_device_handle& handle, const Device& device, UsbPort& port);
// Changing the configuration is refused while the interface is claimed.
int SetConfiguration(UsbPort& port, int configuration);

} // namespace zsim
