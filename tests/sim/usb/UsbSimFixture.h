#pragma once
// Debian's libftdi1 on top of the stand-in libusb, used as the product will use it:
// the search, the open, the bit modes, whole writes and reads.
#include "SimCommon.h"
#include "ZorvaUsbSim.h"

#include <ftdi.h>
#include <gtest/gtest.h>
#include <libusb.h>

#include <string>
#include <vector>

inline constexpr int kWriteChunk = 65539; // the largest write: a whole image chunk with its command
inline constexpr size_t kImageChunk = 65536;

// A libusb status as the trace records it.
constexpr uint32_t Status(int libusbStatus) {
    return uint32_t(libusbStatus);
}

// Setup stage bytes of an FTDI vendor request to port A: OUT with no data, or IN
// asking for length bytes.
Bytes VendorOut(uint8_t request, uint16_t value);
Bytes VendorIn(uint8_t request, uint16_t length);

// A recorded event with the device it was about (-1: none).
struct UsbEvent {
    std::string name;
    uint32_t status;
    Bytes bytes;
    int device;
    bool operator==(const UsbEvent&) const = default;
};
std::vector<UsbEvent> UsbEvents();
void PrintTo(const UsbEvent& event, std::ostream* os);
Bytes Text(const std::string& text);

// The recorded events whose names start with prefix.
std::vector<Event> EventsNamed(const std::string& prefix);
// Names of the events about one device, in order.
std::vector<std::string> EventNamesAbout(int device);
std::vector<std::string> EventNames();

class UsbSimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // ftdi_new, leaving the kernel's serial driver alone.
    void NewContext();
    // ftdi_usb_find_all for the programmer's IDs; returns its answer.
    int FindProgrammers();
    // The product's open of the first programmer found: its strings, interface A,
    // the open, latency 2, whole writes, a reset and both flushes.
    void OpenProgrammer();
    void CloseProgrammer();

    // ftdi_write_data of all bytes; expects all of them written.
    void Write(const Bytes& bytes);
    // One ftdi_read_data of up to count bytes; expects no error.
    Bytes Read(size_t count);
    void SetMode(uint8_t mode);
    uint8_t ReadPins();
    // The loader's pin and data sequence for image, ending in CBUS mode.
    void LoadImage(const Bytes& image);
    // A configured programmer in FIFO mode with an empty trace.
    void BringUp();
    // The status request written and its nine reply bytes read.
    Bytes Poll();

    ftdi_context* ctx_ = nullptr;
    ftdi_device_list* list_ = nullptr;
    bool open_ = false;
    std::string manufacturer_, description_, serial_;
};
