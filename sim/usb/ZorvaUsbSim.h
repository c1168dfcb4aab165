#pragma once
// Observation that only the USB-level simulator offers, beside the control API of
// ZorvaSim.h, which it exports too.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The place in the device table of the device an event was about; -1 for calls
// about no device (libusb_init, libusb_get_device_list, ...) or one that has left the
// table since.
int zsim_usb_event_device(size_t index);

// 1 while the kernel's serial driver holds the device's interface (FTDI's own IDs
// start so), 0 once detached, -1 for a device index past the table.
int zsim_usb_kernel_driver_attached(int device);

#ifdef __cplusplus
}
#endif
