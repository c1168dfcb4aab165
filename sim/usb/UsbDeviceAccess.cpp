// Entry points that open a device, pick its configuration and interface, and read
// its strings.
#include "InterfaceClaims.h"
#include "UsbCall.h"

#include <algorithm>

namespace {

using zsim::Bus;
using zsim::Device;
using zsim::UsbCall;

// Runs action(device, port) on the device of an open handle, unless an armed
// failure or the handle's state answers first.
template <typename Action>
int OnHandle(UsbCall& call, libusb_device_handle* handle, int injected, Action action) {
    int status = LIBUSB_SUCCESS;
    // Looked up before the armed failure is checked, so that an injected failure is also recorded
    // with its device.
    Device* device = call.About(handle, status);
    // An armed failure wins over an invalid handle or an unplugged device, and is used up even
    // then. Injected has already stored the result, so a plain return is enough.
    if (call.Injected(injected))
        return injected;
    if (!device)
        return call.Return(status);
    // Reached only with a known, non-null handle whose device is present, so actions may
    // dereference the handle. The simulator's lock is still held while they change port or handle
    // state.
    return call.Return(action(*device, Bus().Port(*device)));
}

} // namespace

// Refusals come in a fixed order: armed failure, missing output pointer, then unknown or absent
// device. The output is written only on success, so a caller must not read it after an error.
int libusb_open(libusb_device* device, libusb_device_handle** handle) {
    UsbCall call("libusb_open");
    int status = LIBUSB_SUCCESS;
    Device* simulated = call.About(device, status);
    if (call.Injected(LIBUSB_ERROR_ACCESS))
        return LIBUSB_ERROR_ACCESS;
    if (!handle)
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    if (!simulated)
        return call.Return(status);
    *handle = Bus().Open(device);
    call.Sim().devices.NoteOpened(simulated);
    return call.Return(LIBUSB_SUCCESS);
}

// Note accepts handles of unplugged devices and ended contexts, so these can still be closed. Null
// or an unknown handle is recorded but otherwise ignored, as there is no status to return.
void libusb_close(libusb_device_handle* handle) {
    UsbCall call("libusb_close");
    if (call.Note(handle))
        Bus().Close(handle);
}

int libusb_get_configuration(libusb_device_handle* handle, int* configuration) {
    UsbCall call("libusb_get_configuration");
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device&, zsim::UsbPort& port) {
        if (!configuration)
            return int(LIBUSB_ERROR_INVALID_PARAM);
        *configuration = port.configuration;
        call.results = std::to_string(port.configuration);
        return int(LIBUSB_SUCCESS);
    });
}

int libusb_set_configuration(libusb_device_handle* handle, int configuration) {
    UsbCall call("libusb_set_configuration");
    // Noted before any check, so that the trace file line shows the requested value even when the
    // call is refused.
    call.arguments = std::to_string(configuration);
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device&, zsim::UsbPort& port) {
        return zsim::SetConfiguration(port, configuration);
    });
}

int libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber) {
    UsbCall call("libusb_claim_interface");
    call.arguments = std::to_string(interfaceNumber);
    return OnHandle(call, handle, LIBUSB_ERROR_BUSY, [&](Device& device, zsim::UsbPort& port) {
        return zsim::ClaimInterface(*handle, device, port, interfaceNumber);
    });
}

int libusb_release_interface(libusb_device_handle* handle, int interfaceNumber) {
    UsbCall call("libusb_release_interface");
    call.arguments = std::to_string(interfaceNumber);
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device&, zsim::UsbPort& port) {
        return zsim::ReleaseInterface(*handle, port, interfaceNumber);
    });
}

int libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber) {
    UsbCall call("libusb_detach_kernel_driver");
    call.arguments = std::to_string(interfaceNumber);
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device&, zsim::UsbPort& port) {
        return zsim::DetachKernelDriver(port, interfaceNumber);
    });
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable) {
    UsbCall call("libusb_set_auto_detach_kernel_driver");
    call.arguments = std::to_string(enable);
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device&, zsim::UsbPort&) {
        // Only a choice for the next ClaimInterface. Turning it off later does not cancel a
        // reattach already owed, as ReleaseInterface looks at reattach alone.
        handle->autoDetach = enable != 0;
        return int(LIBUSB_SUCCESS);
    });
}

// As libusb does: each character of the descriptor's text, '?' for one outside
// ASCII, cut to length - 1 and NUL-ended; returns the characters without the NUL.
int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index,
                                       unsigned char* data, int length) {
    UsbCall call("libusb_get_string_descriptor_ascii");
    call.arguments = std::to_string(index);
    return OnHandle(call, handle, LIBUSB_ERROR_IO, [&](Device& device, zsim::UsbPort&) {
        // In USB index 0 names the language table, not a text. The int casts give all returns of
        // this lambda one type, which its deduced return type requires.
        if (index == 0 || !data || length <= 0)
            return int(LIBUSB_ERROR_INVALID_PARAM);
        std::optional<std::string> text = zsim::StringDescriptor(device, index);
        if (!text)
            return int(LIBUSB_ERROR_PIPE);
        // With the serial A6041234, length 5 gives A604, a NUL and a return of 4; length 1 leaves
        // just the NUL and returns 0. Length is at least 1 here, so the subtraction cannot go
        // negative.
        size_t count = std::min(text->size(), size_t(length - 1));
        std::transform(text->begin(), text->begin() + std::ptrdiff_t(count), data,
                       [](char c) { return static_cast<unsigned char>(c & 0x80 ? '?' : c); });
        data[count] = 0;
        call.SetBytes(data, count);
        call.results = '"' + std::string(reinterpret_cast<const char*>(data), count) + '"';
        return int(count);
    });
}
