// The control and observation API of ZorvaSim.h. The device-specific calls act on
// the device opened last, else the first one, and do nothing without a device.
#include "ZorvaSim.h"

#include "Environment.h"
#include "Instance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "SimExport.h"

namespace {

using zsim::Device;
using zsim::Programmer;

// Runs action on the current device under the lock.
template <typename Action> void OnCurrent(Action action) {
    // The lock stays held while action runs, so action must work through its reference and not
    // call the functions below, which take the same lock. The device pointer must not be kept
    // afterwards, since another thread may then clear the devices.
    std::lock_guard lock(zsim::InstanceLock());
    if (Device* device = zsim::Instance().devices.Current())
        action(*device);
}

// Reads from the current device under the lock; zero without a device.
template <typename Read> auto FromCurrent(Read read) {
    std::lock_guard lock(zsim::InstanceLock());
    Device* device = zsim::Instance().devices.Current();
    // The fallback is a value-initialized result of the type read returns: 0 for a number, null
    // for a handle. Callers cannot tell it from a real zero.
    return device ? read(*device) : decltype(read(*device)){};
}

// Follows the chain from bridge to FPGA to programmer. Call it with the lock held, as the actions
// passed to OnCurrent and FromCurrent do.
Programmer& ProgrammerOf(Device& device) {
    return device.bridge.GetFpga().GetProgrammer();
}

bool ValidPin(int pin) {
    return pin >= 0 && pin < zsim::kPinCount;
}

// The comparison alone already turns away NaN and negative values, but it would let positive
// infinity through, hence isfinite. Zero is accepted.
bool ValidAmount(double amount) {
    return std::isfinite(amount) && amount >= 0;
}

} // namespace

ZSIM_EXPORT void zsim_unset_environment(void) {
    // Takes no lock because it changes the process environment and not the simulator. Other
    // threads must not read the environment meanwhile, and whatever should see it cleared has to
    // run afterwards.
    for (const char* name : zsim::EnvironmentVariables())
#ifdef _WIN32
        _putenv_s(name, ""); // an empty value removes the variable
#else
        unsetenv(name);
#endif
}

ZSIM_EXPORT void zsim_reset(void) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().Reset();
}

ZSIM_EXPORT void zsim_clear_devices(void) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().devices.Clear();
}

ZSIM_EXPORT int zsim_add_device(uint32_t vid, uint32_t pid, const char* serial, int canOpen) {
    std::lock_guard lock(zsim::InstanceLock());
    // A null serial is stored as an empty one, since a string cannot be built from null.
    return zsim::Instance().devices.Add(vid, pid, serial ? serial : "", canOpen != 0);
}

ZSIM_EXPORT size_t zsim_event_count(void) {
    std::lock_guard lock(zsim::InstanceLock());
    return zsim::Instance().trace.Count();
}

ZSIM_EXPORT const char* zsim_event_name(size_t index) {
    std::lock_guard lock(zsim::InstanceLock());
    const zsim::Trace& trace = zsim::Instance().trace;
    // An index past the end gives an empty string and not null, so the result can be compared
    // directly.
    return index < trace.Count() ? trace.At(index).name : "";
}

ZSIM_EXPORT uint32_t zsim_event_status(size_t index) {
    std::lock_guard lock(zsim::InstanceLock());
    const zsim::Trace& trace = zsim::Instance().trace;
    // Past the end this gives 0, which is also FT_OK in D2XX, so bound the index with
    // zsim_event_count first.
    return index < trace.Count() ? trace.At(index).status : 0;
}

// Returns the full recorded size, not the number copied. With 10 bytes recorded and a capacity of
// 4, it copies 4 and returns 10; a null out copies nothing, which lets a caller ask for the size
// first.
ZSIM_EXPORT size_t zsim_event_bytes(size_t index, uint8_t* out, size_t capacity) {
    std::lock_guard lock(zsim::InstanceLock());
    const zsim::Trace& trace = zsim::Instance().trace;
    if (index >= trace.Count())
        return 0;
    const std::vector<uint8_t>& bytes = trace.At(index).bytes;
    if (out)
        std::copy_n(bytes.begin(), std::min(capacity, bytes.size()), out);
    return bytes.size();
}

ZSIM_EXPORT void zsim_clear_trace(void) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().trace.Clear();
}

ZSIM_EXPORT void zsim_fail_write(unsigned nth) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().faults.FailWrite(nth);
}

ZSIM_EXPORT void zsim_short_write(unsigned nth) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().faults.ShortenWrite(nth);
}

// Call asks for armed failures by names such as "FT_Write", so entryPoint takes that form, without
// the lin_ prefix. Null arms nothing.
ZSIM_EXPORT void zsim_fail_next(const char* entryPoint) {
    std::lock_guard lock(zsim::InstanceLock());
    if (entryPoint)
        zsim::Instance().faults.FailNext(entryPoint);
}

ZSIM_EXPORT void zsim_unplug(void) {
    std::lock_guard lock(zsim::InstanceLock());
    zsim::Instance().Unplug();
}

ZSIM_EXPORT void zsim_replug(const char* serial) {
    std::lock_guard lock(zsim::InstanceLock());
    // Null and "" differ here: null passes no serial at all, while "" passes an empty one.
    zsim::Instance().Replug(serial ? std::optional<std::string>(serial) : std::nullopt);
}

ZSIM_EXPORT void zsim_split_next_reply(unsigned pieces) {
    OnCurrent([&](Device& device) { device.bridge.Queue().SplitNextReply(pieces); });
}

