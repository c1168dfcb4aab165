// The libftdi backend, as the product reaches it (the traced wrappers, the device
// search, the programmer object), with Debian's libftdi1 on the stand-in libusb.
#include "ExpectedBytes.h"
#include "bridge/BridgeLibrary.h"
#include "bridge/DeviceSearch.h"
#include "bridge/FtdiBackend.h"
#include "link/Programmer.h"
#include "resources/FpgaImage.h"
#include "sim/ZorvaSim.h"
#include "sim/usb/ZorvaUsbSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFtdiVendor = 0x0403;
constexpr uint16_t kFtdiSerialProduct = 0x6001;

struct TUsbEvent {
    std::string name;
    uint32_t status;
    TWrite bytes;
    int device;
};

std::vector<TUsbEvent> UsbEventsSince(size_t mark) {
    std::vector<TUsbEvent> events;
    for (size_t i = mark; i < zsim_event_count(); ++i) {
        TWrite bytes(zsim_event_bytes(i, nullptr, 0));
        zsim_event_bytes(i, bytes.data(), bytes.size());
        events.push_back({zsim_event_name(i), zsim_event_status(i), bytes, zsim_usb_event_device(i)});
    }
    return events;
}

TWrites BulkOutsSince(size_t mark) {
    TWrites writes;
    for (const TUsbEvent& event : UsbEventsSince(mark))
        if (event.name == "bulk_out")
            writes.push_back(event.bytes);
    return writes;
}

class FtdiBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        zsim_unset_environment();
        zsim_reset();
        UnloadBridgeLibrary();
        ASSERT_TRUE(LoadBridgeLibrary());
        ASSERT_EQ(BridgeBackendName(), FtdiBackendName()) << "no D2XX library is on this path";
        image_ = BuiltInFpgaImage().value_or(std::vector<uint8_t>{});
    }
    void TearDown() override {
        programmer_.Close();
        UnloadBridgeLibrary();
        zsim_reset();
    }

    std::vector<uint8_t> image_;
    TProgrammer programmer_;
};

TEST_F(FtdiBackend, NamesItselfWithLibftdisVersion) {
    EXPECT_EQ(FtdiBackendName(), "libftdi1 " LIBFTDI1_VERSION);
    EXPECT_EQ(TProgrammer::BackendName(), FtdiBackendName());
}

// Only the programmer's IDs are listed; another FTDI device is neither opened, claimed,
// reset nor taken from its kernel driver.
TEST_F(FtdiBackend, SearchSeesOnlyTheProgrammerAndTouchesNothingElse) {
    const int other = zsim_add_device(kFtdiVendor, kFtdiSerialProduct, "FT9X1Y2Z", 1);
    zsim_add_device(kProgrammerVendorId, kProgrammerProductId, "A6045678", 1);
    const size_t mark = zsim_event_count();
    int32_t found = -1;
    TFTIndexes serials;
    SearchDevices(kProgrammerVendorId, kProgrammerProductId, kProgrammerSerialMask, kAnySerial,
                  nullptr, &found, serials);
    EXPECT_EQ(serials, (TFTIndexes{0x041234, 0x045678}));
    EXPECT_EQ(found, -1) << "two programmers";
    for (const TUsbEvent& event : UsbEventsSince(mark)) {
        if (event.device == other) {
            EXPECT_EQ(event.name, "libusb_get_device_descriptor") << "only its descriptor is read";
        }
    }
    EXPECT_EQ(zsim_usb_kernel_driver_attached(other), 1);

    // Nothing before the IDs are named, whatever is attached.
    UnloadBridgeLibrary();
    ASSERT_TRUE(LoadBridgeLibrary());
    DWORD count = 99;
    EXPECT_EQ(bridge::FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(FtdiBackend, BringsTheProgrammerUpWithWholeWrites) {
    if (!ZORVA_PLACEHOLDER_IMAGE)
        GTEST_SKIP() << "a real image is embedded; the simulator checks only the placeholder";
    const size_t mark = zsim_event_count();
    ASSERT_EQ(programmer_.Open(image_), TOpenStatus::Opened);
    EXPECT_EQ(programmer_.Serial(), 0x041234);
    EXPECT_EQ(zsim_fpga_configured(), 1);
    EXPECT_EQ(programmer_.Calibration().VddRaw5V, 862);

    const TWrites writes = BulkOutsSince(mark);
    const auto chunks =
        std::count_if(writes.begin(), writes.end(), [](const TWrite& w) { return w.size() == 65539; });
    EXPECT_EQ(chunks, 2) << "each full image chunk is one bulk transfer";
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], kResetWord);

    // The latency timer is lowered to 1 ms at the open (and the bring-up), so a queue query
    // with nothing queued is short.
    std::vector<uint8_t> latencies;
    for (const TUsbEvent& event : UsbEventsSince(mark))
        if (event.name == "control set_latency_timer" && event.bytes.size() >= 4)
            latencies.push_back(event.bytes[2]);
    ASSERT_FALSE(latencies.empty());
    EXPECT_EQ(latencies, std::vector<uint8_t>(latencies.size(), 1));
}

