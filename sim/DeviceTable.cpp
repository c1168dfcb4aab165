/*
 * Keeps the simulated devices and maps handle values to them. An unplugged device keeps its entry,
 * marked as not present, and Replug appends a successor instead of reviving it, so table positions
 * and Device pointers stay valid until Clear. Enumerated filters the table by presence and IDs,
 * and Open counts its index in that filtered list. An open device is recorded twice, in handles_
 * and in its own handle field, and Close undoes both.
 */
#include "DeviceTable.h"

#include "D2xxStatus.h"

namespace zsim {
namespace {
// Handle values are never reused within a process, so a stale handle, also one
// from before a reset, can never reach another device.
uintptr_t NextHandleValue() {
    static uintptr_t next = 0x5A0000;
    next += 0x10;
    return next;
}

uint64_t NextDeviceId() {
    static uint64_t next = 0;
    return ++next;
}
} // namespace

void DeviceTable::Clear() {
    // handles_ holds bare pointers into devices_, so the two are emptied together.
    handles_.clear();
    devices_.clear();
    lastOpened_ = nullptr;
    idsIncluded_ = false;
}

int DeviceTable::Add(uint32_t vid, uint32_t pid, const std::string& serial, bool canOpen) {
    auto device = std::make_unique<Device>();
    device->id = NextDeviceId();
    device->vid = vid;
    device->pid = pid;
    // A longer serial silently loses its tail.
    device->serial = serial.substr(0, kSerialCapacity);
    device->canOpen = canOpen;
    devices_.push_back(std::move(device));
    return int(devices_.size() - 1);
}

void DeviceTable::IncludeIds(uint32_t vid, uint32_t pid) {
    idsIncluded_ = true;
    includedVid_ = vid;
    includedPid_ = pid;
}

void DeviceTable::Unplug() {
    for (auto& device : devices_)
        device->present = false;
}

std::vector<Device*> DeviceTable::Replug(const std::optional<std::string>& serial) {
    // Taken once, before the loop moves lastOpened_ to a successor; asked again later, Current()
    // could name the new device and serial would match nothing.
    const Device* current = Current();
    std::vector<Device*> back;
    // Add appends to devices_, so the old count keeps the loop off the successors.
    const size_t count = devices_.size();
    for (size_t i = 0; i < count; ++i) {
        Device& gone = *devices_[i];
        if (gone.present || gone.replaced)
            continue;
        gone.replaced = true;
        const std::string& returning = serial && &gone == current ? *serial : gone.serial;
        Device* fresh = devices_[size_t(Add(gone.vid, gone.pid, returning, gone.canOpen))].get();
        if (lastOpened_ == &gone)
            lastOpened_ = fresh;
        back.push_back(fresh);
    }
    return back;
}

std::vector<Device*> DeviceTable::Enumerated() const {
    std::vector<Device*> list;
    for (const auto& device : devices_) {
        bool named = idsIncluded_ && device->vid == includedVid_ && device->pid == includedPid_;
        if (device->present && (device->vid == kFtdiVendorId || named))
            list.push_back(device.get());
    }
    return list;
}

Device* DeviceTable::Find(uint64_t id) const {
    for (const auto& device : devices_)
        if (device->id == id)
            return device.get();
    return nullptr;
}

int DeviceTable::IndexOf(const Device* device) const {
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].get() == device)
            return int(i);
    return -1;
}

uint32_t DeviceTable::Open(int index, void** handle) {
    // The index is not a table position: after one device is unplugged and replugged, index 0
    // opens the successor at position 1.
    std::vector<Device*> list = Enumerated();
    if (index < 0 || size_t(index) >= list.size())
        return kDeviceNotFound;
    Device* device = list[size_t(index)];
    // A device has at most one handle at a time.
    if (!device->canOpen || device->handle)
        return kDeviceNotOpened;
    uintptr_t value = NextHandleValue();
    handles_[value] = device;
    device->handle = reinterpret_cast<void*>(value);
    NoteOpened(device);
    *handle = reinterpret_cast<void*>(value);
    return kOk;
}

Device* DeviceTable::Lookup(void* handle, uint32_t& status) const {
    auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == handles_.end()) {
        status = kInvalidHandle;
        return nullptr;
    }
    // Unplugging leaves the handle known, so it answers an I/O error until it is closed.
    if (!it->second->present) {
        status = kIoError;
        return nullptr;
    }
    status = kOk;
    return it->second;
}

void DeviceTable::Close(void* handle) {
    auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == handles_.end())
        return;
    // Lets the device be opened again. lastOpened_ stays, so Current() still returns a closed
    // device.
    it->second->handle = nullptr;
    handles_.erase(it);
}

Device* DeviceTable::Current() const {
    if (lastOpened_)
        return lastOpened_;
    return devices_.empty() ? nullptr : devices_.front().get();
}

} // namespace zsim
