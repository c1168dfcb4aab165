// The product's path through libftdi on the stand-in, call by call and byte by byte:
// the search, the open, the FPGA configuration, the command stream and the close;
// the other FTDI device on the bus is listed and touched by nothing.
#include "UsbSimFixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Runs the programmer's session through libftdi on the simulated bus and checks it mostly by
// comparing the trace of libusb calls with an expected list. The UsbSession fixture puts two
// devices on the bus, the programmer and a second FTDI device. Tests of configuration, commands
// and close look only at what follows the open or BringUp. UsbWholeSession keeps the trace from
// the first call on, so its tests can tell that the second device is left alone and that the
// asynchronous calls do not occur.
constexpr uint8_t kReset = 0x00, kSetBaudRate = 0x03, kSetLatency = 0x09, kSetBitMode = 0x0B,
                  kReadPins = 0x0C;
// Positions in the ZORVA_SIM_DEVICES list that SetUp sets; trace events name their device by them,
// with -1 for a call tied to neither.
constexpr int kProgrammer = 0, kOtherFtdi = 1;
// The two status bytes that head a bulk-in transfer. libftdi strips them, so they show in the
// trace but not in what Read returns.
const Bytes kIdleHeader{0x32, 0x60};
// Status reply of a programmer just reset: pins low, no button, VDD, VPP and CVPP
// reading 12, 8 and 20 (both supplies off).
const Bytes kResetStatusReply{0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x14};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class UsbSession : public UsbSimTest {
  protected:
    void SetUp() override {
        UsbSimTest::SetUp();
        // Set before the reset, so that the bus starts with both devices. A test that resets again
        // keeps them, as the variable stays set.
        setenv("ZORVA_SIM_DEVICES", "A600:A003:A6041234,0403:6001:FT0001", 1);
        zsim_reset();
    }
};

TEST_F(UsbSession, OpenFollowsTheProductPathCallByCall) {
    ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    EXPECT_EQ(manufacturer_, "ZORVA");
    EXPECT_EQ(description_, "ZORVA simulated bridge");
    EXPECT_EQ(serial_, "A6041234");
    EXPECT_EQ(ctx_->type, TYPE_232H);
    EXPECT_EQ(ctx_->max_packet_size, 512u);
    // The whole trace is compared, so one call more, one less or another order fails. An event
    // holds name, result, bytes and device: the list call returns 2 devices, a string call its
    // length, such as 8 for A6041234. Setup bytes stand in wire order, low byte first, so the
    // divisor 0x04E2 appears as E2 04.
    EXPECT_EQ(
        UsbEvents(),
        (std::vector<UsbEvent>{
            {"libusb_init", 0, {}, -1},
            // ftdi_usb_find_all: every device's descriptor, a reference to the match
            {"libusb_get_device_list", 2, {}, -1},
            {"libusb_get_device_descriptor", 0, {}, kProgrammer},
            {"libusb_ref_device", 0, {}, kProgrammer},
            {"libusb_get_device_descriptor", 0, {}, kOtherFtdi},
            {"libusb_free_device_list", 0, {}, -1},
            // ftdi_usb_get_strings2 opens the device for its strings
            {"libusb_open", 0, {}, kProgrammer},
            {"libusb_get_device_descriptor", 0, {}, kProgrammer},
            {"libusb_get_string_descriptor_ascii", 5, Text("ZORVA"), kProgrammer},
            {"libusb_get_string_descriptor_ascii", 22, Text("ZORVA simulated bridge"), kProgrammer},
            {"libusb_get_string_descriptor_ascii", 8, Text("A6041234"), kProgrammer},
            {"libusb_close", 0, {}, kProgrammer},
            // ftdi_usb_open_dev
            {"libusb_open", 0, {}, kProgrammer},
            {"libusb_get_device_descriptor", 0, {}, kProgrammer},
            {"libusb_get_config_descriptor", 0, {}, kProgrammer},
            {"libusb_free_config_descriptor", 0, {}, -1},
            {"libusb_get_configuration", 0, {}, kProgrammer},
            {"libusb_claim_interface", 0, {}, kProgrammer},
            {"control reset", 0, VendorOut(kReset, 0), kProgrammer},
            {"libusb_get_device_descriptor", 0, {}, kProgrammer},
            {"libusb_get_config_descriptor", 0, {}, kProgrammer},
            {"libusb_free_config_descriptor", 0, {}, -1},
            // 9600 baud = 120 MHz / 10 / 1250 (0x04E2); the index's high byte selects that clock
            {"control set_baudrate",
             0,
             {0x40, 0x03, 0xE2, 0x04, 0x01, 0x02, 0x00, 0x00},
             kProgrammer},
            {"control set_latency_timer", 0, VendorOut(kSetLatency, 2), kProgrammer},
            {"control reset", 0, VendorOut(kReset, 0), kProgrammer},
            {"control reset", 0, VendorOut(kReset, 2), kProgrammer}, // tciflush
            {"control reset", 0, VendorOut(kReset, 1), kProgrammer}, // tcoflush
        }));
}

