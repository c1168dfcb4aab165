/*
 * Implements the D2XX operations on a table of simulated devices. Calls that take a handle resolve
 * it first, then work on that device's bridge, and the answer goes back as a status with results
 * in the caller's pointers. Writes pass through the fault plan, the bridge, the timing model and
 * the replug plan, in that order. Reset builds the state the others rely on, and settings_ is kept
 * so that returning devices get the same board setup.
 */
#include "Simulator.h"

#include "BoardSetup.h"
#include "D2xxStatus.h"
#include "Environment.h"

#include <algorithm>
#include <cstring>

namespace zsim {
namespace {

constexpr uint32_t kListNumberOnly = 0x80000000u;
constexpr uint32_t kPurgeReceive = 1;
constexpr uint32_t kDeviceType232H = 8;
constexpr uint32_t kFlagOpened = 1;
constexpr uint32_t kFlagHighSpeed = 2;
constexpr uint32_t kDriverVersion = 0x00010000;
// Matches the description array in DeviceListNode. DeviceInfo clears this many bytes, so the
// caller's buffer must be at least this large.
constexpr size_t kDescriptionCapacity = 64;
// The programmer's FT232H: 512-byte packets, each led by two modem-status bytes.
constexpr size_t kPayloadPerPacket = 510;

// Rounds up: 510 bytes need 1 packet, 511 need 2, and 0 need none.
size_t InPackets(size_t bytes) {
    return (bytes + kPayloadPerPacket - 1) / kPayloadPerPacket;
}

// Copies text into a fixed field, NUL-ended when it is shorter than the field.
void CopyText(char* field, size_t capacity, const std::string& text) {
    // The whole field is overwritten, so no old text remains. Text that fills the field gets no
    // NUL, and longer text is cut.
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), std::min(capacity, text.size()));
}

// Runs action on the device of a handle; a bad handle gets its status instead.
template <typename Action>
uint32_t OnDevice(const DeviceTable& devices, void* handle, Action action) {
    // The action never sees a null device. When there is none, the caller gets the status that
    // Lookup stored.
    uint32_t status = kOk;
    Device* device = devices.Lookup(handle, status);
    return device ? action(*device) : status;
}

} // namespace

void Simulator::Reset() {
    devices.Clear();
    faults = FaultPlan();
    trace.Clear();
    Settings settings = ReadEnvironment();
    trace.OpenFile(settings.tracePath);
    timing.Configure(settings.usbTiming);
    // The default device is added only when no list was given; a list that is present but empty
    // leaves the table empty.
    if (settings.devices) {
        for (const DeviceEntry& entry : *settings.devices)
            devices.Add(entry.vid, entry.pid, entry.serial, entry.canOpen);
    } else {
        devices.Add(0xA600, 0xA003, "A6041234", true);
    }
    for (const auto& device : devices.All())
        SetUpBoard(device->bridge.GetFpga().GetProgrammer(), settings);
    // Arming and board setup both read the local settings, so they must come before the move
    // below.
    replug_.Arm(settings.replug, ReplugPlan::Clock::now());
    settings_ = std::move(settings);
}

uint32_t Simulator::Open(int index, void** handle) {
    if (!handle)
        return kInvalidParameter;
    return devices.Open(index, handle);
}

uint32_t Simulator::ListDevices(void* arg1, uint32_t flags) {
    // Only the device count can be asked for; other listing forms are refused.
    if (flags != kListNumberOnly || !arg1)
        return kInvalidParameter;
    *static_cast<uint32_t*>(arg1) = uint32_t(devices.Enumerated().size());
    return kOk;
}

uint32_t Simulator::SetVidPid(uint32_t vid, uint32_t pid) {
    devices.IncludeIds(vid, pid);
    return kOk;
}

