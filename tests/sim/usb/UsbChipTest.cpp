// The stand-in's answers through libusb's own API: descriptors, strings, vendor
// requests, bulk packets, interface claims, unplug, the trace file.
#include "UsbSimFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Positions in the device list, in the order SetUp names the devices in ZORVA_SIM_DEVICES. The
// kernel driver calls take the same numbers.
constexpr int kProgrammer = 0, kOtherFtdi = 1;

// USB sends words low byte first, so 0xA600 becomes 0x00, 0xA6.
void PutWord(Bytes& out, uint16_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// The descriptors as they go over the bus.
Bytes Wire(const libusb_device_descriptor& d) {
    Bytes out{d.bLength, d.bDescriptorType};
    PutWord(out, d.bcdUSB);
    out.insert(out.end(),
               {d.bDeviceClass, d.bDeviceSubClass, d.bDeviceProtocol, d.bMaxPacketSize0});
    PutWord(out, d.idVendor);
    PutWord(out, d.idProduct);
    PutWord(out, d.bcdDevice);
    out.insert(out.end(), {d.iManufacturer, d.iProduct, d.iSerialNumber, d.bNumConfigurations});
    return out;
}

// Flattens libusb's tree in bus order: the configuration, then each interface setting followed by
// its endpoints. For these devices that is 9 + 9 + 7 + 7 = 32 bytes, the 0x20 that wTotalLength
// must give. Extra descriptors are not written out.
Bytes Wire(const libusb_config_descriptor& c) {
    Bytes out{c.bLength, c.bDescriptorType};
    PutWord(out, c.wTotalLength);
    out.insert(out.end(), {c.bNumInterfaces, c.bConfigurationValue, c.iConfiguration,
                           c.bmAttributes, c.MaxPower});
    for (int i = 0; i < c.bNumInterfaces; ++i) {
        for (int a = 0; a < c.interface[i].num_altsetting; ++a) {
            const libusb_interface_descriptor& s = c.interface[i].altsetting[a];
            out.insert(out.end(), {s.bLength, s.bDescriptorType, s.bInterfaceNumber,
                                   s.bAlternateSetting, s.bNumEndpoints, s.bInterfaceClass,
                                   s.bInterfaceSubClass, s.bInterfaceProtocol, s.iInterface});
            for (int e = 0; e < s.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& p = s.endpoint[e];
                out.insert(out.end(),
                           {p.bLength, p.bDescriptorType, p.bEndpointAddress, p.bmAttributes});
                PutWord(out, p.wMaxPacketSize);
                out.push_back(p.bInterval);
            }
        }
    }
    return out;
}

// Stray bytes 0, 1, 2, ... as the queued data.
Bytes Counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i % 251);
    return bytes;
}

// IN packets: header, then each payload slice of data in turn.
Bytes Packets(const Bytes& header, const Bytes& data, const std::vector<size_t>& payloads) {
    Bytes out;
    size_t at = 0;
    for (size_t payload : payloads) {
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + payload));
        at += payload;
    }
    return out;
}