TEST_F(UsbSession, ConfigurationIsOneBulkOutPerWrite) {
    ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    // Drops the events of the open, so the indices below count from LoadImage's first one.
    zsim_clear_trace();
    Bytes image = MakePlaceholder(kPlaceholderLength);
    ASSERT_NO_FATAL_FAILURE(LoadImage(image));
    // Has to come before the switch to FIFO mode, in which the done line does not show.
    EXPECT_EQ(ReadPins(), 0x08) << "configuration done, on CBUS3";
    SetMode(kModeFifo);
    EXPECT_TRUE(zsim_fpga_configured());
    EXPECT_EQ(zsim_bit_mode(), kModeFifo);

    // The image goes out in chunks of at most 65536 bytes, each behind 0x10 and its length less
    // one, low byte first. After two full chunks 1092 bytes are left, and 1091 is 0x0443, hence 43
    // 04.
    Bytes last(image.end() - 1092, image.end());
    Bytes lastCommand = Join({{0x10, 0x43, 0x04}, last});
    std::vector<UsbEvent> events = UsbEvents();
    // Two mode changes, two pin writes, three chunks, the switch to CBUS mode, the pin read and
    // the switch to FIFO mode. Fatal, as the lines below index up to 9.
    ASSERT_EQ(events.size(), 10u);
    // The high byte of the value is the mode, the low byte the pin mask: 0x0200 is MPSSE, 0x2000
    // CBUS bit-bang, 0x4000 synchronous FIFO.
    EXPECT_EQ(events[0], (UsbEvent{"control set_bitmode", 0, VendorOut(kSetBitMode, 0x0000), 0}));
    EXPECT_EQ(events[1], (UsbEvent{"control set_bitmode", 0, VendorOut(kSetBitMode, 0x0200), 0}));
    // MPSSE command 0x82 sets the upper eight pins, value first, then direction: the top pin, the
    // only output, goes low and then high before any data.
    EXPECT_EQ(events[2], (UsbEvent{"bulk_out", 0, {0x82, 0x00, 0x80}, 0}));
    EXPECT_EQ(events[3], (UsbEvent{"bulk_out", 0, {0x82, 0x80, 0x80}, 0}));
    for (size_t chunk = 0; chunk < 2; ++chunk) {
        const UsbEvent& write = events[4 + chunk];
        EXPECT_EQ(write.name, "bulk_out");
        // 65536 image bytes plus the three of the header. Fatal, as the comparisons below need at
        // least those three.
        ASSERT_EQ(write.bytes.size(), 65539u);
        EXPECT_EQ(Bytes(write.bytes.begin(), write.bytes.begin() + 3), (Bytes{0x10, 0xFF, 0xFF}));
        EXPECT_TRUE(std::equal(write.bytes.begin() + 3, write.bytes.end(),
                               image.begin() + std::ptrdiff_t(chunk * 65536)))
            << "chunk " << chunk;
    }
    EXPECT_EQ(events[6], (UsbEvent{"bulk_out", 0, lastCommand, 0}));
    EXPECT_EQ(events[7], (UsbEvent{"control set_bitmode", 0, VendorOut(kSetBitMode, 0x2000), 0}));
    EXPECT_EQ(events[8],
              (UsbEvent{"control read_pins", 1, Join({VendorIn(kReadPins, 1), {0x08}}), 0}));
    EXPECT_EQ(events[9], (UsbEvent{"control set_bitmode", 0, VendorOut(kSetBitMode, 0x4000), 0}));
}

TEST_F(UsbSession, CommandStreamRoundTripsThroughBulkTransfers) {
    ASSERT_NO_FATAL_FAILURE(BringUp());
    Write(kResetWordBytes);
    EXPECT_EQ(Poll(), kResetStatusReply);
    // A transfer with the header alone counts as no data: Read returns nothing, yet the trace
    // gains a fourth event.
    EXPECT_EQ(Read(9), Bytes{}) << "nothing more to come";
    EXPECT_EQ(UsbEvents(), (std::vector<UsbEvent>{
                               {"bulk_out", 0, {0x21, 0x80, 0x80, 0x81, 0x90}, 0},
                               {"bulk_out", 0, kStatusPoll, 0},
                               {"bulk_in", 0, Join({kIdleHeader, kResetStatusReply}), 0},
                               {"bulk_in", 0, kIdleHeader, 0},
                           }));
}

