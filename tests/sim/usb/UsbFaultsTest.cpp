// Every fault the simulator can arm, at USB level, as libftdi's API shows it: armed,
// it shows; then it is gone.
#include "UsbSimFixture.h"

#include <cstdlib>

namespace {

// Arms the simulator's faults through the zsim_ calls and checks which return codes, reply bytes
// and traced transfers libftdi makes of them. Faults within a session are plain functions in a
// table of FaultCase values; each gets the UsbFaultKinds fixture, already brought up, and drives
// it through its public helpers. Faults in the search and the open come from a table of OpenCase
// values that share one test body. The last test sets its fault through the environment, before
// zsim_reset.
class UsbFaultKinds;

// The function pointer takes the fixture and the fixture takes FaultCase as its parameter type,
// hence the forward declaration above.
struct FaultCase {
    const char* name;
    void (*run)(UsbFaultKinds& t);
};

// GoogleTest finds this overload through the argument's namespace; without it a failing case is
// printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Faults during a session: the programmer brought up, the trace empty.
class UsbFaultKinds : public UsbSimTest, public ::testing::WithParamInterface<FaultCase> {
  public:
    void SetUp() override {
        UsbSimTest::SetUp();
        BringUp();
    }
    using UsbSimTest::Poll;
    using UsbSimTest::Read;
    using UsbSimTest::Write;
    // The cases are free functions, so whatever they need of the fixture has to be public here.
    ftdi_context* Context() { return ctx_; }
    // Hands back libftdi's own result, a byte count or a negative code, so that a case can expect
    // a failure.
    int TryWrite(const Bytes& bytes) {
        return ftdi_write_data(ctx_, bytes.data(), int(bytes.size()));
    }
    int TryRead(size_t count) {
        Bytes buffer(count);
        return ftdi_read_data(ctx_, buffer.data(), int(count));
    }
};

TEST_P(UsbFaultKinds, ShowsOnceArmed) {
    GetParam().run(*this);
}

void FailNthBulkOut(UsbFaultKinds& t) {
    zsim_press_button(1);
    // Counted from the arming, so BringUp's writes do not matter: the first write passes, the
    // second fails, the third passes.
    zsim_fail_write(2);
    EXPECT_EQ(t.TryWrite({0x16}), 1);
    EXPECT_EQ(t.TryWrite({0x16, 0x24}), -1);
    EXPECT_EQ(t.TryWrite({0x24}), 1);
    // Asks for four bytes though two are due, so that answers to the failed write would show as
    // extra ones.
    EXPECT_EQ(t.Read(4), (Bytes{0x10, 0x00})) << "the failed transfer reached nothing";
    EXPECT_EQ(EventsNamed("bulk_out"),
              (std::vector<Event>{{"bulk_out", 0, {0x16}},
                                  {"bulk_out", Status(LIBUSB_ERROR_IO), {0x16, 0x24}},
                                  {"bulk_out", 0, {0x24}}}));
}

void ShortBulkOutIsCompletedByLibftdi(UsbFaultKinds& t) {
    zsim_press_button(1);
    // The first transfer takes one of the two bytes, libftdi sends the rest in a second one and
    // returns the sum, 1 + 1 = 2. The trace lists what each transfer was offered, so 0x24 stands
    // in both.
    zsim_short_write(1);
    EXPECT_EQ(t.TryWrite({0x16, 0x24}), 2);
    EXPECT_EQ(t.Read(4), (Bytes{0x10, 0x00})) << "both commands arrived, once each";
    EXPECT_EQ(EventsNamed("bulk_out"),
              (std::vector<Event>{{"bulk_out", 0, {0x16, 0x24}}, {"bulk_out", 0, {0x24}}}));
}

void FailNextBulkOut(UsbFaultKinds& t) {
    zsim_fail_next("bulk_out");
    EXPECT_EQ(t.TryWrite({0x16}), -1);
    EXPECT_EQ(t.TryWrite({0x16}), 1);
    EXPECT_EQ(t.Read(4), (Bytes{0x00}));
}

void FailNextTransferByFunction(UsbFaultKinds& t) {
    // Both faults are armed at once and each waits for its own function. The -2 below is libftdi's
    // code for a latency request that failed; -1 would mean a value out of range.
    zsim_fail_next("libusb_bulk_transfer");
    zsim_fail_next("libusb_control_transfer");
    EXPECT_EQ(t.TryWrite({0x16}), -1);
    EXPECT_EQ(ftdi_set_latency_timer(t.Context(), 2), -2);
    EXPECT_EQ(t.TryWrite({0x16}), 1);
    EXPECT_EQ(ftdi_set_latency_timer(t.Context(), 2), 0);
}

void FailNextBulkIn(UsbFaultKinds& t) {
    t.Write({0x16});
    zsim_fail_next("bulk_in");
    EXPECT_EQ(t.TryRead(1), -1);
    EXPECT_EQ(t.Read(1), (Bytes{0x00})) << "the byte stays queued";
}

void FailNextControl(UsbFaultKinds& t) {
    zsim_fail_next("control");
    EXPECT_EQ(ftdi_set_bitmode(t.Context(), 0, kModeMpsse), -1);
    EXPECT_EQ(zsim_bit_mode(), kModeFifo);
    EXPECT_EQ(ftdi_set_bitmode(t.Context(), 0, kModeMpsse), 0);
    EXPECT_EQ(zsim_bit_mode(), kModeMpsse);
}

void FailNextControlOfOneRequest(UsbFaultKinds& t) {
    // A fault armed for one named request lets other control transfers pass: the latency request
    // succeeds and does not use it up.
    zsim_fail_next("control read_pins");
    EXPECT_EQ(ftdi_set_latency_timer(t.Context(), 2), 0);
    // Starts at a value the pins do not give, so the 0x00 below must come from the read that
    // succeeded.
    uint8_t pins = 0xEE;
    EXPECT_EQ(ftdi_read_pins(t.Context(), &pins), -1);
    EXPECT_EQ(ftdi_read_pins(t.Context(), &pins), 0);
    EXPECT_EQ(pins, 0x00) << "FIFO mode does not show the done line";
}

void SplitReplyAcrossInTransfers(UsbFaultKinds& t) {
    // Two transfers share the nine bytes as 5 and 4. libftdi strips the two status bytes heading
    // each, so Poll returns a whole reply and only the trace shows the split.
    zsim_split_next_reply(2);
    Bytes reply = t.Poll();
    // Fatal, since begin() + 5 would run past the end of a shorter reply.
    ASSERT_EQ(reply.size(), 9u);
    Bytes first{0x32, 0x60}, second{0x32, 0x60};
    first.insert(first.end(), reply.begin(), reply.begin() + 5);
    second.insert(second.end(), reply.begin() + 5, reply.end());
    EXPECT_EQ(EventsNamed("bulk_in"),
              (std::vector<Event>{{"bulk_in", 0, first}, {"bulk_in", 0, second}}));
}

void StrayBytesComeFirst(UsbFaultKinds& t) {
    const uint8_t stray[] = {0xF0, 0xF1};
    zsim_add_stray_bytes(stray, sizeof stray);
    t.Write({0x16});
    EXPECT_EQ(t.Read(8), (Bytes{0xF0, 0xF1, 0x00}));
}

void FaultReport(UsbFaultKinds& t) {
    zsim_raise_fault(0x82);
    // The fault code takes the place of the ninth status byte; once cleared, the byte reads 0x14,
    // as after a reset.
    EXPECT_EQ(t.Poll()[8], 0x82);
    t.Write({0x21, 0x80, 0x80, 0x81, 0x92}); // clear the fault
    EXPECT_EQ(t.Poll()[8], 0x14);
}

void Button(UsbFaultKinds& t) {
    zsim_press_button(1);
    EXPECT_EQ(t.Poll()[2], 0x10);
    zsim_press_button(0);
    EXPECT_EQ(t.Poll()[2], 0x00);
}

void PinInputs(UsbFaultKinds& t) {
    zsim_set_pin_input(7, 1); // T
    zsim_set_pin_input(2, 1); // I
    Bytes reply = t.Poll();
    EXPECT_EQ(reply[0], 0x04);
    EXPECT_EQ(reply[1], 0x08);
}

void MemoryByte(UsbFaultKinds& t) {
    zsim_set_memory(32, 0xC5);
    t.Write({0x21, 0x80, 0x80, 0xC1, 0x93, 0x25}); // address 32, then read it
    // The byte comes back in two parts, low seven bits first: 0xC5 gives 0x45, then its top bit as
    // 0x01 (0x80 + 0x45 = 0xC5).
    EXPECT_EQ(t.Read(2), (Bytes{0x45, 0x01}));
}

void Unplug(UsbFaultKinds& t) {
    EXPECT_EQ(t.Poll().size(), 9u);
    zsim_unplug();
    // libftdi answers a failed bulk write with -1 whatever the cause, but passes libusb's code
    // through on a read: -4 here is LIBUSB_ERROR_NO_DEVICE, where FailNextBulkIn gets -1.
    EXPECT_EQ(t.TryWrite({0x16}), -1);
    EXPECT_EQ(t.TryRead(1), -4) << "libftdi tells a vanished device apart";
    uint8_t pins = 0;
    EXPECT_EQ(ftdi_read_pins(t.Context(), &pins), -1);
    // Picks out both bulk directions, so the last two entries are the failed write and read; the
    // pin read is a control transfer and not among them.
    std::vector<Event> transfers = EventsNamed("bulk");
    ASSERT_GE(transfers.size(), 2u);
    EXPECT_EQ(transfers[transfers.size() - 2],
              (Event{"bulk_out", Status(LIBUSB_ERROR_NO_DEVICE), {0x16}}));
    EXPECT_EQ(transfers.back(), (Event{"bulk_in", Status(LIBUSB_ERROR_NO_DEVICE), {}}));
    ftdi_device_list* list = nullptr;
    EXPECT_EQ(ftdi_usb_find_all(t.Context(), &list, kProgrammerVid, kProgrammerPid), 0);
    ftdi_list_free(&list);
}

// A case function runs only if it is listed here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UsbFaultKinds,
    ::testing::Values(FaultCase{"FailNthBulkOut", FailNthBulkOut},
                      FaultCase{"ShortBulkOutIsCompletedByLibftdi",
                                ShortBulkOutIsCompletedByLibftdi},
                      FaultCase{"FailNextBulkOut", FailNextBulkOut},
                      FaultCase{"FailNextTransferByFunction", FailNextTransferByFunction},
                      FaultCase{"FailNextBulkIn", FailNextBulkIn},
                      FaultCase{"FailNextControl", FailNextControl},
                      FaultCase{"FailNextControlOfOneRequest", FailNextControlOfOneRequest},
                      FaultCase{"SplitReplyAcrossInTransfers", SplitReplyAcrossInTransfers},
                      FaultCase{"StrayBytesComeFirst", StrayBytesComeFirst},
                      FaultCase{"FaultReport", FaultReport}, FaultCase{"Button", Button},
                      FaultCase{"PinInputs", PinInputs}, FaultCase{"MemoryByte", MemoryByte},
                      FaultCase{"Unplug", Unplug}),
    CaseName());

