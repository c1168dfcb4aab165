#pragma once
// The whole simulated setup: the devices, armed faults and the trace, and the D2XX
// operations, each returning the D2XX status of its call.
#include "DeviceTable.h"
#include "Environment.h"
#include "FaultPlan.h"
#include "Replug.h"
#include "Trace.h"
#include "UsbTiming.h"

#include <cstdint>
#include <optional>

namespace zsim {

// One element of FT_GetDeviceInfoList's array, in the vendor's layout.
struct DeviceListNode {
    uint32_t flags;
    uint32_t type;
    uint32_t id;
    uint32_t locationId;
    char serial[16];
    char description[64];
    void* handle;
};

class Simulator {
  public:
    Simulator() { Reset(); }
    // The defaults, then what the environment asks for.
    void Reset();

    uint32_t Open(int index, void** handle);
    uint32_t ListDevices(void* arg1, uint32_t flags);
    uint32_t SetVidPid(uint32_t vid, uint32_t pid);
    uint32_t Close(void* handle);
    uint32_t Read(void* handle, uint8_t* buffer, uint32_t count, uint32_t* read);
    uint32_t Write(void* handle, const uint8_t* data, uint32_t count, uint32_t* written);
    uint32_t ResetDevice(void* handle);
    uint32_t Purge(void* handle, uint32_t mask);
    uint32_t QueueStatus(void* handle, uint32_t* queued);
    uint32_t SetBitMode(void* handle, uint8_t mode);
    uint32_t SetLatencyTimer(void* handle, uint8_t milliseconds);
    uint32_t GetBitMode(void* handle, uint8_t* pins);
    uint32_t DeviceInfo(void* handle, uint32_t* type, uint32_t* id, char* serial,
                        char* description);
    uint32_t CreateDeviceInfoList(uint32_t* count);
    uint32_t DeviceInfoList(DeviceListNode* list, uint32_t* count);
    uint32_t DriverVersion(void* handle, uint32_t* version);
    // The calls that only set something the simulation does not model.
    uint32_t CheckHandle(void* handle) const;

    // Unplugs every device once the programmer has answered the status requests or
    // taken the writes the replug plan allows; called after each write to device.
    void UnplugWhenDue(const Device& device);
    // At the start of every call: what the replug plan's clock says is due.
    void KeepTime();
    void Unplug();
    // See DeviceTable::Replug; the devices that come back are set up as at the start.
    void Replug(const std::optional<std::string>& serial);

    DeviceTable devices;
    FaultPlan faults;
    Trace trace;
    UsbTiming timing;

  private:
    ReplugPlan replug_;
    Settings settings_;
};

// The status a call armed to fail returns.
uint32_t InjectedStatus(const char* entryPoint);

} // namespace zsim