// Fixture for the tests that call libusb directly, with one context, one device list and the
// handles opened through Open. The list is taken in SetUp and keeps its device objects through a
// later unplug or reset; several tests depend on that.
class UsbChip : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearSimEnvironment();
        // The device table is set before the reset that reads it, and the list is taken after,
        // which fixes the order behind kProgrammer and kOtherFtdi.
        setenv("ZORVA_SIM_DEVICES", "A600:A003:A6041234,0403:6001:FT0001", 1);
        zsim_reset();
        ASSERT_EQ(libusb_init(&context_), 0);
        ASSERT_EQ(libusb_get_device_list(context_, &list_), 2);
    }
    void TearDown() override {
        // Handles go first, then the list with its references, then the context they both belong
        // to. The environment is cleared before the last reset so that the next test does not
        // inherit these devices.
        for (libusb_device_handle* handle : handles_)
            libusb_close(handle);
        libusb_free_device_list(list_, 1);
        libusb_exit(context_);
        ClearSimEnvironment();
        zsim_reset();
    }
    // Keeps the handle for TearDown to close. A test that closes one itself must take it out of
    // handles_, or it would be closed twice. Gives null when the open fails.
    libusb_device_handle* Open(int device) {
        libusb_device_handle* handle = nullptr;
        EXPECT_EQ(libusb_open(list_[device], &handle), 0);
        if (handle)
            handles_.push_back(handle);
        return handle;
    }
    libusb_device_handle* OpenClaimed(int device) {
        libusb_device_handle* handle = Open(device);
        EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
        return handle;
    }
    // One control request with index 1. The size of data is the length asked for or sent, so an
    // empty one makes a request without a data stage. The result is the byte count or a negative
    // libusb error.
    static int Vendor(libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value,
                      Bytes& data) {
        return libusb_control_transfer(handle, type, request, value, 1, data.data(),
                                       uint16_t(data.size()), 100);
    }
    static Bytes BulkIn(libusb_device_handle* handle, int length) {
        // Filled with 0xEE and then cut to what arrived, so bytes the transfer did not write
        // cannot pass as zeros. The count starts at -1, and std::max keeps an untouched one from
        // becoming a huge size.
        Bytes data(size_t(length), 0xEE);
        int transferred = -1;
        EXPECT_EQ(libusb_bulk_transfer(handle, 0x81, data.data(), length, &transferred, 100), 0);
        data.resize(size_t(std::max(transferred, 0)));
        return data;
    }
    // Takes the bytes by value because libusb wants a pointer it may write through. It returns the
    // status alone; the number of bytes sent is not reported.
    static int BulkOut(libusb_device_handle* handle, Bytes bytes) {
        int transferred = -1;
        return libusb_bulk_transfer(handle, 0x02, bytes.data(), int(bytes.size()), &transferred,
                                    100);
    }
    static void Stray(const Bytes& bytes) { zsim_add_stray_bytes(bytes.data(), bytes.size()); }

    libusb_context* context_ = nullptr;
    libusb_device** list_ = nullptr;
    std::vector<libusb_device_handle*> handles_;
};

TEST_F(UsbChip, DeviceDescriptors) {
    libusb_device_descriptor descriptor{};
    ASSERT_EQ(libusb_get_device_descriptor(list_[kProgrammer], &descriptor), 0);
    // The devices differ in their IDs, in the size of endpoint 0 (64 against 8 bytes) and in
    // bcdDevice, 0x0900 against 0x0600, by which FTDI drivers tell an FT232H from an FT232R.
    EXPECT_EQ(Wire(descriptor), (Bytes{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00, 0xA6,
                                       0x03, 0xA0, 0x00, 0x09, 0x01, 0x02, 0x03, 0x01}));
    ASSERT_EQ(libusb_get_device_descriptor(list_[kOtherFtdi], &descriptor), 0);
    EXPECT_EQ(Wire(descriptor), (Bytes{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x03, 0x04,
                                       0x01, 0x60, 0x00, 0x06, 0x01, 0x02, 0x03, 0x01}));
    EXPECT_EQ(libusb_get_bus_number(list_[kProgrammer]), 1);
    EXPECT_NE(libusb_get_device_address(list_[kProgrammer]),
              libusb_get_device_address(list_[kOtherFtdi]));
}