uint32_t Simulator::Close(void* handle) {
    uint32_t status = kOk;
    // Called for its status alone. Closing an unplugged device therefore still returns the
    // lookup's error, although the handle is freed.
    devices.Lookup(handle, status);
    if (status != kInvalidHandle)
        devices.Close(handle); // an unplugged device's handle is freed all the same
    return status;
}

uint32_t Simulator::Read(void* handle, uint8_t* buffer, uint32_t count, uint32_t* read) {
    return OnDevice(devices, handle, [&](Device& device) {
        // A null buffer is accepted for a zero-byte read. Timing is charged only for bytes
        // delivered, and it is told whether the last packet was short: 600 bytes make 2 packets
        // with 90 in the last, while 1020 fill 2 exactly.
        if (!read || (!buffer && count > 0))
            return kInvalidParameter;
        *read = uint32_t(device.bridge.Queue().Read(buffer, count));
        // The bytes read are what the driver's last IN transfer brought.
        if (*read > 0)
            timing.In(InPackets(*read), *read % kPayloadPerPacket != 0,
                      std::chrono::milliseconds(device.bridge.LatencyTimer()),
                      device.bridge.lastInPacket);
        return kOk;
    });
}

uint32_t Simulator::Write(void* handle, const uint8_t* data, uint32_t count, uint32_t* written) {
    WriteFault fault = faults.NextWrite(); // every call counts, also a failing one
    return OnDevice(devices, handle, [&](Device& device) {
        if (!written || (!data && count > 0))
            return kInvalidParameter;
        // Returns before the bridge and the replug plan are reached, so a failed write does not
        // count towards unplugging.
        if (fault == WriteFault::Fail) {
            *written = 0;
            return kIoError;
        }
        // Shortening drops the last byte, 5 becoming 4, and the call still returns kOk, so only
        // the written count shows it. The zero check keeps count - 1 from wrapping round.
        uint32_t delivered = fault == WriteFault::Shorten && count > 0 ? count - 1 : count;
        timing.Out(delivered, device.bridge.Write(data, delivered));
        *written = delivered;
        // Comes after the bridge has taken the bytes, so status requests answered during this
        // write count towards the limit.
        UnplugWhenDue(device);
        return kOk;
    });
}

void Simulator::UnplugWhenDue(const Device& device) {
    const Programmer& programmer = device.bridge.GetFpga().GetProgrammer();
    if (replug_.LeavesAfterWrite(programmer.StatusRequests()))
        Unplug();
}

void Simulator::KeepTime() {
    // Spares the clock read when nothing timed is pending.
    if (!replug_.Timed())
        return;
    // One reading serves both checks. Unplug takes its own later time, so a device leaving here
    // with a positive return delay cannot come back in the same call.
    const auto now = ReplugPlan::Clock::now();
    if (replug_.LeavesNow(now))
        Unplug();
    if (replug_.ReturnsNow(now)) {
        replug_.NoteReturned();
        Replug(replug_.ReturnSerial());
    }
}

void Simulator::Unplug() {
    devices.Unplug();
    // Also starts the return delay when the departure was not planned by the clock.
    replug_.NoteLeft(ReplugPlan::Clock::now());
}

void Simulator::Replug(const std::optional<std::string>& serial) {
    for (Device* device : devices.Replug(serial))
        SetUpBoard(device->bridge.GetFpga().GetProgrammer(), settings_);
}

uint32_t Simulator::ResetDevice(void* handle) {
    return OnDevice(devices, handle, [](Device& device) {
        // Drops held pieces as well as readable bytes, but a split armed for the next reply stays
        // armed.
        device.bridge.Queue().Clear();
        return kOk;
    });
}

uint32_t Simulator::Purge(void* handle, uint32_t mask) {
    return OnDevice(devices, handle, [&](Device& device) {
        // Other mask bits are accepted and have no effect.
        if (mask & kPurgeReceive)
            device.bridge.Queue().Clear();
        return kOk;
    });
}

