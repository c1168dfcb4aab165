// Entry points that move data: control transfers to the chip, bulk transfers to and
// from the programmer, and the asynchronous API, which this library does not offer.
#include "BulkIn.h"
#include "InterfaceClaims.h"
#include "Trace.h"
#include "UsbCall.h"
#include "VendorRequests.h"

#include <vector>

namespace {

using zsim::Bus;
using zsim::Device;
using zsim::UsbCall;

// The top bit means "to the host" both in a control request's type and in an endpoint address, so
// both entry points test it.
constexpr uint8_t kDirectionIn = 0x80;
constexpr size_t kSetupLength = 8;

void PutLittleEndian(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

// The setup stage's eight bytes as they go over the bus, then the data the host sends.
std::vector<uint8_t> WireBytes(const zsim::ControlSetup& setup, const uint8_t* outData) {
    std::vector<uint8_t> bytes(kSetupLength);
    bytes[0] = setup.requestType;
    bytes[1] = setup.request;
    // The 16-bit fields go low byte first: type 0x40, request 0x0B, value 0x02FF, index 1 and
    // length 0 become 40 0B FF 02 01 00 00 00.
    PutLittleEndian(&bytes[2], setup.value);
    PutLittleEndian(&bytes[4], setup.index);
    PutLittleEndian(&bytes[6], setup.length);
    // Null for an IN request, and also when the host passes no buffer. The latter is refused only
    // after these bytes are built, so this test keeps it from being read.
    if (outData)
        bytes.insert(bytes.end(), outData, outData + setup.length);
    return bytes;
}

// Relies on libusb_bulk_transfer having ruled out a negative length, missing data and a refused
// claim, and having set *transferred to 0, which is what a failed write leaves there.
int BulkOut(UsbCall& call, Device& device, const uint8_t* data, int length, int* transferred) {
    zsim::Simulator& sim = call.Sim();
    zsim::WriteFault fault = sim.faults.NextWrite(); // every transfer counts, also a failing one
    if (fault == zsim::WriteFault::Fail)
        return LIBUSB_ERROR_IO;
    // A shortened write loses its last byte, so 4 become 3 and the call still succeeds. A write of
    // 0 bytes has none to lose and goes through unchanged.
    int delivered = fault == zsim::WriteFault::Shorten && length > 0 ? length - 1 : length;
    // The write is evaluated as an argument, so the bridge has the bytes before the timing
    // accounts for them.
    sim.timing.Out(size_t(delivered), device.bridge.Write(data, size_t(delivered)));
    *transferred = delivered;
    if (delivered != length)
        call.results = "sent " + std::to_string(delivered);
    // Comes after the delivery, so a transfer that makes the unplug due still reports its bytes
    // and succeeds.
    sim.UnplugWhenDue(device);
    return LIBUSB_SUCCESS;
}

int BulkIn(UsbCall& call, Device& device, uint8_t* data, int length, int* transferred) {
    const zsim::ChipTraits& chip = zsim::TraitsOf(zsim::ChipOf(device));
    zsim::Bridge& bridge = device.bridge;
    size_t filled = zsim::FillInTransfer(bridge.Queue(), chip, data, size_t(length));
    *transferred = int(filled);
    // Rounds up to whole packets: with a packet size of 512, 513 bytes take 2 packets and 512 take
    // 1. Only the former ends in a short packet, which the second argument below reports; 0 bytes
    // give 0 packets and no short one.
    size_t packets = (filled + chip.bulkPacketSize - 1) / chip.bulkPacketSize;
    call.Sim().timing.In(packets, filled % chip.bulkPacketSize != 0,
                         std::chrono::milliseconds(bridge.LatencyTimer()), bridge.lastInPacket);
    call.SetBytes(data, filled);
    call.results = "received " + std::to_string(filled) + ": " + zsim::FormatBytes(data, filled);
    return LIBUSB_SUCCESS;
}

} // namespace

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                            uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                            unsigned int /*timeout*/) {
    UsbCall call(zsim::ControlEventName(requestType, request));
    zsim::ControlSetup setup{requestType, request, value, index, length};
    bool in = (requestType & kDirectionIn) != 0;
    // For an IN request data is the buffer to be filled, so its present contents are kept out of
    // the record.
    std::vector<uint8_t> wire = WireBytes(setup, in ? nullptr : data);
    call.SetBytes(wire.data(), wire.size());
    call.arguments = zsim::FormatBytes(wire.data(), wire.size());
    int status = LIBUSB_SUCCESS;
    Device* device = call.About(handle, status);
    // Tested after the handle lookup but before its outcome, so an injected failure wins over a
    // bad handle's status.
    if (call.Injected(LIBUSB_ERROR_IO, {"control", "libusb_control_transfer"}))
        return LIBUSB_ERROR_IO;
    if (!device)
        return call.Return(status);
    // A null buffer is fine with length 0: an answer is cut to length, so nothing is copied.
    if (length > 0 && !data)
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    int result = zsim::AnswerControl(*device, setup, data);
    // A negative result is an error code, so only a positive one has bytes to add after the setup
    // stage's.
    if (in && result > 0) {
        call.AppendBytes(data, size_t(result));
        call.results = zsim::FormatBytes(data, size_t(result));
    }
    return call.Return(result);
}