TEST_F(UsbChip, ConfigurationDescriptors) {
    struct Case {
        int device;
        uint8_t packetLow, packetHigh;
    };
    // Only the bulk packet size differs: 0x0200 is 512 bytes at high speed and 0x0040 is 64 at
    // full speed. The packet tests below follow from these sizes.
    for (Case c : {Case{kProgrammer, 0x00, 0x02}, Case{kOtherFtdi, 0x40, 0x00}}) {
        libusb_config_descriptor* config = nullptr;
        ASSERT_EQ(libusb_get_config_descriptor(list_[c.device], 0, &config), 0);
        EXPECT_EQ(Wire(*config),
                  (Bytes{0x09, 0x02, 0x20, 0x00, 0x01,        0x01,         0x00, 0x80, 0x32, //
                         0x09, 0x04, 0x00, 0x00, 0x02,        0xFF,         0xFF, 0xFF, 0x02, //
                         0x07, 0x05, 0x81, 0x02, c.packetLow, c.packetHigh, 0x00,             //
                         0x07, 0x05, 0x02, 0x02, c.packetLow, c.packetHigh, 0x00}))
            << "device " << c.device;
        libusb_free_config_descriptor(config);
    }
    libusb_config_descriptor* config = nullptr;
    // There is a single configuration, so index 1 is past the end.
    EXPECT_EQ(libusb_get_config_descriptor(list_[kProgrammer], 1, &config), LIBUSB_ERROR_NOT_FOUND);
}

TEST_F(UsbChip, StringDescriptors) {
    struct Case {
        int device;
        uint8_t index;
        int length;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {kProgrammer, 1, 64, 5, "ZORVA"},
        {kProgrammer, 2, 64, 22, "ZORVA simulated bridge"},
        {kProgrammer, 3, 64, 8, "A6041234"},
        {kProgrammer, 3, 5, 4, "A604"}, // cut, room left for the NUL
        {kOtherFtdi, 1, 64, 4, "FTDI"},
        {kOtherFtdi, 2, 64, 15, "FT232R USB UART"},
        {kOtherFtdi, 3, 64, 6, "FT0001"},
        {kProgrammer, 0, 64, LIBUSB_ERROR_INVALID_PARAM, ""},
        {kProgrammer, 4, 64, LIBUSB_ERROR_PIPE, ""},
    };
    libusb_device_handle* handles[2] = {Open(kProgrammer), Open(kOtherFtdi)};
    for (const Case& c : cases) {
        unsigned char text[64];
        // Filled beforehand so that the NUL checked below must come from the call.
        std::fill(std::begin(text), std::end(text), 0xEE);
        int result = libusb_get_string_descriptor_ascii(handles[c.device], c.index, text, c.length);
        EXPECT_EQ(result, c.result) << c.device << '/' << int(c.index);
        if (result >= 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(text), size_t(result)), c.text);
            EXPECT_EQ(text[result], 0) << "NUL-ended";
        }
    }
}

TEST_F(UsbChip, EmptySerialHasNoStringIndex) {
    // The table is replaced and a fresh list taken, as list_ still shows the earlier devices.
    // Index 0 is how USB says that there is no string, so a reader does not ask for one.
    zsim_clear_devices();
    zsim_add_device(0xA600, 0xA003, "", 1);
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(context_, &list), 1);
    libusb_device_descriptor descriptor{};
    ASSERT_EQ(libusb_get_device_descriptor(list[0], &descriptor), 0);
    EXPECT_EQ(descriptor.iSerialNumber, 0);
    libusb_free_device_list(list, 1);
}