// Faults in the search and the open: what ftdi_usb_open_dev and its kin answer.
struct OpenCase {
    const char* name;
    const char* failNext; // null: none armed
    const char* devices;  // ZORVA_SIM_DEVICES, null: unset
    // Expected result of the search: the number of programmers, or a negative code. Below 1 the
    // test ends there and the two open results are not looked at.
    int findAll;
    int openDev;   // the first open
    int openAgain; // an open right after, with nothing armed
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class UsbOpenFaults : public UsbSimTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(UsbOpenFaults, ShowAtLibftdi) {
    const OpenCase& c = GetParam();
    if (c.devices)
        setenv("ZORVA_SIM_DEVICES", c.devices, 1);
    zsim_reset();
    ASSERT_NO_FATAL_FAILURE(NewContext());
    if (c.failNext)
        zsim_fail_next(c.failNext);
    ASSERT_EQ(FindProgrammers(), c.findAll);
    if (c.findAll < 1)
        return;
    // Opened straight from the list, without reading the strings first: ftdi_usb_get_strings2
    // opens the device too and would use up a fault armed on libusb_open.
    EXPECT_EQ(ftdi_usb_open_dev(ctx_, list_->dev), c.openDev) << ftdi_get_error_string(ctx_);
    if (c.openDev == 0)
        ftdi_usb_close(ctx_);
    EXPECT_EQ(ftdi_usb_open_dev(ctx_, list_->dev), c.openAgain) << ftdi_get_error_string(ctx_);
    // The opens above bypass OpenProgrammer, so open_ is set by hand to match the last one.
    open_ = c.openAgain == 0;
}

// The code of an open names the step that failed: -4 the open, -5 the claim, -6 the reset. The -5
// of FailNextDeviceList comes from the search instead. An armed fault is used up, so the second
// open gives 0, while a device held elsewhere refuses the claim both times.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbOpenFaults,
    ::testing::Values(OpenCase{"Nothing", nullptr, nullptr, 1, 0, 0},
                      OpenCase{"FailNextDeviceList", "libusb_get_device_list", nullptr, -5, 0, 0},
                      OpenCase{"FailNextOpen", "libusb_open", nullptr, 1, -4, 0},
                      OpenCase{"FailNextClaim", "libusb_claim_interface", nullptr, 1, -5, 0},
                      OpenCase{"FailNextResetRequest", "control reset", nullptr, 1, -6, 0},
                      OpenCase{"HeldByAnotherProgram", nullptr, "A600:A003:A6041234:closed", 1, -5,
                               -5},
                      OpenCase{"NoProgrammer", nullptr, "0403:6001:FT0001", 0, 0, 0}),
    CaseName());

TEST_F(UsbSimTest, UnplugAfterPollsFromTheEnvironment) {
    // Counts status polls, not writes, so the image load in BringUp leaves it alone. The second
    // poll is still accepted, but the device is gone before its reply can be read.
    setenv("ZORVA_SIM_UNPLUG_AFTER", "2", 1);
    zsim_reset();
    ASSERT_NO_FATAL_FAILURE(BringUp());
    Bytes reply(9);
    Write(kStatusPoll);
    EXPECT_EQ(ftdi_read_data(ctx_, reply.data(), 9), 9);
    Write(kStatusPoll);
    EXPECT_EQ(ftdi_read_data(ctx_, reply.data(), 9), -4) << "gone after answering the second";
    EXPECT_EQ(ftdi_write_data(ctx_, kStatusPoll.data(), 9), -1);
}

} // namespace
