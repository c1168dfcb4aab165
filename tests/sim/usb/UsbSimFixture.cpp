/*
 * Drives libftdi against the simulated USB library and reads back the trace of what reached it.
 * The free functions build expected setup bytes and turn the trace into values a test can compare;
 * the fixture holds one context, one device list and an open flag. BringUp chains the whole path:
 * context, search, open, image load, FIFO mode. TearDown undoes as much of it as a test reached.
 */
#include "UsbSimFixture.h"

#include <algorithm>

namespace {
constexpr uint16_t kPortA = 1;
} // namespace

// Setup fields are little-endian: value 0x0240 goes out as 40 02.
Bytes VendorOut(uint8_t request, uint16_t value) {
    return {0x40, request, uint8_t(value & 0xFF), uint8_t(value >> 8), kPortA, 0x00, 0x00, 0x00};
}

Bytes VendorIn(uint8_t request, uint16_t length) {
    return {0xC0, request, 0x00, 0x00, kPortA, 0x00, uint8_t(length & 0xFF), uint8_t(length >> 8)};
}

std::vector<UsbEvent> UsbEvents() {
    std::vector<UsbEvent> events;
    // events.size() is still the index of the event being added, because the argument is built
    // before push_back grows the vector. The device matches only while TraceEvents gives one entry
    // per trace event, in order.
    for (const Event& event : TraceEvents())
        events.push_back(
            {event.name, event.status, event.bytes, zsim_usb_event_device(events.size())});
    return events;
}

void PrintTo(const UsbEvent& event, std::ostream* os) {
    PrintTo(Event{event.name, event.status, event.bytes}, os);
    *os << " (device " << event.device << ")";
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::vector<Event> EventsNamed(const std::string& prefix) {
    std::vector<Event> events;
    for (const Event& event : TraceEvents())
        if (event.name.starts_with(prefix))
            events.push_back(event);
    return events;
}

std::vector<std::string> EventNamesAbout(int device) {
    std::vector<std::string> names;
    for (size_t i = 0; i < zsim_event_count(); ++i)
        if (zsim_usb_event_device(i) == device)
            names.emplace_back(zsim_event_name(i));
    return names;
}

std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < zsim_event_count(); ++i)
        names.emplace_back(zsim_event_name(i));
    return names;
}

void UsbSimTest::SetUp() {
    ClearSimEnvironment();
    zsim_reset();
}

// The device is closed before the context that owns its handle is freed; a step the test never
// reached is skipped.
void UsbSimTest::TearDown() {
    CloseProgrammer();
    if (list_)
        ftdi_list_free(&list_);
    if (ctx_)
        ftdi_free(ctx_);
    ClearSimEnvironment();
    zsim_reset();
}

void UsbSimTest::NewContext() {
    ctx_ = ftdi_new();
    ASSERT_NE(ctx_, nullptr);
    // libftdi 1.5 has no setter for it.
    ctx_->module_detach_mode = DONT_DETACH_SIO_MODULE;
}

int UsbSimTest::FindProgrammers() {
    // The search stores a new list in list_, so an earlier one would leak.
    if (list_)
        ftdi_list_free(&list_);
    return ftdi_usb_find_all(ctx_, &list_, kProgrammerVid, kProgrammerPid);
}

void UsbSimTest::OpenProgrammer() {
    if (!ctx_) {
        ASSERT_NO_FATAL_FAILURE(NewContext());
    }
    ASSERT_EQ(FindProgrammers(), 1);
    char manufacturer[64] = {}, description[64] = {}, serial[64] = {};
    ASSERT_EQ(ftdi_usb_get_strings2(ctx_, list_->dev, manufacturer, sizeof manufacturer,
                                    description, sizeof description, serial, sizeof serial),
              0)
        << ftdi_get_error_string(ctx_);
    manufacturer_ = manufacturer;
    description_ = description;
    serial_ = serial;
    // The interface is chosen before the open because the open claims it.
    ASSERT_EQ(ftdi_set_interface(ctx_, INTERFACE_A), 0);
    ASSERT_EQ(ftdi_usb_open_dev(ctx_, list_->dev), 0) << ftdi_get_error_string(ctx_);
    // Set right after the open, so that TearDown closes the device even when one of the settings
    // below fails.
    open_ = true;
    ASSERT_EQ(ftdi_set_latency_timer(ctx_, 2), 0);
    ASSERT_EQ(ftdi_write_data_set_chunksize(ctx_, kWriteChunk), 0);
    ASSERT_EQ(ftdi_usb_reset(ctx_), 0);
    ASSERT_EQ(ftdi_tciflush(ctx_), 0);
    ASSERT_EQ(ftdi_tcoflush(ctx_), 0);
}

void UsbSimTest::CloseProgrammer() {
    if (open_)
        ftdi_usb_close(ctx_);
    open_ = false;
}

void UsbSimTest::Write(const Bytes& bytes) {
    ASSERT_EQ(ftdi_write_data(ctx_, bytes.data(), int(bytes.size())), int(bytes.size()))
        << ftdi_get_error_string(ctx_);
}

// A short read gives a shorter vector; a failed one is reported and gives an empty one.
Bytes UsbSimTest::Read(size_t count) {
    Bytes bytes(count);
    int read = ftdi_read_data(ctx_, bytes.data(), int(count));
    EXPECT_GE(read, 0) << ftdi_get_error_string(ctx_);
    bytes.resize(size_t(std::max(read, 0)));
    return bytes;
}

void UsbSimTest::SetMode(uint8_t mode) {
    ASSERT_EQ(ftdi_set_bitmode(ctx_, 0, mode), 0) << ftdi_get_error_string(ctx_);
}

uint8_t UsbSimTest::ReadPins() {
    uint8_t pins = 0xEE;
    EXPECT_EQ(ftdi_read_pins(ctx_, &pins), 0) << ftdi_get_error_string(ctx_);
    return pins;
}

void UsbSimTest::LoadImage(const Bytes& image) {
    SetMode(kModeReset);
    SetMode(kModeMpsse);
    Write(kProgramPinLow);
    Write(kProgramPinHigh);
    // 70000 bytes go out as chunks of 65536 and 4464; an empty image writes no data.
    for (size_t at = 0; at < image.size(); at += kImageChunk)
        Write(ClockOut(image.data() + at, std::min(kImageChunk, image.size() - at)));
    SetMode(kModeCbus);
}

void UsbSimTest::BringUp() {
    if (!open_) {
        ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    }
    // An ASSERT inside a helper returns only from that helper; this wrapper is what stops BringUp
    // as well.
    ASSERT_NO_FATAL_FAILURE(LoadImage(MakePlaceholder(kPlaceholderLength)));
    ASSERT_EQ(ReadPins(), 0x08);
    ASSERT_NO_FATAL_FAILURE(SetMode(kModeFifo));
    // Tests then see only the events they cause themselves.
    zsim_clear_trace();
}

Bytes UsbSimTest::Poll() {
    Write(kStatusPoll);
    return Read(9);
}