TEST_F(UsbChip, VendorRequestsWithAnswers) {
    libusb_device_handle* programmer = Open(kProgrammer);
    libusb_device_handle* other = Open(kOtherFtdi);
    Bytes one(1), two(2), none;
    // 0xC0 requests bring data in and 0x40 requests send it out. The latency is read, set to 2 and
    // read again, so the set request must really reach the chip's state.
    EXPECT_EQ(Vendor(programmer, 0xC0, 0x0A, 0, one), 1);
    EXPECT_EQ(one, (Bytes{16})) << "the chip's default latency";
    EXPECT_EQ(Vendor(programmer, 0x40, 0x09, 2, none), 0);
    EXPECT_EQ(Vendor(programmer, 0xC0, 0x0A, 0, one), 1);
    EXPECT_EQ(one, (Bytes{2}));
    EXPECT_EQ(Vendor(programmer, 0xC0, 0x05, 0, two), 2);
    // The same two status bytes that head each bulk IN packet; they differ between the two chips.
    EXPECT_EQ(two, (Bytes{0x32, 0x60}));
    EXPECT_EQ(Vendor(other, 0xC0, 0x05, 0, two), 2);
    EXPECT_EQ(two, (Bytes{0x01, 0x60}));
    // The high byte of the value is the mode, here 0x20, and the low byte is the pin mask. This
    // mode has to be on for the pin read that follows.
    EXPECT_EQ(Vendor(programmer, 0x40, 0x0B, 0x2000, none), 0);
    EXPECT_EQ(Vendor(programmer, 0xC0, 0x0C, 0, one), 1);
    EXPECT_EQ(one, (Bytes{0x00})) << "CBUS mode, FPGA not configured";
}

TEST_F(UsbChip, RequestsTheChipStalls) {
    struct Case {
        const char* event;
        uint8_t type, request;
        uint16_t value;
        size_t length;
    };
    const Case cases[] = {
        {"control other", 0x40, 0x55, 0, 0},             // no such vendor request
        {"control other", 0x80, 0x06, 0x0100, 18},       // a standard request
        {"control read_pins", 0x40, 0x0C, 0, 0},         // an IN request sent OUT
        {"control set_latency_timer", 0xC0, 0x09, 2, 1}, // an OUT request sent IN
        {"control set_bitmode", 0x40, 0x0B, 0x0100, 0},  // asynchronous bit-bang: not modelled
    };
    libusb_device_handle* programmer = Open(kProgrammer);
    for (const Case& c : cases) {
        // Cleared for each case so that event 0 is the request under test. A refused request still
        // leaves exactly one event.
        zsim_clear_trace();
        Bytes data(c.length);
        EXPECT_EQ(Vendor(programmer, c.type, c.request, c.value, data), LIBUSB_ERROR_PIPE)
            << c.event;
        ASSERT_EQ(zsim_event_count(), 1u);
        EXPECT_STREQ(zsim_event_name(0), c.event);
    }
    // None of the refused requests may have an effect, the bit mode request above all.
    EXPECT_EQ(zsim_bit_mode(), kModeReset);
}

TEST_F(UsbChip, ResetValuesAndTheReceiveQueue) {
    libusb_device_handle* programmer = Open(kProgrammer);
    Bytes none;
    // The value of request 0x00 picks what is dropped: 1 clears what the host sent, 2 clears what
    // waits for the host, and 0 resets the chip and with it that queue. The bytes are put back
    // before the last step, or it would find nothing to clear.
    Stray({1, 2, 3});
    EXPECT_EQ(Vendor(programmer, 0x40, 0x00, 1, none), 0);
    EXPECT_EQ(zsim_queued_bytes(), 3u) << "purging what the host sent keeps what waits for it";
    EXPECT_EQ(Vendor(programmer, 0x40, 0x00, 2, none), 0);
    EXPECT_EQ(zsim_queued_bytes(), 0u);
    Stray({1, 2, 3});
    EXPECT_EQ(Vendor(programmer, 0x40, 0x00, 0, none), 0);
    EXPECT_EQ(zsim_queued_bytes(), 0u);
}

struct PacketCase {
    const char* name;
    int device;
    // Bytes waiting in the chip, against the size of the host's buffer in transfer. The payloads
    // are what should come of the two, without the two header bytes of each packet.
    size_t queued;
    int transfer;
    Bytes header;
    std::vector<size_t> payloads;
};

void PrintTo(const PacketCase& c, std::ostream* os) {
    *os << c.name;
}