int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                         int length, int* transferred, unsigned int /*timeout*/) {
    bool in = (endpoint & kDirectionIn) != 0;
    UsbCall call(in ? "bulk_in" : "bulk_out");
    if (in)
        call.arguments = std::to_string(length);
    else if (data && length > 0) {
        call.SetBytes(data, size_t(length));
        call.arguments = zsim::FormatBytes(data, size_t(length));
    }
    int ignored = 0;
    // Gives the helpers a place to write even when the host passes null, and zeroes it ahead of
    // the checks so that each early return reports 0 bytes.
    int* count = transferred ? transferred : &ignored;
    *count = 0;
    int status = LIBUSB_SUCCESS;
    Device* device = call.About(handle, status);
    if (call.Injected(LIBUSB_ERROR_IO, {"libusb_bulk_transfer"}))
        return LIBUSB_ERROR_IO;
    if (!device)
        return call.Return(status);
    // The direction bit alone is not enough: the full address must be one of the two the chip has.
    if (endpoint != zsim::kEndpointIn && endpoint != zsim::kEndpointOut)
        return call.Return(LIBUSB_ERROR_NOT_FOUND);
    if (length < 0 || (!data && length > 0))
        return call.Return(LIBUSB_ERROR_INVALID_PARAM);
    // Zero means access is granted; any other value is the error to return.
    if (int access = zsim::BulkAccess(*handle, *device, Bus().Port(*device)))
        return call.Return(access);
    return call.Return(in ? BulkIn(call, *device, data, length, count)
                          : BulkOut(call, *device, data, length, count));
}

libusb_transfer* libusb_alloc_transfer(int /*isoPackets*/) {
    UsbCall call("libusb_alloc_transfer");
    // The return type has no room for an error code, so the code goes to the call record and the
    // host sees only null.
    call.Return(LIBUSB_ERROR_NOT_SUPPORTED);
    return nullptr;
}

int libusb_submit_transfer(libusb_transfer* /*transfer*/) {
    UsbCall call("libusb_submit_transfer");
    return call.Return(LIBUSB_ERROR_NOT_SUPPORTED);
}

int libusb_cancel_transfer(libusb_transfer* /*transfer*/) {
    UsbCall call("libusb_cancel_transfer");
    return call.Return(LIBUSB_ERROR_NOT_SUPPORTED);
}

void libusb_free_transfer(libusb_transfer* /*transfer*/) {
    UsbCall call("libusb_free_transfer"); // only null can come back: none was handed out
}

int libusb_handle_events_timeout(libusb_context* /*context*/, timeval* /*tv*/) {
    UsbCall call("libusb_handle_events_timeout");
    return call.Return(LIBUSB_ERROR_NOT_SUPPORTED);
}

int libusb_handle_events_timeout_completed(libusb_context* /*context*/, timeval* /*tv*/,
                                           int* /*completed*/) {
    UsbCall call("libusb_handle_events_timeout_completed");
    return call.Return(LIBUSB_ERROR_NOT_SUPPORTED);
}
