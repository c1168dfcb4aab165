// Device listing, opening and the information the library gives about a device.
#include "SimFixture.h"

#include <cstring>

namespace {

// With this D2XX flag, FT_ListDevices writes the number of devices through its first argument.
constexpr uint32_t kNumberOnly = 0x80000000u;

uint32_t ListedCount() {
    // The odd starting value exposes a call that reports success without writing the count.
    uint32_t count = 0xDEAD;
    EXPECT_EQ(FT_ListDevices(&count, nullptr, kNumberOnly), 0u);
    return count;
}

using SimDevices = SimTest;

TEST_F(SimDevices, ProgrammerIsListedOnlyAfterItsIdsWereNamed) {
    EXPECT_EQ(ListedCount(), 0u);
    // Vendor and product must both match: naming A600:A004 does not bring the A600:A003 programmer
    // into the list.
    FT_SetVIDPID(0xA600, 0xA004); // another product of the same vendor
    EXPECT_EQ(ListedCount(), 0u);
    FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
    EXPECT_EQ(ListedCount(), 1u);
}

TEST_F(SimDevices, VendorOwnIdsAreListedWithoutBeingNamed) {
    zsim_clear_devices();
    zsim_add_device(0x0403, 0x6014, "FT000001", 1);
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6040002", 1);
    // The one device counted is 0403:6014; the programmer joins it only once its ids are named.
    EXPECT_EQ(ListedCount(), 1u);
    FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
    EXPECT_EQ(ListedCount(), 2u);
}

TEST_F(SimDevices, ListDevicesRefusesFlagsItDoesNotServe) {
    uint32_t count = 7;
    // Status 6 is the D2XX invalid-parameter code. The count keeps its 7, so a refused call leaves
    // the output alone.
    EXPECT_EQ(FT_ListDevices(&count, nullptr, 0x40000001u), 6u);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(FT_ListDevices(nullptr, nullptr, kNumberOnly), 6u);
}

TEST_F(SimDevices, OpenRules) {
    zsim_clear_devices();
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6040001", 1);
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6040002", 0); // held by another program
    FT_SetVIDPID(kProgrammerVid, kProgrammerPid);

    // Each outcome has its own pointer, so the checks below can show that a refused open leaves it
    // null.
    void* first = nullptr;
    void* again = nullptr;
    void* held = nullptr;
    void* missing = nullptr;
    EXPECT_EQ(FT_Open(0, &first), 0u);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(FT_Open(0, &again), 3u) << "already open";
    EXPECT_EQ(FT_Open(1, &held), 3u) << "cannot be opened";
    // Two devices are listed, so 2 is the first index past the end. Status 2 means not found,
    // while 3 means the device is listed but could not be opened.
    EXPECT_EQ(FT_Open(2, &missing), 2u) << "no such index";
    EXPECT_EQ(FT_Open(-1, &missing), 2u);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(FT_Open(0, nullptr), 6u);

    EXPECT_EQ(FT_Close(first), 0u);
    EXPECT_EQ(FT_Close(first), 1u) << "a closed handle is no handle";
    void* reopened = nullptr;
    EXPECT_EQ(FT_Open(0, &reopened), 0u);
    // A caller still holding the old handle therefore cannot reach the reopened device by
    // accident.
    EXPECT_NE(reopened, first) << "handle values are not reused";
    EXPECT_EQ(FT_Close(reopened), 0u);
}

TEST_F(SimDevices, DeviceInfoGivesIdsAndSerial) {
    void* handle = OpenProgrammer();
    uint32_t type = 0, id = 0;
    char serial[64], description[64];
    // Filling the buffer without a terminator means the string comparison passes only if the call
    // writes its own NUL.
    std::memset(serial, 'x', sizeof serial);
    ASSERT_EQ(FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), 0u);
    // The vendor id is in the upper 16 bits and the product id in the lower 16.
    EXPECT_EQ(id, 0xA600A003u);
    EXPECT_STREQ(serial, "A6041234");
}

TEST_F(SimDevices, SerialOfSixtyFourCharactersFillsTheBufferWithoutNul) {
    zsim_clear_devices();
    // The serials are 64, 63 and 71 characters long, at indexes 0, 1 and 2. The distinct last
    // letter shows whether the 64th character really arrives.
    std::string longest(64, 'Q');
    longest[63] = 'Z';
    zsim_add_device(0x0403, 0x6014, longest.c_str(), 1);
    zsim_add_device(0x0403, 0x6014, longest.substr(0, 63).c_str(), 1);
    zsim_add_device(0x0403, 0x6014, (longest + "TOOLONG").c_str(), 1);

    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        void* handle = nullptr;
        ASSERT_EQ(FT_Open(index, &handle), 0u);
        // One byte more than the call may fill; the spare one is a guard that must keep its '#'.
        char serial[65];
        std::memset(serial, '#', sizeof serial);
        uint32_t id = 0;
        ASSERT_EQ(FT_GetDeviceInfo(handle, nullptr, &id, serial, nullptr, nullptr), 0u);
        EXPECT_EQ(serial[64], '#') << "nothing past the 64-byte buffer";
        if (index == 1) {
            // Lengths are given explicitly because a serial of 64 or more characters leaves no NUL
            // to stop at. The 71-character one is cut to its first 64, so it compares equal to the
            // exact fit.
            EXPECT_EQ(std::string(serial, 63), longest.substr(0, 63));
            EXPECT_EQ(serial[63], '\0');
        } else {
            EXPECT_EQ(std::string(serial, 64), longest);
        }
        FT_Close(handle);
    }
}

