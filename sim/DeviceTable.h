#pragma once
// The attached bridge devices, which of them the library enumerates, and the
// handles of the open ones.
#include "Bridge.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

inline constexpr uint32_t kFtdiVendorId = 0x0403;
inline constexpr size_t kSerialCapacity = 64;
// What the bridge calls itself (its USB product string).
inline constexpr char kBridgeDescription[] = "ZORVA simulated bridge";

struct Device {
    uint64_t id = 0; // never reused within a process, so a stale reference finds nothing
    uint32_t vid = 0;
    uint32_t pid = 0;
    std::string serial;
    bool canOpen = true;
    bool present = true;
    bool replaced = false; // it left and came back as another device
    void* handle = nullptr; // null while closed
    Bridge bridge;
};

class DeviceTable {
  public:
    // Removes every device; their handles become invalid.
    void Clear();
    int Add(uint32_t vid, uint32_t pid, const std::string& serial, bool canOpen);
    // Like the vendor's library, IDs other than its own are enumerated only once
    // the host has named them.
    void IncludeIds(uint32_t vid, uint32_t pid);
    void Unplug();
    // Each device that left comes back as a fresh one (a new id and power-up state) with
    // its IDs, and its own serial, except the current device, which takes serial when
    // given. Returns the devices that came back.
    std::vector<Device*> Replug(const std::optional<std::string>& serial);

    std::vector<Device*> Enumerated() const;
    // By its id; null once the device has left the table.
    Device* Find(uint64_t id) const;
    // Its position in the table, or -1.
    int IndexOf(const Device* device) const;
    uint32_t Open(int index, void** handle);
    // Makes device the one the control API acts on.
    void NoteOpened(Device* device) { lastOpened_ = device; }
    // The device of a handle, or null with the status to answer.
    Device* Lookup(void* handle, uint32_t& status) const;
    void Close(void* handle);
    // The device the control API acts on: the one opened last, else the first.
    Device* Current() const;
    const std::vector<std::unique_ptr<Device>>& All() const { return devices_; }

  private:
    std::vector<std::unique_ptr<Device>> devices_;
    std::map<uintptr_t, Device*> handles_;
    Device* lastOpened_ = nullptr;
    bool idsIncluded_ = false;
    uint32_t includedVid_ = 0;
    uint32_t includedPid_ = 0;
};

} // namespace zsim
