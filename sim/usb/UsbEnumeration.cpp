// Entry points that find devices and read what they describe of themselves.
#include "UsbCall.h"

#include "Trace.h"

#include <cstdio>

namespace {

using zsim::Bus;
using zsim::UsbCall;

constexpr uint8_t kBusNumber = 1;

std::string Ids(const libusb_device_descriptor& descriptor) {
    // Vendor 0x0403, product 0x6014 and release 0x0900 give "0403:6014 0900": 14 characters and
    // the terminator, well inside the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%04X %04X", descriptor.idVendor, descriptor.idProduct,
                  descriptor.bcdDevice);
    return text;
}

} // namespace

int libusb_init(libusb_context** context) {
    UsbCall call("libusb_init");
    if (call.Injected(LIBUSB_ERROR_IO))
        return LIBUSB_ERROR_IO;
    // A null context asks for the default one. Nothing is created for it here, because the bus
    // makes it when a listing first needs it.
    if (context)
        *context = Bus().NewContext();
    return call.Return(LIBUSB_SUCCESS);
}

void libusb_exit(libusb_context* context) {
    UsbCall call("libusb_exit");
    if (context)
        Bus().DeleteContext(context);
}

ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list) {
    UsbCall call("libusb_get_device_list");
    if (call.Injected(LIBUSB_ERROR_IO))
        return LIBUSB_ERROR_IO;
    if (!list)
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    const zsim::DeviceTable& table = call.Sim().devices;
    // Drops only the port state of devices gone from the table. Their libusb_device objects stay,
    // since the host may still hold references to them.
    Bus().Prune(table);
    std::vector<libusb_device*> present;
    // The place passed on counts absent devices too, so a device's address does not depend on
    // which others are plugged in: place 3 gives address 5 even while place 0 is absent.
    for (size_t i = 0; i < table.All().size(); ++i)
        if (table.All()[i]->present)
            present.push_back(Bus().Reference(context, *table.All()[i], int(i)));
    // The extra slot holds the null that libusb_free_device_list stops at, so a listing without
    // devices still returns an array for the caller to free.
    auto** array = new libusb_device*[present.size() + 1];
    std::copy(present.begin(), present.end(), array);
    array[present.size()] = nullptr;
    *list = array;
    return call.Return(int(present.size()));
}

void libusb_free_device_list(libusb_device** list, int unrefDevices) {
    UsbCall call("libusb_free_device_list");
    call.arguments = std::to_string(unrefDevices);
    if (!list)
        return;
    // With unrefDevices zero the caller keeps the references and only the array goes. Known
    // compares the pointer without following it, so an object already deleted is skipped.
    for (libusb_device** at = list; unrefDevices && *at; ++at)
        if (Bus().Known(*at))
            Bus().Unref(*at);
    delete[] list;
}

libusb_device* libusb_ref_device(libusb_device* device) {
    UsbCall call("libusb_ref_device");
    if (call.Note(device))
        Bus().Ref(device);
    return device;
}

void libusb_unref_device(libusb_device* device) {
    UsbCall call("libusb_unref_device");
    if (call.Note(device))
        Bus().Unref(device);
}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
    UsbCall call("libusb_get_device_descriptor");
    bool known = call.Note(device);
    if (call.Injected(LIBUSB_ERROR_IO))
        return LIBUSB_ERROR_IO;
    if (!known || !descriptor)
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    *descriptor = device->descriptor;
    call.results = Ids(*descriptor);
    return call.Return(LIBUSB_SUCCESS);
}

// On success the caller owns *config and returns it through libusb_free_config_descriptor; on each
// failure path *config is left as it was.
int libusb_get_config_descriptor(libusb_device* device, uint8_t configIndex,
                                 libusb_config_descriptor** config) {
    UsbCall call("libusb_get_config_descriptor");
    call.arguments = std::to_string(configIndex);
    bool known = call.Note(device);
    if (call.Injected(LIBUSB_ERROR_IO))
        return LIBUSB_ERROR_IO;
    if (!known || !config)
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    // Each device has a single configuration, at index 0.
    if (configIndex != 0)
        return call.Return(LIBUSB_ERROR_NOT_FOUND);
    *config = zsim::NewConfigDescriptor(device->chip);
    return call.Return(LIBUSB_SUCCESS);
}

void libusb_free_config_descriptor(libusb_config_descriptor* config) {
    UsbCall call("libusb_free_config_descriptor");
    if (config)
        zsim::FreeConfigDescriptor(config);
}

uint8_t libusb_get_bus_number(libusb_device* device) {
    UsbCall call("libusb_get_bus_number");
    // The result is not needed: the bus number is the same for a device the bus does not know.
    call.Note(device);
    return uint8_t(call.Return(kBusNumber));
}

uint8_t libusb_get_device_address(libusb_device* device) {
    UsbCall call("libusb_get_device_address");
    // An unknown pointer is never followed; it gets address 0, which no listed device starts from.
    return uint8_t(call.Return(call.Note(device) ? device->address : 0));
}
