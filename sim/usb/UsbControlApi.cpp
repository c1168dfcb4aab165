// The observation calls of ZorvaUsbSim.h.
#include "ZorvaUsbSim.h"

#include "Instance.h"
#include "UsbObjects.h"

#include <mutex>

#define ZSIM_EXPORT extern "C" __attribute__((visibility("default")))

ZSIM_EXPORT int zsim_usb_event_device(size_t index) {
    std::lock_guard lock(zsim::InstanceLock());
    const zsim::Trace& trace = zsim::Instance().trace;
    // Count marks the record as read even when the index is out of range, which keeps events
    // coming past the unread limit. A call about no device also gives -1.
    return index < trace.Count() ? trace.At(index).device : -1;
}

ZSIM_EXPORT int zsim_usb_kernel_driver_attached(int device) {
    std::lock_guard lock(zsim::InstanceLock());
    const auto& all = zsim::Instance().devices.All();
    if (device < 0 || size_t(device) >= all.size())
        return -1;
    return zsim::Bus().Port(*all[size_t(device)]).kernelDriver ? 1 : 0;
}

// Fed by UsbCall::About, which notes each use of a handle whose context has ended.
ZSIM_EXPORT size_t zsim_usb_ended_context_uses(void) {
    std::lock_guard lock(zsim::InstanceLock());
    return zsim::Bus().EndedContextUses();
}