TEST_F(SimDevices, DeviceInfoListDescribesEveryListedDevice) {
    // The library fills this through a void pointer, so field order and sizes have to match the
    // D2XX device list node. Reordering or resizing a field would shift those after it.
    struct Node {
        uint32_t flags, type, id, locationId;
        char serial[16];
        char description[64];
        void* handle;
    };
    // Opened before the list is built, so that entry 0 has the opened flag and a handle to show.
    // The device added next stays closed for contrast.
    void* handle = OpenProgrammer();
    zsim_add_device(0x0403, 0x6014, "FT000009", 1);
    uint32_t count = 0;
    // The list has to be created before it can be fetched, and its count must fit the two-element
    // array below.
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), 0u);
    ASSERT_EQ(count, 2u);
    Node nodes[2] = {};
    ASSERT_EQ(FT_GetDeviceInfoList(nodes, &count), 0u);
    EXPECT_EQ(nodes[0].id, 0xA600A003u);
    EXPECT_STREQ(nodes[0].serial, "A6041234");
    EXPECT_EQ(nodes[0].flags & 1, 1u) << "opened";
    EXPECT_EQ(nodes[0].handle, handle);
    EXPECT_EQ(nodes[1].id, 0x04036014u);
    EXPECT_EQ(nodes[1].flags & 1, 0u);
    EXPECT_EQ(nodes[1].handle, nullptr);
}

// Every entry point that takes a handle answers a bad one with a status.
TEST_F(SimDevices, BadHandlesGiveAStatusNeverACrash) {
    // Shared arguments for the calls below. They are valid in themselves, which leaves the handle
    // as the reason for a refusal.
    struct Outputs {
        uint8_t bytes[4] = {1, 2, 3, 4};
        uint32_t n = 0;
        uint8_t pins = 0;
        char text[64] = {};
    };
    using Call = uint32_t (*)(void* handle, Outputs& o);
    // The lambdas capture nothing, so they convert to the plain function pointer type Call. A
    // further entry point that takes a handle needs a line here to be covered.
    const std::pair<const char*, Call> calls[] = {
        {"Close", [](void* h, Outputs&) { return FT_Close(h); }},
        {"Read", [](void* h, Outputs& o) { return FT_Read(h, o.bytes, 4, &o.n); }},
        {"Write", [](void* h, Outputs& o) { return FT_Write(h, o.bytes, 4, &o.n); }},
        {"ResetDevice", [](void* h, Outputs&) { return FT_ResetDevice(h); }},
        {"Purge", [](void* h, Outputs&) { return FT_Purge(h, 3); }},
        {"GetQueueStatus", [](void* h, Outputs& o) { return FT_GetQueueStatus(h, &o.n); }},
        {"SetLatencyTimer", [](void* h, Outputs&) { return FT_SetLatencyTimer(h, 2); }},
        {"SetBitMode", [](void* h, Outputs&) { return FT_SetBitMode(h, 0, 0x40); }},
        {"GetBitMode", [](void* h, Outputs& o) { return FT_GetBitMode(h, &o.pins); }},
        {"SetUSBParameters", [](void* h, Outputs&) { return FT_SetUSBParameters(h, 64, 64); }},
        {"GetDeviceInfo",
         [](void* h, Outputs& o) {
             return FT_GetDeviceInfo(h, &o.n, &o.n, o.text, o.text, nullptr);
         }},
        {"SetTimeouts", [](void* h, Outputs&) { return FT_SetTimeouts(h, 1, 1); }},
        {"SetBaudRate", [](void* h, Outputs&) { return FT_SetBaudRate(h, 9600); }},
        {"GetDriverVersion", [](void* h, Outputs& o) { return FT_GetDriverVersion(h, &o.n); }},
        {"StopInTask", [](void* h, Outputs&) { return FT_StopInTask(h); }},
        {"RestartInTask", [](void* h, Outputs&) { return FT_RestartInTask(h); }},
    };
    OpenProgrammer(); // a valid handle exists, and the bad ones must not reach it
    Outputs outputs;
    // Three kinds of bad handle: null, a value that is no usable address, and a pointer to real
    // memory that was never a handle. The last two would get past a plain null check.
    for (void* bad : {static_cast<void*>(nullptr), reinterpret_cast<void*>(uintptr_t(1)),
                      static_cast<void*>(&outputs)}) {
        for (auto [name, call] : calls) {
            SCOPED_TRACE(name);
            EXPECT_EQ(call(bad, outputs), 1u);
        }
    }
    // Several calls share n as their output, so a single write to it by a refused call would show
    // here. The queue check after it covers the valid handle opened above.
    EXPECT_EQ(outputs.n, 0u);
    EXPECT_EQ(zsim_queued_bytes(), 0u);
}

} // namespace