ZSIM_EXPORT void zsim_add_stray_bytes(const uint8_t* bytes, size_t count) {
    // Null is ignored whatever count says.
    if (bytes)
        OnCurrent([&](Device& device) { device.bridge.Queue().AppendStray(bytes, count); });
}

ZSIM_EXPORT void zsim_raise_fault(uint8_t faultReport) {
    OnCurrent([&](Device& device) { ProgrammerOf(device).RaiseFault(faultReport); });
}

ZSIM_EXPORT void zsim_press_button(int pressed) {
    OnCurrent([&](Device& device) { ProgrammerOf(device).PressButton(pressed != 0); });
}

ZSIM_EXPORT void zsim_set_pin_input(int pin, int level) {
    // A pin out of range is dropped silently before the lock is taken. The level is passed on
    // unchecked; SetUpBoard uses 0, 1 and -1 for the same call.
    if (ValidPin(pin))
        OnCurrent([&](Device& device) { ProgrammerOf(device).SetPinInput(pin, level); });
}

ZSIM_EXPORT void zsim_set_memory(uint8_t address, uint8_t value) {
    OnCurrent([&](Device& device) { ProgrammerOf(device).GetMemory().SetByte(address, value); });
}

ZSIM_EXPORT void zsim_set_pin_stuck(int pin, int level) {
    if (ValidPin(pin))
        OnCurrent([&](Device& device) { ProgrammerOf(device).SetPinStuck(pin, level); });
}

ZSIM_EXPORT void zsim_short_pins(int pin, int otherPin) {
    // Both ends must be real pins and differ, so no pin is ever shorted to itself.
    if (ValidPin(pin) && ValidPin(otherPin) && pin != otherPin)
        OnCurrent([&](Device& device) { ProgrammerOf(device).ShortPins(pin, otherPin); });
}

ZSIM_EXPORT void zsim_clear_shorts(void) {
    OnCurrent([](Device& device) { ProgrammerOf(device).ClearShorts(); });
}

ZSIM_EXPORT void zsim_set_supply_error(int supply, double gain, int offsetMillivolts) {
    // Only the gain is checked; the offset may be negative.
    if ((supply == 0 || supply == 1) && ValidAmount(gain))
        OnCurrent([&](Device& device) {
            ProgrammerOf(device).SetSupplyError(supply, {gain, offsetMillivolts});
        });
}

ZSIM_EXPORT void zsim_set_vpp_load(double milliamps) {
    if (ValidAmount(milliamps))
        OnCurrent([&](Device& device) { ProgrammerOf(device).SetVppLoad(milliamps); });
}

ZSIM_EXPORT int zsim_fpga_configured(void) {
    return FromCurrent([](Device& device) { return int(device.bridge.GetFpga().Configured()); });
}

// Works on the bridge directly, so it leaves no trace event and uses up no armed failure. 0 means
// no device or a refused mode: 0x01 is refused and the old mode stays. An accepted mode resets the
// MPSSE engine even if it was already set.
ZSIM_EXPORT int zsim_set_bit_mode(uint8_t mode) {
    return FromCurrent([mode](Device& device) { return int(device.bridge.SetBitMode(mode)); });
}

ZSIM_EXPORT void* zsim_open_handle(void) {
    return FromCurrent([](Device& device) { return device.handle; });
}

// Without a device this gives 0, the same value as kModeReset.
ZSIM_EXPORT int zsim_bit_mode(void) {
    return FromCurrent([](Device& device) { return int(device.bridge.BitMode()); });
}

ZSIM_EXPORT int zsim_led(void) {
    return FromCurrent([](Device& device) { return ProgrammerOf(device).Led(); });
}

ZSIM_EXPORT int zsim_vdd_on(void) {
    return FromCurrent(
        [](Device& device) { return int(ProgrammerOf(device).GetSupplies().VddOn()); });
}

ZSIM_EXPORT int zsim_vpp_on(void) {
    return FromCurrent(
        [](Device& device) { return int(ProgrammerOf(device).GetSupplies().VppOn()); });
}

// A result of 0 can mean a bad channel, no device or a code of 0. The command decoder sets 12-bit
// codes: operand fields 0x1F and 0x7F give 31 * 128 + 127 = 4095.
ZSIM_EXPORT int zsim_dac_code(int channel) {
    if (channel != 0 && channel != 1)
        return 0;
    return FromCurrent(
        [&](Device& device) { return ProgrammerOf(device).GetSupplies().Dac(channel); });
}

// The decoder sets drives as two-bit fields, two pins to an operand: low bits 0110 for pair 1 give
// pin 2 the value 2 and pin 3 the value 1.
ZSIM_EXPORT int zsim_pin_drive(int pin) {
    if (!ValidPin(pin))
        return 0;
    return FromCurrent(
        [&](Device& device) { return int(ProgrammerOf(device).GetPins().Drive(pin)); });
}

ZSIM_EXPORT int zsim_pin_pull(int pin) {
    if (!ValidPin(pin))
        return 0;
    return FromCurrent(
        [&](Device& device) { return int(ProgrammerOf(device).GetPins().Pull(pin)); });
}

ZSIM_EXPORT size_t zsim_queued_bytes(void) {
    return FromCurrent([](Device& device) { return device.bridge.Queue().Total(); });
}

// The clock belongs to the simulator and not to a device, so this also answers when there is none.
ZSIM_EXPORT uint64_t zsim_modelled_ns(void) {
    std::lock_guard lock(zsim::InstanceLock());
    return uint64_t(zsim::Instance().timing.Modelled().count());
}
