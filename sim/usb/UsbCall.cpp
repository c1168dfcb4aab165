/*
 * Frames one API call: the constructor takes the simulator's lock, About resolves the caller's
 * pointer to a simulated device, Injected looks for armed failures, and the destructor records the
 * outcome from what these steps left in the members.
 */
#include "UsbCall.h"

namespace zsim {

UsbCall::UsbCall(const char* name) : lock_(InstanceLock()), name_(name) {
    Sim().KeepTime();
}

UsbCall::~UsbCall() {
    Trace& trace = Sim().trace;
    trace.Record(name_, uint32_t(result_), bytes_.data(), bytes_.size(), device_);
    if (!trace.ToFile())
        return;
    std::string subject = device_ >= 0 ? '#' + std::to_string(device_) : std::string();
    if (!subject.empty() && !arguments.empty())
        subject += ' ';
    trace.WriteCall(name_, subject + arguments, std::to_string(result_), results);
}

Device* UsbCall::About(const libusb_device* device, int& status) {
    if (!device || !Bus().Known(device)) {
        status = LIBUSB_ERROR_INVALID_PARAM;
        return nullptr;
    }
    DeviceTable& table = Sim().devices;
    Device* simulated = table.Find(device->deviceId);
    // Set before the presence check, so that a call on an unplugged device is still recorded
    // against it.
    device_ = table.IndexOf(simulated);
    if (!simulated || !simulated->present) {
        status = LIBUSB_ERROR_NO_DEVICE;
        return nullptr;
    }
    status = LIBUSB_SUCCESS;
    return simulated;
}

Device* UsbCall::About(const libusb_device_handle* handle, int& status) {
    if (!handle || !Bus().Known(handle)) {
        status = LIBUSB_ERROR_INVALID_PARAM;
        return nullptr;
    }
    Device* simulated = About(handle->device, status);
    // Comes after the device lookup, so the device is noted, yet the call is refused even when
    // that device is present.
    if (handle->contextEnded) {
        Bus().NoteEndedContextUse();
        status = LIBUSB_ERROR_NO_DEVICE;
        return nullptr;
    }
    return simulated;
}

bool UsbCall::Injected(int status, std::initializer_list<std::string_view> keys) {
    FaultPlan& faults = Sim().faults;
    bool armed = faults.TakeFailNext(name_);
    // Stops taking at the first match: failures armed under the remaining keys stay armed for a
    // later call.
    for (std::string_view key : keys)
        armed = armed || faults.TakeFailNext(key);
    if (armed)
        result_ = status;
    return armed;
}

} // namespace zsim
