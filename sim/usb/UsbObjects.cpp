/*
 * Keeps the contexts, device objects and handles given to the host, and the USB state of each
 * simulated device. A listing goes through Reference, which finds or makes one counted object per
 * context and device; Open adds a reference that Close gives back, and the last Unref deletes the
 * object. Port state is keyed by device id alone, so handles from different contexts meet the same
 * claim. The sets of live pointers let a caller's pointer be checked before it is followed.
 */
#include "UsbObjects.h"

namespace zsim {
namespace {
// Addresses 0 and 1 are the default address and the root hub's.
constexpr int kFirstAddress = 2;
} // namespace

libusb_context* UsbBus::NewContext() {
    auto* context = new libusb_context;
    contexts_.insert(context);
    return context;
}

void UsbBus::DeleteContext(libusb_context* context) {
    // The erase doubles as the check: a context already ended or never made here is left alone.
    if (contexts_.erase(context) == 0)
        return;
    // Handles are only flagged, as each keeps its reference until Close.
    for (const libusb_device_handle* handle : handles_)
        if (handle->device->context == context)
            const_cast<libusb_device_handle*>(handle)->contextEnded = true;
    delete context;
}

const libusb_context* UsbBus::DefaultContext() {
    static const libusb_context* defaultContext = NewContext();
    return defaultContext;
}

libusb_device* UsbBus::Reference(const libusb_context* context, const Device& device,
                                 int tableIndex) {
    if (!context)
        context = DefaultContext();
    auto it = devices_.find({context, device.id});
    if (it != devices_.end()) {
        Ref(it->second);
        return it->second;
    }
    auto* object = new libusb_device;
    object->deviceId = device.id;
    object->context = context;
    object->chip = ChipOf(device);
    object->descriptor = DeviceDescriptor(device);
    object->address = uint8_t(kFirstAddress + tableIndex);
    object->references = 1;
    devices_[{context, device.id}] = object;
    objects_.insert(object);
    return object;
}

void UsbBus::Unref(libusb_device* device) {
    if (--device->references > 0)
        return;
    // The map key is read from the object, so both entries go before the delete.
    devices_.erase({device->context, device->deviceId});
    objects_.erase(device);
    delete device;
}

libusb_device_handle* UsbBus::Open(libusb_device* device) {
    Ref(device);
    auto* handle = new libusb_device_handle;
    handle->device = device;
    handles_.insert(handle);
    return handle;
}

void UsbBus::Close(libusb_device_handle* handle) {
    if (handles_.erase(handle) == 0)
        return;
    // Closing the handle's file gives up its claim, as the kernel does.
    auto port = ports_.find(handle->device->deviceId);
    // Another handle may hold the claim, and that one must stand. The port may also have been
    // pruned, hence find and not Port, which would create it anew.
    if (port != ports_.end() && port->second.claimedBy == handle)
        port->second.claimedBy = nullptr;
    Unref(handle->device);
    delete handle;
}

UsbPort& UsbBus::Port(const Device& device) {
    auto [it, created] = ports_.try_emplace(device.id);
    // The kernel's FTDI serial driver binds to FTDI's own IDs only.
    if (created)
        it->second.kernelDriver = device.vid == kFtdiVendorId;
    return it->second;
}

void UsbBus::Prune(const DeviceTable& table) {
    std::erase_if(ports_, [&](const auto& entry) { return table.Find(entry.first) == nullptr; });
}

UsbBus& Bus() {
    // Never destroyed, like the simulator: a host may call in from its exit handlers.
    static UsbBus* bus = new UsbBus;
    return *bus;
}

} // namespace zsim