class UsbPackets : public UsbChip, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(UsbPackets, EachStartsWithTheModemStatus) {
    const PacketCase& c = GetParam();
    libusb_device_handle* handle = Open(c.device);
    // The result is ignored on purpose: the programmer has no driver to detach and answers
    // LIBUSB_ERROR_NOT_FOUND. For the FT232R the claim below would be busy without it.
    libusb_detach_kernel_driver(handle, 0); // the FT232R's serial driver
    ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
    Bytes data = Counting(c.queued);
    Stray(data);
    EXPECT_EQ(BulkIn(handle, c.transfer), Packets(c.header, data, c.payloads));
}

// A packet carries its size less the two header bytes: 510 of 512, or 62 of 64, so 130 bytes go as
// 62 + 62 + 6. A transfer ends at a packet that is not full or when the buffer is full. With
// exactly 510 bytes queued a lone header must therefore follow to end it. With 1100 queued, two
// full packets fill the 1024 bytes and the other 80 stay in the chip.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbPackets,
    ::testing::Values(
        PacketCase{"NothingQueued", kProgrammer, 0, 4096, {0x32, 0x60}, {0}},
        PacketCase{"FewBytes", kProgrammer, 9, 4096, {0x32, 0x60}, {9}},
        PacketCase{"FullThenShort", kProgrammer, 600, 4096, {0x32, 0x60}, {510, 90}},
        PacketCase{"FullThenHeaderAlone", kProgrammer, 510, 4096, {0x32, 0x60}, {510, 0}},
        PacketCase{"TransferFullNoShortPacket", kProgrammer, 1100, 1024, {0x32, 0x60}, {510, 510}},
        PacketCase{"FullSpeedPackets", kOtherFtdi, 130, 4096, {0x01, 0x60}, {62, 62, 6}}),
    CaseName());

TEST_F(UsbChip, WhatATransferLeavesComesInTheNext) {
    libusb_device_handle* handle = OpenClaimed(kProgrammer);
    Bytes data = Counting(600);
    Stray(data);
    EXPECT_EQ(BulkIn(handle, 512), Packets({0x32, 0x60}, data, {510}));
    // The first transfer had room for one packet, so the next must go on at byte 510 with a header
    // of its own and nothing lost between.
    Bytes rest(data.begin() + 510, data.end());
    EXPECT_EQ(BulkIn(handle, 512), Packets({0x32, 0x60}, rest, {90}));
}

TEST_F(UsbChip, BulkOutFeedsTheBridge) {
    libusb_device_handle* handle = OpenClaimed(kProgrammer);
    Bytes none;
    ASSERT_EQ(Vendor(handle, 0x40, 0x0B, 0x0200, none), 0); // MPSSE
    // 0x81 reads the low pins and 0xAB is no MPSSE command. After the status header come the pin
    // byte 0xFF and then 0xFA, 0xAB, in the order of the commands.
    EXPECT_EQ(BulkOut(handle, {0x81, 0xAB}), 0);
    EXPECT_EQ(BulkIn(handle, 512), (Bytes{0x32, 0x60, 0xFF, 0xFA, 0xAB}))
        << "inputs read high, then the bad-command answer";
    EXPECT_EQ(BulkOut(handle, {0x81}), 0);
    int transferred = -1;
    uint8_t byte = 0x81;
    EXPECT_EQ(libusb_bulk_transfer(handle, 0x03, &byte, 1, &transferred, 100),
              LIBUSB_ERROR_NOT_FOUND);
    // The count is set to 0 even on an error, replacing the -1 it started with.
    EXPECT_EQ(transferred, 0);
}