TEST_F(UsbSession, CloseReleasesTheInterfaceAndEveryReference) {
    ASSERT_NO_FATAL_FAILURE(BringUp());
    EXPECT_EQ(ftdi_usb_close(ctx_), 0);
    // The teardown is done by hand here so that its trace can be read; clearing open_ and ctx_
    // records that both are already gone.
    open_ = false;
    // Gives back the one reference the search took. It comes before ftdi_free, which ends the
    // libusb context the device belongs to.
    ftdi_list_free(&list_);
    ftdi_free(ctx_);
    ctx_ = nullptr;
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"libusb_release_interface", "libusb_close",
                                                      "libusb_unref_device", "libusb_exit"}));
}

TEST_F(UsbSession, ModelledTimeOfPollsAndQueueChecks) {
    setenv("ZORVA_SIM_USB_TIMING", "count", 1);
    zsim_reset();
    ASSERT_NO_FATAL_FAILURE(BringUp()); // latency 2 ms
    // Takes the difference of the modelled clock around one call, so the time BringUp took drops
    // out and the figures can be compared exactly.
    auto took = [](auto run) {
        uint64_t before = zsim_modelled_ns();
        run();
        return zsim_modelled_ns() - before;
    };
    // The three measurements depend on their order. The first poll finds the latency period long
    // over and costs 2 * 125 us = 250,000 ns; the next two each follow a packet closely and wait
    // out the 2 ms.
    EXPECT_EQ(took([&] { EXPECT_EQ(Poll(), kResetStatusReply); }), 250'000u)
        << "a microframe each way, long after the chip's last packet";
    EXPECT_EQ(took([&] { EXPECT_EQ(Poll(), kResetStatusReply); }), 2'000'000u)
        << "the reply waits a latency period after the one before";
    EXPECT_EQ(took([&] { EXPECT_EQ(Read(9), Bytes{}); }), 2'000'000u)
        << "so does the header alone that says nothing is there";
}

class UsbWholeSession : public UsbSession {
  protected:
    // Everything the product does with the programmer, the trace kept from the start.
    void RunSession() {
        // Open and load are called one by one because the trace after BringUp holds nothing of
        // them.
        ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
        ASSERT_NO_FATAL_FAILURE(LoadImage(MakePlaceholder(kPlaceholderLength)));
        ASSERT_EQ(ReadPins(), 0x08);
        ASSERT_NO_FATAL_FAILURE(SetMode(kModeFifo));
        Write(kResetWordBytes);
        // A failed ASSERT_ leaves only RunSession, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        for (int poll = 0; poll < 3; ++poll)
            ASSERT_EQ(Poll(), kResetStatusReply);
        ASSERT_EQ(ftdi_tciflush(ctx_), 0);
        CloseProgrammer();
        ASSERT_EQ(FindProgrammers(), 1) << "a second search";
    }
};

TEST_F(UsbWholeSession, OtherFtdiDeviceIsListedAndTouchedByNothing) {
    ASSERT_NO_FATAL_FAILURE(RunSession());
    EXPECT_EQ(
        EventNamesAbout(kOtherFtdi),
        (std::vector<std::string>{"libusb_get_device_descriptor", "libusb_get_device_descriptor"}))
        << "its descriptor is read from the enumeration, once per search";
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 1);
}

// Counterpart to the test above: it opens the second device on purpose, to prove that the trace
// and the driver flag would give such an access away.
TEST_F(UsbWholeSession, OpeningTheOtherDeviceWouldShow) {
    ftdi_context* other = ftdi_new(); // as libftdi is by default: detaching the kernel driver
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ftdi_usb_open(other, 0x0403, 0x6001), 0) << ftdi_get_error_string(other);
    EXPECT_EQ(ftdi_usb_close(other), 0);
    ftdi_free(other);
    std::vector<std::string> names = EventNamesAbout(kOtherFtdi);
    for (const char* touch :
         {"libusb_open", "libusb_detach_kernel_driver", "libusb_claim_interface", "control reset"})
        EXPECT_NE(std::find(names.begin(), names.end(), touch), names.end()) << touch;
    // Closing does not attach the driver again, so the flag still tells of the open after the
    // handle is gone.
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 0);
}

TEST_F(UsbWholeSession, NeverReachesTheAsynchronousApi) {
    ASSERT_NO_FATAL_FAILURE(RunSession());
    std::vector<std::string> names = EventNames();
    for (const char* name :
         {"libusb_alloc_transfer", "libusb_submit_transfer", "libusb_cancel_transfer",
          "libusb_free_transfer", "libusb_handle_events_timeout",
          "libusb_handle_events_timeout_completed"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    // Zero counts would prove nothing on an empty trace; this shows that the session's reads were
    // recorded, as synchronous transfers.
    EXPECT_GT(std::count(names.begin(), names.end(), "bulk_in"), 0);
}

} // namespace
