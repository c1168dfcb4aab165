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

// How many calls used a handle whose device's context had been ended (libusb_exit)
// while it was open: in libusb such a handle points into freed memory. Each is refused
// with LIBUSB_ERROR_NO_DEVICE. Never reset.
size_t zsim_usb_ended_context_uses(void);

#ifdef __cplusplus
}
#endif
