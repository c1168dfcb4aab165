// The wrappers' trace lines, exactly, and their pass-through of the calls.
#include "BridgeTestSupport.h"

#include <iomanip>
#include <sstream>

namespace {

// Upper-case hex with at least eight digits, written independently of the binding.
std::string Hex8(uintptr_t value) {
    std::ostringstream text;
    // setw sets a minimum width, so short values are padded and long ones stay whole: 0xD0000
    // gives 000D0000, and 0x123456789AB gives all eleven digits.
    text << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << value;
    return text.str();
}
std::string Hex8(const void* pointer) {
    return Hex8(reinterpret_cast<uintptr_t>(pointer));
}

// Each trace line, with how many calls the fake had logged when it arrived: that
// tells whether the line came before or after the call.
struct TTraced {
    std::string line;
    std::size_t callsBefore;
};

class BridgeTrace : public BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        LoadFake("plain");
        // Set after LoadFake because the callback calls fake.logCount, and after the base SetUp
        // because that clears the observer. The lambda holds this; the base TearDown removes it
        // before the fixture is destroyed.
        SetTraceObserver([this](std::string_view line) {
            traced.push_back({std::string(line), fake.logCount()});
        });
    }
    // The one line the last call traced, checked to come before the call.
    std::string OnlyLineBeforeTheCall() {
        EXPECT_EQ(traced.size(), 1u);
        // EXPECT_EQ reports a failure but goes on, so the empty case has to leave before traced[0]
        // is read.
        if (traced.empty())
            return {};
        // The fake logs a call as soon as it is entered, so a line traced first saw one entry
        // fewer than the log holds now. After an open and a close, the close's line must carry 1
        // while logCount is 2. Tests that make several calls clear traced between them.
        EXPECT_EQ(traced[0].callsBefore, fake.logCount() - 1) << "traced after the call";
        return traced[0].line;
    }

    std::vector<TTraced> traced;
};

// The handle the fake gives for device 0, its base value plus the index. Tests of reads, writes
// and settings use it without opening anything, because the fake ignores the handle in those
// calls.
const FT_HANDLE kDevice0 = reinterpret_cast<FT_HANDLE>(uintptr_t{0xD0000});

} // namespace

TEST_F(BridgeTrace, OpenTracesTheIndexInDecimalAndTheHandleAddress) {
    fake.Add(kProgrammerId, "A6041234");
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(bridge::FT_Open(0, &handle), FT_OK);
    EXPECT_EQ(handle, kDevice0);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Open(0, " + Hex8(&handle) + ")");
    // A 64-bit stack address has more than eight digits; all of them are kept.
    EXPECT_GT(Hex8(&handle).size(), 8u);
}

TEST_F(BridgeTrace, OpenPassesTheStatusThroughAndTracesLargeIndexes) {
    FT_HANDLE handle = nullptr;
    // No device was added, so index 12 fails the fake's range check and the handle is never
    // written.
    EXPECT_EQ(bridge::FT_Open(12, &handle), 2u); // the fake's FT_DEVICE_NOT_FOUND
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Open(12, " + Hex8(&handle) + ")");
    EXPECT_EQ(fake.Log(), std::vector<std::string>{"FT_Open 12"});
}

