// Built once per backend: ZORVA_TEST_BACKEND_LIBFTDI is 1 for libftdi on the stand-in
// libusb, 0 for the D2XX simulator.
#include "Backend.h"

#include "sim/ZorvaSim.h"
#if ZORVA_TEST_BACKEND_LIBFTDI
#include "sim/usb/ZorvaUsbSim.h"
#endif

#include <string>

namespace {

struct TBackendTraits {
    const char* kind;
    const char* fullName;
    TSimCallNames calls;
    const char* queueQueryCall; // what zsim_fail_next names to fail a queue query
    const char* readCall;       // ... and the read of a reply
    bool readOfQueuedBytesCanFail;
    bool shortWriteFails;
    bool splitReplyTakesOneQueryPerPiece;
    const char* traceWritePrefix; // a trace file line of a write, up to its bytes
    bool traceWriteNamesDevice;   // the prefix is followed by the device's number and a space
};

#if ZORVA_TEST_BACKEND_LIBFTDI
constexpr TBackendTraits kTraits{
    .kind = "libftdi1",
    .fullName = "libftdi1 " LIBFTDI1_VERSION,
    .calls = {"libusb_open", "libusb_close", "bulk_out", "control reset", "control set_bitmode"},
    .queueQueryCall = "bulk_in",
    .readCall = "bulk_in",
    .readOfQueuedBytesCanFail = false,
    .shortWriteFails = false,
    // The backend tops its buffer up with one transfer per query.
    .splitReplyTakesOneQueryPerPiece = true,
    .traceWritePrefix = "bulk_out #",
    .traceWriteNamesDevice = true,
};
#else
constexpr TBackendTraits kTraits{
    .kind = "D2XX",
    .fullName = "D2XX (" ZORVA_D2XX_FILE ")",
    .calls = {"FT_Open", "FT_Close", "FT_Write", "FT_ResetDevice", "FT_SetBitMode"},
    .queueQueryCall = "FT_GetQueueStatus",
    .readCall = "FT_Read",
    .readOfQueuedBytesCanFail = true,
    .shortWriteFails = true,
    .splitReplyTakesOneQueryPerPiece = true,
    .traceWritePrefix = "FT_Write ",
    .traceWriteNamesDevice = false,
};
#endif

bool NameIs(size_t event, std::string_view name) {
    return name == zsim_event_name(event);
}

#if ZORVA_TEST_BACKEND_LIBFTDI
// libftdi's open claims the interface and then resets the chip; that reset is part of
// the open, not a reset the tester asked for.
bool IsResetInsideOpen(size_t event) {
    const int device = zsim_usb_event_device(event);
    for (size_t e = event; e-- > 0;)
        if (zsim_usb_event_device(e) == device)
            return NameIs(e, "libusb_claim_interface");
    return false;
}
#endif

} // namespace

std::string ExpectedBridgeBackendName() {
    return kTraits.fullName;
}

std::string_view BridgeBackendKind() {
    return kTraits.kind;
}

const TSimCallNames& SimCalls() {
    return kTraits.calls;
}

#if ZORVA_TEST_BACKEND_LIBFTDI
// The backend opens only devices with the programmer's IDs, so a transfer about a device
// of the table is the programmer's; one about none (a handle from before a reset) is not.
bool SimEventIsWrite(size_t event) {
    return NameIs(event, kTraits.calls.write) && zsim_usb_event_device(event) >= 0;
}

bool SimEventIsBridgeCall(size_t event) {
    if (NameIs(event, "libusb_get_device_list"))
        return true;
    if (zsim_usb_event_device(event) < 0)
        return false;
    if (NameIs(event, kTraits.calls.resetDevice))
        return !IsResetInsideOpen(event);
    for (const char* name : {kTraits.calls.open, kTraits.calls.close, kTraits.calls.write,
                             kTraits.calls.setBitMode, "bulk_in", "control read_pins"})
        if (NameIs(event, name))
            return true;
    return false;
}
#else
bool SimEventIsWrite(size_t event) {
    return NameIs(event, kTraits.calls.write);
}

bool SimEventIsBridgeCall(size_t) {
    return true;
}
#endif

void FailNextOpen() {
    zsim_fail_next(kTraits.calls.open);
}

void FailNextQueueQuery() {
    zsim_fail_next(kTraits.queueQueryCall);
}

void FailNextRead() {
    zsim_fail_next(kTraits.readCall);
}

bool ReadOfQueuedBytesCanFail() {
    return kTraits.readOfQueuedBytesCanFail;
}

bool ShortWriteFails() {
    return kTraits.shortWriteFails;
}

int QueueQueriesForReplyIn(int pieces) {
    return kTraits.splitReplyTakesOneQueryPerPiece ? pieces : 1;
}

namespace {
std::string TraceWritePrefix(int device) {
    return kTraits.traceWriteNamesDevice
               ? kTraits.traceWritePrefix + std::to_string(device) + " "
               : kTraits.traceWritePrefix;
}
} // namespace

std::string SimTraceLineOfWrite(std::string_view hexBytes, int device) {
    return TraceWritePrefix(device) + std::string(hexBytes) + " -> 0";
}

bool SimTraceLineIsWrite(std::string_view line, int device) {
    return line.rfind(TraceWritePrefix(device), 0) == 0;
}

std::string SimLibraryDir() {
    return ZORVA_SIM_LIBRARY_DIR;
}