TEST_F(UsbChip, OneHandleHoldsTheInterface) {
    libusb_device_handle* first = Open(kProgrammer);
    libusb_device_handle* second = Open(kProgrammer);
    EXPECT_EQ(libusb_claim_interface(first, 0), 0);
    EXPECT_EQ(libusb_claim_interface(second, 0), LIBUSB_ERROR_BUSY);
    // A transfer on an interface that another handle holds is refused just like a second claim.
    // Setting the configuration is refused too while a claim stands, even for the handle that
    // holds it.
    EXPECT_EQ(BulkOut(second, {0x16}), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_set_configuration(first, 1), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_release_interface(second, 0), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(libusb_release_interface(first, 0), 0);
    EXPECT_EQ(libusb_claim_interface(second, 0), 0);
    libusb_close(second);
    // The test closed this handle itself. It was opened last, so it is the last entry, and
    // TearDown must not close it again.
    handles_.pop_back();
    EXPECT_EQ(libusb_claim_interface(first, 0), 0) << "closing gave the claim up";
    EXPECT_EQ(libusb_claim_interface(first, 1), LIBUSB_ERROR_NOT_FOUND);
    int configuration = 0;
    EXPECT_EQ(libusb_get_configuration(first, &configuration), 0);
    EXPECT_EQ(configuration, 1);
}

TEST_F(UsbChip, KernelDriverOfTheOtherFtdiDevice) {
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kProgrammer), 0);
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 1);
    EXPECT_EQ(zsim_usb_kernel_driver_attached(2), -1);
    // The kernel's serial driver holds this device, so claims and transfers are busy until it is
    // detached. With auto-detach on, the claim takes the driver off and the release puts it back.
    // With it off, a driver detached by hand is not put back by a release.
    libusb_device_handle* handle = Open(kOtherFtdi);
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(BulkOut(handle, {0x00}), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_set_auto_detach_kernel_driver(handle, 1), 0);
    EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 0);
    EXPECT_EQ(libusb_release_interface(handle, 0), 0);
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 1) << "auto-detach gives it back";
    EXPECT_EQ(libusb_set_auto_detach_kernel_driver(handle, 0), 0);
    EXPECT_EQ(libusb_detach_kernel_driver(handle, 0), 0);
    EXPECT_EQ(libusb_detach_kernel_driver(handle, 0), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
    EXPECT_EQ(libusb_release_interface(handle, 0), 0);
    EXPECT_EQ(zsim_usb_kernel_driver_attached(kOtherFtdi), 0) << "detached by hand stays so";
    // The programmer never had a driver, so there is none to detach.
    EXPECT_EQ(libusb_detach_kernel_driver(Open(kProgrammer), 0), LIBUSB_ERROR_NOT_FOUND);
}

TEST_F(UsbChip, UnpluggedDevicesAnswerNoDevice) {
    libusb_device_handle* handle = OpenClaimed(kProgrammer);
    // The handle and the device object stay valid memory after this, and each call on them must
    // fail cleanly. TearDown still closes the handle and frees the list.
    zsim_unplug();
    Bytes one(1);
    EXPECT_EQ(BulkOut(handle, {0x16}), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(Vendor(handle, 0xC0, 0x0C, 0, one), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_ERROR_NO_DEVICE);
    libusb_device_handle* again = nullptr;
    EXPECT_EQ(libusb_open(list_[kProgrammer], &again), LIBUSB_ERROR_NO_DEVICE);
    libusb_device_descriptor descriptor{};
    // The descriptor was stored when the device was listed, so reading it needs no device. A new
    // list is empty all the same.
    EXPECT_EQ(libusb_get_device_descriptor(list_[kProgrammer], &descriptor), 0)
        << "kept from the enumeration";
    EXPECT_EQ(descriptor.idVendor, 0xA600);
    libusb_device** list = nullptr;
    EXPECT_EQ(libusb_get_device_list(context_, &list), 0);
    libusb_free_device_list(list, 1);
}

TEST_F(UsbChip, HandlesFromBeforeAResetReachNothing) {
    libusb_device_handle* handle = OpenClaimed(kProgrammer);
    // The reset builds a new device table, so the handle belongs to a device that is gone even
    // though one just like it is present.
    zsim_reset();
    EXPECT_EQ(BulkOut(handle, {0x16}), LIBUSB_ERROR_NO_DEVICE);
    size_t last = zsim_event_count() - 1;
    EXPECT_EQ(zsim_usb_event_device(last), -1) << "its device has left the table";
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(context_, &list), 2);
    // list_ still holds the old object, so its address cannot have been used again and differing
    // pointers do mean differing objects.
    EXPECT_NE(list[kProgrammer], list_[kProgrammer]) << "the new device is a new object";
    libusb_free_device_list(list, 1);
}

