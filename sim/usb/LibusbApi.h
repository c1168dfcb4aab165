#pragma once
// Debian's libusb declarations, seen at default visibility so that this library's
// definitions of them are exported (everything else here is hidden).
#pragma GCC visibility push(default)
#include <libusb-1.0/libusb.h>
#pragma GCC visibility pop