// The receive queue is the backend's own buffer: a query tops it up from the chip, a
// read serves from it, a reset or an RX purge empties it.
TEST_F(FtdiBackend, ReceiveBufferStandsInForTheQueue) {
    ASSERT_EQ(programmer_.Open(image_), TOpenStatus::Opened);
    FT_HANDLE handle = nullptr;
    // The programmer's own handle is not visible; a second open is refused, so use a
    // fresh open of the same device after closing it.
    programmer_.Close();
    int32_t found = -1;
    TFTIndexes serials;
    SearchDevices(kProgrammerVendorId, kProgrammerProductId, kProgrammerSerialMask, kAnySerial,
                  nullptr, &found, serials);
    ASSERT_EQ(bridge::FT_Open(found, &handle), FT_OK);
    zsim_set_bit_mode(0x40); // the open reset the chip's mode; the FPGA stays configured

    DWORD written = 0;
    DWORD queued = 0;
    ASSERT_EQ(bridge::FT_Write(handle, kStatusRequestBytes.data(), 9, &written), FT_OK);
    EXPECT_EQ(written, 9u);
    ASSERT_EQ(bridge::FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(queued, 9u);
    uint8_t reply[9]{};
    DWORD read = 0;
    ASSERT_EQ(bridge::FT_Read(handle, reply, 4, &read), FT_OK);
    EXPECT_EQ(read, 4u);
    ASSERT_EQ(bridge::FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(queued, 5u) << "what was not read stays";

    ASSERT_EQ(bridge::FT_Purge(handle, 1), FT_OK);
    ASSERT_EQ(bridge::FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);

    ASSERT_EQ(bridge::FT_Write(handle, kStatusRequestBytes.data(), 9, &written), FT_OK);
    ASSERT_EQ(bridge::FT_GetQueueStatus(handle, &queued), FT_OK);
    ASSERT_EQ(queued, 9u);
    ASSERT_EQ(bridge::FT_ResetDevice(handle), FT_OK);
    ASSERT_EQ(bridge::FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(bridge::FT_Close(handle), FT_OK);
}

// A short transfer is completed by libftdi; a failed one is a failed write.
TEST_F(FtdiBackend, WritesAreWholeOrFailed) {
    ASSERT_EQ(programmer_.Open(image_), TOpenStatus::Opened);
    zsim_short_write(1);
    EXPECT_TRUE(programmer_.SetLed(2));
    EXPECT_EQ(zsim_led(), 2);
    zsim_fail_write(1);
    EXPECT_FALSE(programmer_.SetLed(1));
    EXPECT_EQ(programmer_.Failure(), TLinkFailure::WriteFailed);
}

// The backend keeps its open devices as a D2XX library keeps its handles: one left open
// is closed when the backend is released, and a handle it does not hold is refused.
TEST_F(FtdiBackend, KnowsItsOpenDevicesAndClosesThemWhenReleased) {
    int32_t found = -1;
    TFTIndexes serials;
    SearchDevices(kProgrammerVendorId, kProgrammerProductId, kProgrammerSerialMask, kAnySerial,
                  nullptr, &found, serials);
    FT_HANDLE first = nullptr;
    ASSERT_EQ(bridge::FT_Open(found, &first), FT_OK);
    EXPECT_EQ(bridge::FT_Close(first), FT_OK);
    size_t mark = zsim_event_count();
    EXPECT_EQ(bridge::FT_Close(first), 1u) << "closed already";
    EXPECT_EQ(zsim_event_count(), mark) << "nothing reached the device";

    FT_HANDLE second = nullptr;
    ASSERT_EQ(bridge::FT_Open(found, &second), FT_OK);
    mark = zsim_event_count();
    UnloadBridgeLibrary();
    int closes = 0;
    for (const TUsbEvent& event : UsbEventsSince(mark))
        closes += event.device == found && event.name == "libusb_close" ? 1 : 0;
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(LoadBridgeLibrary());
    EXPECT_EQ(bridge::FT_Close(second), 1u) << "closed with the backend";
}

// An open device's USB handle lives in the libusb context of the device it was opened
// from. Listing again, and listing the unopened way, while a programmer is open must
// leave that context alone: the programmer goes on working, and no call reaches a handle
// whose context was ended.
TEST_F(FtdiBackend, ListingAgainLeavesTheOpenDeviceWorking) {
    const std::vector<std::pair<const char*, std::function<void()>>> listings = {
        {"FT_ListDevices",
         [] {
             DWORD count = 0;
             ASSERT_EQ(bridge::FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
             EXPECT_EQ(count, 1u);
         }},
        {"a listing without opening",
         [] {
             std::vector<TListedDevice> devices;
             ASSERT_TRUE(ListDevicesUnopened(kProgrammerVendorId, kProgrammerProductId,
                                             kProgrammerSerialMask, devices));
             ASSERT_EQ(devices.size(), 1u);
             EXPECT_TRUE(devices[0].busy) << "open here";
         }},
    };
    for (const auto& [what, listAgain] : listings) {
        SCOPED_TRACE(what);
        ASSERT_EQ(programmer_.Open(image_), TOpenStatus::Opened);
        const size_t endedUses = zsim_usb_ended_context_uses();
        listAgain();
        listAgain();
        EXPECT_TRUE(programmer_.SetLed(2));
        EXPECT_EQ(zsim_led(), 2);
        programmer_.Close();
        EXPECT_EQ(zsim_usb_ended_context_uses(), endedUses);
    }
}

// A listing from the descriptors: nothing is reset, configured or written, and a
// programmer that another program holds is listed as busy, with its serial.
TEST_F(FtdiBackend, ListsWithoutOpeningAndTellsABusyProgrammer) {
    zsim_add_device(kProgrammerVendorId, kProgrammerProductId, "A6045678", 0);
    const int other = zsim_add_device(kFtdiVendor, kFtdiSerialProduct, "FT9X1Y2Z", 1);
    const size_t mark = zsim_event_count();
    std::vector<TListedDevice> devices;
    ASSERT_TRUE(ListDevicesUnopened(kProgrammerVendorId, kProgrammerProductId,
                                    kProgrammerSerialMask, devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serial, "A6041234");
    EXPECT_FALSE(devices[0].busy);
    EXPECT_EQ(devices[1].serial, "A6045678");
    EXPECT_TRUE(devices[1].busy);
    for (const TUsbEvent& event : UsbEventsSince(mark)) {
        EXPECT_EQ(event.name.rfind("control ", 0), std::string::npos)
            << event.name << ": no request to the chip (reset, baud rate, bit mode)";
        EXPECT_EQ(event.name.rfind("bulk", 0), std::string::npos) << event.name;
        if (event.device == other) {
            EXPECT_EQ(event.name, "libusb_get_device_descriptor") << "only its descriptor is read";
        }
    }
    // Whatever the listing looked at, the free programmer opens as before.
    EXPECT_EQ(programmer_.Open(image_, 0x041234), TOpenStatus::Opened);
}

TEST_F(FtdiBackend, UnusableWhenLibusbCannotStart) {
    UnloadBridgeLibrary();
    zsim_fail_next("libusb_init");
    EXPECT_FALSE(LoadBridgeLibrary());
    EXPECT_FALSE(BridgeLibraryLoaded());
    EXPECT_EQ(BridgeBackendName(), "");
}

} // namespace