TEST_F(BridgeTrace, ListDevicesTracesItsThreeArgumentsInEightDigitHex) {
    fake.Add(kProgrammerId, "A6041234");
    DWORD count = 0;
    EXPECT_EQ(bridge::FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_ListDevices(" + Hex8(&count) + ", 00000000, 80000000)");
}

TEST_F(BridgeTrace, DeviceCountTracesItsListDevicesCall) {
    EXPECT_EQ(BridgeDeviceCount(), 0u);
    ASSERT_EQ(traced.size(), 1u);
    const std::string& line = traced[0].line;
    const std::string head = "FT_ListDevices(";
    const std::string tail = ", 00000000, 80000000)";
    // The address that BridgeDeviceCount passes is not known here, so only the fixed text on both
    // sides is compared, and then the form of what lies between. This length check must stop the
    // test, since the unsigned subtraction below would wrap round on a shorter line.
    ASSERT_GT(line.size(), head.size() + tail.size());
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    const std::string address = line.substr(head.size(), line.size() - head.size() - tail.size());
    EXPECT_GE(address.size(), 8u);
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
}

TEST_F(BridgeTrace, CloseTracesTheHandleInAtLeastEightDigits) {
    fake.Add(kProgrammerId, "A6041234");
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(bridge::FT_Open(0, &handle), FT_OK);
    // The open traced a line as well; it is dropped so that OnlyLineBeforeTheCall finds just the
    // one for the close.
    traced.clear();
    EXPECT_EQ(bridge::FT_Close(handle), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Close(000D0000)");

    traced.clear();
    // Far outside the fake's handle range, so the close is refused, and longer than eight digits,
    // so a handle cut to 32 bits would show in the line.
    const auto wide = reinterpret_cast<FT_HANDLE>(uintptr_t{0x123456789AB});
    EXPECT_EQ(bridge::FT_Close(wide), 1u); // the fake's FT_INVALID_HANDLE, passed through
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Close(123456789AB)");
}

TEST_F(BridgeTrace, ReadTracesTheCountInShortHex) {
    unsigned char buffer[72] = {};
    DWORD read = 0;
    EXPECT_EQ(bridge::FT_Read(kDevice0, buffer, 72, &read), FT_OK);
    EXPECT_EQ(read, 72u);
    // 72 is 4 * 16 + 8, hence 48. Unlike the addresses, counts are not padded, so 9 and 0 below
    // stay single digits.
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Read, 48");
    traced.clear();
    EXPECT_EQ(bridge::FT_Read(kDevice0, buffer, 9, &read), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Read, 9");
    traced.clear();
    EXPECT_EQ(bridge::FT_Read(kDevice0, buffer, 0, &read), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Read, 0");
}

TEST_F(BridgeTrace, WriteTracesTheCountInShortUpperCaseHex) {
    const unsigned char buffer[5] = {0x21, 0x80, 0x80, 0x81, 0x90};
    DWORD written = 0;
    EXPECT_EQ(bridge::FT_Write(kDevice0, buffer, 5, &written), FT_OK);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Write, 5");
    traced.clear();
    // The fake does not read the buffer, so a large count costs nothing.
    EXPECT_EQ(bridge::FT_Write(kDevice0, buffer, 65539, &written), FT_OK);
    // 65539 is 65536 + 3, which is 10003 in hex: the count is not cut to 16 bits.
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Write, 10003");
    traced.clear();
    EXPECT_EQ(bridge::FT_Write(kDevice0, buffer, 0xABC, &written), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Write, ABC");
}

TEST_F(BridgeTrace, GetQueueStatusTracesAfterTheCallWithTheCountItLeft) {
    fake.setQueued(9);
    DWORD queued = 0;
    EXPECT_EQ(bridge::FT_GetQueueStatus(kDevice0, &queued), FT_OK);
    EXPECT_EQ(queued, 9u);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].line, "FT_GetQueueStatus, 9");
    // Equal here, not one apart: the number in the line is known only once the call has stored it.
    EXPECT_EQ(traced[0].callsBefore, fake.logCount()) << "traced before the call";

    traced.clear();
    // A value with letters in it shows that this count is in upper-case hex too; 9 reads the same
    // in decimal.
    fake.setQueued(0x1A2B);
    EXPECT_EQ(bridge::FT_GetQueueStatus(kDevice0, &queued), FT_OK);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].line, "FT_GetQueueStatus, 1A2B");
}

TEST_F(BridgeTrace, NamedOnlyWrappersTraceTheirNameAndPassTheArgumentsOn) {
    EXPECT_EQ(bridge::FT_ResetDevice(kDevice0), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_ResetDevice");
    traced.clear();
    EXPECT_EQ(bridge::FT_Purge(kDevice0, 3), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_Purge");
    traced.clear();
    EXPECT_EQ(bridge::FT_SetLatencyTimer(kDevice0, 2), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_SetLatencyTimer");
    traced.clear();
    EXPECT_EQ(bridge::FT_SetTimeouts(kDevice0, 100, 200), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_SetTimeouts");
    // The trace lines leave the arguments out, so the fake's own log, which prints them in
    // decimal, is what proves that they arrived unchanged and in order.
    EXPECT_EQ(fake.Log(),
              (std::vector<std::string>{"FT_ResetDevice", "FT_Purge 3", "FT_SetLatencyTimer 2",
                                        "FT_SetTimeouts 100 200"}));
}

TEST_F(BridgeTrace, GetDeviceInfoTracesItsNameAndFillsTheCallersVariables) {
    fake.Add(kProgrammerId, "A6041234");
    FT_HANDLE handle = nullptr;
    // The fake gives information only for a device that is open, so kDevice0 alone would be
    // refused.
    ASSERT_EQ(bridge::FT_Open(0, &handle), FT_OK);
    traced.clear();
    DWORD type = 0;
    DWORD id = 0;
    // The fake writes 64 bytes to each of these two buffers whatever the text length, so neither
    // may be smaller. The description arrives without a NUL and is therefore not compared as a
    // string.
    char serial[64] = {};
    char description[64] = {};
    EXPECT_EQ(bridge::FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_OK);
    EXPECT_EQ(OnlyLineBeforeTheCall(), "FT_GetDeviceInfo");
    EXPECT_EQ(id, kProgrammerId);
    EXPECT_STREQ(serial, "A6041234");
}

TEST_F(BridgeTrace, TheSlotsCalledDirectlyAreNotTraced) {
    UCHAR mode = 0;
    // Calls through BridgeEntryPoints go past the bridge:: wrappers, so they reach the fake
    // without producing a line.
    EXPECT_EQ(BridgeEntryPoints().FT_SetBitMode(kDevice0, 0, 0x40), FT_OK);
    EXPECT_EQ(BridgeEntryPoints().FT_GetBitMode(kDevice0, &mode), FT_OK);
    EXPECT_EQ(BridgeEntryPoints().FT_SetVIDPID(0xA600, 0xA003), FT_OK);
    EXPECT_TRUE(traced.empty());
}

TEST_F(BridgeTrace, WithoutAnObserverTheHookDropsTheLine) {
    // Replaces the observer from SetUp with an empty one. Both a direct TraceHook call and a
    // wrapper's call must then work with nobody listening.
    SetTraceObserver({});
    TraceHook("FT_Purge");
    EXPECT_EQ(bridge::FT_Purge(kDevice0, 0), FT_OK);
    EXPECT_TRUE(traced.empty());
}
