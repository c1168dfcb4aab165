#pragma once
// The objects libusb hands out, which libusb.h leaves opaque: contexts, devices and
// open handles; and the bus that owns them with what each device's USB side
// remembers between calls. Used under the simulator's lock.
#include "ChipDescriptors.h"
#include "DeviceTable.h"

#include "LibusbApi.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

struct libusb_context {
    int unused = 0;
};

struct libusb_device {
    uint64_t deviceId = 0; // the simulated device, looked up afresh at every use
    // The context whose listing made it, as in libusb: each context has objects of its
    // own, and they (and handles opened from them) die with it.
    const libusb_context* context = nullptr;
    zsim::Chip chip = zsim::Chip::Ft232h;
    // Kept from enumeration, as libusb does: still readable after an unplug.
    libusb_device_descriptor descriptor{};
    uint8_t address = 0;
    int references = 0;
};

struct libusb_device_handle {
    libusb_device* device = nullptr;
    // Its device's context was ended while it was open: libusb's own handle would point
    // into freed memory, so every later use is refused and said in the trace.
    bool contextEnded = false;
    bool autoDetach = false;
    bool reattach = false; // the claim took the kernel driver away; releasing gives it back
};

namespace zsim {

struct UsbPort {
    bool kernelDriver = false;
    int configuration = 1;
    const libusb_device_handle* claimedBy = nullptr;
};

class UsbBus {
  public:
    libusb_context* NewContext();
    // Ends a context: the handles opened from its devices are dead from now on.
    void DeleteContext(libusb_context* context);
    // libusb's default context, which a null context stands for.
    const libusb_context* DefaultContext();

    // The context's object of device, with one more reference; the same object while
    // any reference to it lasts.
    libusb_device* Reference(const libusb_context* context, const Device& device, int tableIndex);
    bool Known(const libusb_device* device) const { return objects_.count(device) > 0; }
    void Ref(libusb_device* device) { ++device->references; }
    void Unref(libusb_device* device);

    // Holds a reference to device until it is closed.
    libusb_device_handle* Open(libusb_device* device);
    bool Known(const libusb_device_handle* handle) const { return handles_.count(handle) > 0; }
    void Close(libusb_device_handle* handle);

    size_t EndedContextUses() const { return endedContextUses_; }
    void NoteEndedContextUse() { ++endedContextUses_; }

    // A device's USB state, begun when first asked for.
    UsbPort& Port(const Device& device);
    // Forgets the state of devices that have left the table.
    void Prune(const DeviceTable& table);

  private:
    std::set<const libusb_context*> contexts_;
    std::map<std::pair<const libusb_context*, uint64_t>, libusb_device*> devices_;
    std::set<const libusb_device*> objects_;
    std::set<const libusb_device_handle*> handles_;
    std::map<uint64_t, UsbPort> ports_;
    size_t endedContextUses_ = 0;
};

UsbBus& Bus();

} // namespace zsim