uint32_t Simulator::QueueStatus(void* handle, uint32_t* queued) {
    return OnDevice(devices, handle, [&](Device& device) {
        // Checked before Query, because each query may reveal another held piece and a refused
        // call must not use one up.
        if (!queued)
            return kInvalidParameter;
        *queued = uint32_t(device.bridge.Queue().Query());
        return kOk;
    });
}

uint32_t Simulator::SetBitMode(void* handle, uint8_t mode) {
    return OnDevice(devices, handle, [&](Device& device) {
        // A mode the bridge refuses is reported as an invalid parameter.
        return device.bridge.SetBitMode(mode) ? kOk : kInvalidParameter;
    });
}

uint32_t Simulator::SetLatencyTimer(void* handle, uint8_t milliseconds) {
    return OnDevice(devices, handle, [&](Device& device) {
        device.bridge.SetLatencyTimer(milliseconds);
        return kOk;
    });
}

uint32_t Simulator::GetBitMode(void* handle, uint8_t* pins) {
    return OnDevice(devices, handle, [&](Device& device) {
        if (!pins)
            return kInvalidParameter;
        *pins = device.bridge.PinStates();
        return kOk;
    });
}

uint32_t Simulator::DeviceInfo(void* handle, uint32_t* type, uint32_t* id, char* serial,
                               char* description) {
    return OnDevice(devices, handle, [&](Device& device) {
        // Each output is optional, and a null pointer just skips that field.
        if (type)
            *type = kDeviceType232H;
        // The vendor ID fills the upper 16 bits: 0xA600 and 0xA003 give 0xA600A003.
        if (id)
            *id = device.vid << 16 | device.pid;
        if (serial)
            CopyText(serial, kSerialCapacity, device.serial);
        if (description)
            CopyText(description, kDescriptionCapacity, kBridgeDescription);
        return kOk;
    });
}

uint32_t Simulator::CreateDeviceInfoList(uint32_t* count) {
    if (!count)
        return kInvalidParameter;
    *count = uint32_t(devices.Enumerated().size());
    return kOk;
}

uint32_t Simulator::DeviceInfoList(DeviceListNode* list, uint32_t* count) {
    if (!list || !count)
        return kInvalidParameter;
    // The incoming count is not read as a capacity. The array must have room for every enumerated
    // device, as CreateDeviceInfoList reports it.
    std::vector<Device*> enumerated = devices.Enumerated();
    for (size_t i = 0; i < enumerated.size(); ++i) {
        const Device& device = *enumerated[i];
        DeviceListNode& node = list[i];
        // Held by another program counts as opened, as the library reports it.
        node.flags = kFlagHighSpeed | (device.handle || !device.canOpen ? kFlagOpened : 0);
        node.type = kDeviceType232H;
        node.id = device.vid << 16 | device.pid;
        // Derived from the position in the list: 0x11 for the first device, 0x12 for the second.
        node.locationId = uint32_t(0x11 + i);
        CopyText(node.serial, sizeof node.serial, device.serial);
        CopyText(node.description, sizeof node.description, kBridgeDescription);
        node.handle = device.handle;
    }
    *count = uint32_t(enumerated.size());
    return kOk;
}

uint32_t Simulator::DriverVersion(void* handle, uint32_t* version) {
    return OnDevice(devices, handle, [&](Device&) {
        // The version is the same for every device, but the handle must still be valid.
        if (!version)
            return kInvalidParameter;
        *version = kDriverVersion;
        return kOk;
    });
}

uint32_t Simulator::CheckHandle(void* handle) const {
    return OnDevice(devices, handle, [](Device&) { return kOk; });
}

uint32_t InjectedStatus(const char* entryPoint) {
    // Compares the exact entry point name; all names other than FT_Open get the I/O error.
    return std::strcmp(entryPoint, "FT_Open") == 0 ? kDeviceNotOpened : kIoError;
}

} // namespace zsim