TEST_F(UsbChip, AsynchronousApiIsNotOffered) {
    // Leaves out the init and list calls of SetUp, so that the record holds the six calls below.
    zsim_clear_trace();
    EXPECT_EQ(libusb_alloc_transfer(0), nullptr);
    EXPECT_EQ(libusb_submit_transfer(nullptr), LIBUSB_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(libusb_cancel_transfer(nullptr), LIBUSB_ERROR_NOT_SUPPORTED);
    libusb_free_transfer(nullptr);
    timeval tv{0, 0};
    int completed = 0;
    EXPECT_EQ(libusb_handle_events_timeout(context_, &tv), LIBUSB_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(libusb_handle_events_timeout_completed(context_, &tv, &completed),
              LIBUSB_ERROR_NOT_SUPPORTED);
    // Events store the status unsigned, so the negative libusb error is converted in the same way
    // for the comparison.
    uint32_t notSupported = Status(LIBUSB_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(TraceEvents(),
              (std::vector<Event>{{"libusb_alloc_transfer", notSupported, {}},
                                  {"libusb_submit_transfer", notSupported, {}},
                                  {"libusb_cancel_transfer", notSupported, {}},
                                  {"libusb_free_transfer", 0, {}},
                                  {"libusb_handle_events_timeout", notSupported, {}},
                                  {"libusb_handle_events_timeout_completed", notSupported, {}}}));
}

TEST_F(UsbChip, TraceFileHasOneLinePerCall) {
    char path[] = "/tmp/zorva-usb-trace-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp creates and opens the file; only the name is needed, since the simulator opens it
    // itself at the reset.
    close(fd);
    setenv("ZORVA_SIM_TRACE", path, 1);
    zsim_reset();
    // The reset replaced the devices, so those in list_ no longer answer and the test takes a list
    // of its own.
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(context_, &list), 2);
    libusb_device_handle* handle = nullptr;
    ASSERT_EQ(libusb_open(list[kProgrammer], &handle), 0);
    Bytes none, one(1);
    Vendor(handle, 0x40, 0x09, 2, none);
    Vendor(handle, 0xC0, 0x0A, 0, one);
    // The interface is not claimed here. The transfers still work because no other handle or
    // driver holds it, and no claim line appears in the trace.
    BulkOut(handle, {0x16, 0x24});
    BulkIn(handle, 4096);
    libusb_close(handle);
    libusb_free_device_list(list, 1);
    unsetenv("ZORVA_SIM_TRACE");
    // Counted before the reset, which starts a new record. The variable is already unset, so that
    // reset closes the file without opening it again.
    size_t events = zsim_event_count();
    zsim_reset(); // closes the file

    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    std::remove(path);
    // Control lines show the eight setup bytes with words low byte first: type 40, request 09,
    // value 2, index 1, length 0. An IN request adds its result and the data, "1 02" being one
    // byte with the latency set just before. A failed or extra call would change the list.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "libusb_get_device_list -> 2",
                         "libusb_open #0 -> 0",
                         "control set_latency_timer #0 40 09 02 00 01 00 00 00 -> 0",
                         "control get_latency_timer #0 C0 0A 00 00 01 00 01 00 -> 1 02",
                         "bulk_out #0 16 24 -> 0",
                         "bulk_in #0 4096 -> 0 received 2: 32 60",
                         "libusb_close #0 -> 0",
                         "libusb_free_device_list 1 -> 0",
                     }));
    // Ties the two records together: the file has one line for each event held in memory.
    EXPECT_EQ(lines.size(), events);
}

} // namespace
