// The tester's own bridge and link code against the simulator, end to end.
#include "LoadedLibraries.h"
#include "SimFixture.h"
#include "SimTrace.h"

#include "bridge/BridgeLibrary.h"
#include "bridge/DeviceSearch.h"
#include "link/CalibrationRead.h"
#include "link/FpgaLoader.h"
#include "link/Protocol.h"
#include "link/StatusReply.h"
#include "resources/FpgaImage.h"

namespace {

template <size_t N> Bytes ToBytes(const std::array<uint8_t, N>& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// Gives empty bytes when no image is built in, so a caller must check for that before using the
// data.
Bytes EmbeddedImage() {
    return BuiltInFpgaImage().value_or(Bytes{});
}

// Starts at event 0, so it returns the writes since the record was last cleared. A test that
// compares the whole list has to call zsim_clear_trace first.
std::vector<Bytes> WrittenBytes() {
    return SimWritesSince(0);
}

class SimTester : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variables go first because the reset is what makes them count; a leftover one would
        // otherwise shape this test's simulator.
        ClearSimEnvironment();
        zsim_reset();
        ASSERT_TRUE(LoadBridgeLibrary());
    }
    void TearDown() override {
        // The handle is closed while the simulator still knows it, since the reset ends open
        // handles. It is null in tests that did not open the programmer.
        if (handle_)
            bridge::FT_Close(handle_);
        zsim_reset();
    }

    // The search the window runs, then FT_Open of what it found.
    void OpenProgrammer() {
        TFTIndexes serials;
        // Starts at -1 so that a search which finds nothing fails the check instead of opening
        // device 0. A failed ASSERT leaves just this helper, so the calling test goes on with a
        // null handle_.
        int32_t index = -1;
        SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, &index, serials);
        ASSERT_EQ(index, 0);
        ASSERT_EQ(bridge::FT_Open(index, &handle_), FT_OK);
    }
    void BringUp() {
        OpenProgrammer();
        ASSERT_TRUE(ConfigureFpga(handle_, placeholder_.data(), int32_t(placeholder_.size())));
    }
    void Send(const Bytes& bytes) {
        DWORD written = 0;
        // FT_Write takes a pointer to non-const data, hence the cast. The count is checked besides
        // the status because a short write still returns FT_OK.
        ASSERT_EQ(bridge::FT_Write(handle_, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()),
                                   &written),
                  FT_OK);
        ASSERT_EQ(written, bytes.size());
    }
    // One full poll: request, wait, read, decode. It uses EXPECT because ASSERT works only in
    // functions returning void. After a failed read the zero-filled buffer is decoded, so later
    // checks may fail as well.
    TStatusReply PollStatus() {
        Send(ToBytes(kStatusRequest));
        uint8_t reply[kStatusReplyLength] = {};
        DWORD read = 0;
        // Waits until the whole reply is queued, so the read below gets its bytes in one go.
        EXPECT_TRUE(WaitForQueue(handle_, kStatusReplyLength));
        EXPECT_EQ(bridge::FT_Read(handle_, reply, kStatusReplyLength, &read), FT_OK);
        EXPECT_EQ(read, DWORD(kStatusReplyLength));
        return DecodeStatusReply(reply);
    }

    FT_HANDLE handle_ = nullptr;
    Bytes placeholder_ = MakePlaceholder(kPlaceholderLength);
};

// The simulator's entry points are looked up, not linked: the program built for libftdi
// has no D2XX simulator to link them from.
TEST_F(SimTester, BindingLoadsTheSimulatorByItsLibraryName) {
    void* const open = LinkedSimulatorExport("FT_Open");
    void* const setVidPid = LinkedSimulatorExport("FT_SetVIDPID");
    // Both lookups must succeed first, or the comparisons below could match null with null and
    // prove nothing.
    ASSERT_TRUE(open && setVidPid) << "the simulator this program links";
    EXPECT_EQ(reinterpret_cast<void*>(BridgeEntryPoints().FT_Open), open)
        << "the instance this test talks to";
    EXPECT_EQ(reinterpret_cast<void*>(BridgeEntryPoints().FT_SetVIDPID), setVidPid);
    EXPECT_EQ(BridgeDeviceCount(), 0u) << "the programmer's IDs are not named yet";
}

TEST_F(SimTester, SearchFindsTheDefaultProgrammerAfterNamingItsIds) {
    TFTSearch summary;
    TFTIndexes serials;
    int32_t index = -1;
    SearchDevices(0xA600, 0xA003, "A604????", -1, &summary, &index, serials);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(serials, TFTIndexes{0x041234});
    EXPECT_EQ(summary.DeviceCount, 1);
    EXPECT_EQ(summary.MatchCount, 1);
    std::vector<std::string> names;
    for (const Event& event : TraceEvents())
        names.push_back(event.name);
    // The IDs are named before the list is asked for, since the driver does not show the device
    // without them. The search opens the device only to read its details and closes it again,
    // which lets OpenProgrammer open it afterwards.
    EXPECT_EQ(names, (std::vector<std::string>{"FT_SetVIDPID", "FT_ListDevices", "FT_Open",
                                               "FT_GetDeviceInfo", "FT_Close"}));
}

TEST_F(SimTester, EmbeddedImageConfiguresAndLeavesFifoMode) {
    if (!ZORVA_PLACEHOLDER_IMAGE)
        GTEST_SKIP() << "a real image is embedded; the simulator checks only the placeholder";
    OpenProgrammer();
    // Drops the calls of the search and the open, so the record holds just what ConfigureFpga
    // does.
    zsim_clear_trace();
    const Bytes embedded = EmbeddedImage();
    ASSERT_FALSE(embedded.empty());
    ASSERT_TRUE(ConfigureFpga(handle_, embedded.data(), int32_t(embedded.size())));
    EXPECT_EQ(zsim_fpga_configured(), 1);
    EXPECT_EQ(zsim_bit_mode(), 0x40);

    const Bytes image = EmbeddedImage();
    ASSERT_EQ(image.size(), kPlaceholderLength);
    // First the bad command 0xAB, which the MPSSE answers with 0xFA, 0xAB and so proves it is in
    // step. The next two writes set the pins and the clock: divisor 0 with 0x8A gives 60 MHz / 2 =
    // 30 MHz. Each 0x81, 0x87 pair reads pins and has the answer sent at once. The image goes in
    // blocks of at most 65536 bytes, since the command's 16-bit length holds the count less one:
    // 65536 + 65536 + 1092 = 132164.
    std::vector<Bytes> expected{
        {0xAB},
        {0x80, 0x01, 0x03, 0x82, 0x00, 0x80, 0x81, 0x87, 0x86, 0x00, 0x00, 0x8A},
        {0x82, 0x80, 0x80, 0x81, 0x87},
        ClockOut(image.data(), 65536),
        ClockOut(image.data() + 65536, 65536),
        ClockOut(image.data() + 131072, 1092),
        {0x81, 0x87},
    };
    EXPECT_TRUE(WrittenBytes() == expected) << "the loader's writes, byte for byte";
    // Entry 5 is the last block: 1092 image bytes behind one command byte and two length bytes.
    EXPECT_EQ(WrittenBytes()[5].size(), 1095u);
}

TEST_F(SimTester, CorruptedImageFailsAndStillLeavesFifoMode) {
    OpenProgrammer();
    Bytes image = placeholder_;
    // One flipped bit deep in the data is enough. The loader must report the failure and still
    // switch to FIFO mode, so a failed load does not leave the bridge in MPSSE mode.
    image[1000] ^= 0x10;
    EXPECT_FALSE(ConfigureFpga(handle_, image.data(), int32_t(image.size())));
    EXPECT_EQ(zsim_fpga_configured(), 0);
    EXPECT_EQ(zsim_bit_mode(), 0x40);
}

TEST_F(SimTester, CalibrationReadGivesTheSimulatorsPoints) {
    BringUp();
    // The low byte comes first: 0x18, 0xFC is 0xFC18, which is -1000 as a signed 16-bit number and
    // 64536 if the sign is lost. This is set after BringUp and before the read that must pick it
    // up.
    zsim_set_memory(48, 0x18); // VddRaw0V = -1000: sign extension on both sides
    zsim_set_memory(49, 0xFC);
    TCalibration calibration;
    ASSERT_TRUE(ReadCalibration(calibration, handle_));
    // Copied in a fixed order so that one comparison covers the ten fields. They give the slopes
    // used elsewhere: (720 - 20) / 100 is 7 per mA, (968 - 8) / 20 is 48 per volt, and (3440 - 40)
    // / 5 is 680 DAC steps per volt.
    const int32_t fields[] = {calibration.CvppRaw0mA, calibration.CvppRaw100mA,
                              calibration.VddRaw0V,   calibration.VddRaw5V,
                              calibration.VppRaw0V,   calibration.VppRaw20V,
                              calibration.VddDac0V,   calibration.VddDac5V,
                              calibration.VppDac0V,   calibration.VppDac20V};
    EXPECT_EQ(std::vector<int32_t>(std::begin(fields), std::end(fields)),
              (std::vector<int32_t>{20, 720, -1000, 862, 8, 968, 40, 3440, 25, 3785}));
}

TEST_F(SimTester, StatusPinsFollowWhatWasDrivenAndPulled) {
    BringUp();
    // A pair's second pin has number pair * 2 + 1. The outside level must win over the pull-down
    // set on L below, which tells a weak pull from a driven pin.
    zsim_set_pin_input(kPairIL * 2 + 1, 1); // L high from outside, against its pull-down
    Send({opDriveSet, LevelOperand(kPairDC, kDriveHigh, kDriveLow)});
    Send({opPullSet, PullOperand(kPairIL, kPullUp, kPullDown)});
    Send({opPullSet, PullOperand(kPairST, kPullDown, kPullUp)});
    TStatusReply status = PollStatus();
    ASSERT_FALSE(status.isFaultReport);
    const bool expected[8] = {true, false, true, true, false, false, false, true};
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(status.PinHigh(pin), expected[pin]) << "pin "
                                                      << "DCILPRST"[pin];

    Send(ToBytes(kAllHighBurst));
    EXPECT_EQ(PollStatus().pinLevels, 0xFF);
    Send(ToBytes(kAllZBurst));
    // 0x8C has bits 2, 3 and 7 set, with bit n standing for pin n. D falls to low here because
    // nothing but its driver held it up, while the pulls outlive the burst.
    EXPECT_EQ(PollStatus().pinLevels, 0x8C) << "I, L and T: back to pulls and the outside level";
}

TEST_F(SimTester, SuppliesReadBackWhatTheCalibrationAskedFor) {
    BringUp();
    TCalibration calibration;
    ASSERT_TRUE(ReadCalibration(calibration, handle_));
    // A round trip: volts become a DAC code, the simulator turns it into a voltage and a reading,
    // and the reading goes back to volts. The power word for VPP must leave VDD on, as the checks
    // of both supplies show.
    Send(ToBytes(DacSetBytes(kDacVdd, VddVoltsToDac(calibration, 3.3f))));
    Send(ToBytes(PowerWord(kPowerVddOn)));
    Send(ToBytes(DacSetBytes(kDacVpp, VppVoltsToDac(calibration, 12.0f))));
    Send(ToBytes(PowerWord(kPowerVppOn)));
    TStatusReply status = PollStatus();
    // The tolerances let a reading be one ADC step off but not two. A step is 1/170 V for VDD,
    // 1/48 V for VPP and 1/7 mA for the current, so about 0.006, 0.021 and 0.143.
    EXPECT_NEAR(VddRawToVolts(calibration, status.vddRaw), 3.3f, 0.01f);
    EXPECT_NEAR(VppRawToVolts(calibration, status.vppRaw), 12.0f, 0.03f);
    EXPECT_NEAR(CvppRawToMilliamps(calibration, status.cvppRaw), 2.0f, 0.15f);
    EXPECT_EQ(zsim_vdd_on(), 1);
    EXPECT_EQ(zsim_vpp_on(), 1);

    Send(ToBytes(PowerWord(kPowerAllOff)));
    status = PollStatus();
    EXPECT_NEAR(VddRawToVolts(calibration, status.vddRaw), 0.0f, 0.01f);
    EXPECT_NEAR(CvppRawToMilliamps(calibration, status.cvppRaw), 0.0f, 0.01f);
}

TEST_F(SimTester, FaultReportLastsUntilErrorClear) {
    BringUp();
    zsim_raise_fault(0x84);
    // Polled twice because a report must not clear the fault by being read. Only the error clear
    // word ends it.
    for (int poll = 0; poll < 2; ++poll) {
        TStatusReply status = PollStatus();
        ASSERT_TRUE(status.isFaultReport);
        EXPECT_EQ(status.faultCode, 0x84);
        EXPECT_EQ(ClassifyFault(status.faultCode), TFault::VppOvercurrent);
    }
    Send(ToBytes(Word(rwErrorClear)));
    EXPECT_FALSE(PollStatus().isFaultReport);
}

TEST_F(SimTester, PrefixedLibraryBindsItsLinNames) {
    // The plain library that SetUp bound is let go first, so the entry points compared below can
    // come from the prefixed one alone.
    UnloadBridgeLibrary();
    ASSERT_TRUE(LoadBridgeLibraryFrom(ZSIM_LIN_LIBRARY, nullptr));
    void* const linOpen = LoadedLibraryExport(ZSIM_LIN_LIBRARY, "lin_FT_Open");
    ASSERT_NE(linOpen, nullptr) << "the library just bound is loaded";
    EXPECT_EQ(reinterpret_cast<void*>(BridgeEntryPoints().FT_Open), linOpen);

    // The prefixed library is a simulator of its own, with its own trace.
    auto eventCount = reinterpret_cast<size_t (*)()>(
        LoadedLibraryExport(ZSIM_LIN_LIBRARY, "zsim_event_count"));
    auto eventName = reinterpret_cast<const char* (*)(size_t)>(
        LoadedLibraryExport(ZSIM_LIN_LIBRARY, "zsim_event_name"));
    ASSERT_TRUE(eventCount && eventName);
    // The count before the search is also the index of the next event, so eventName(before) names
    // the first call the search makes.
    size_t before = eventCount();
    TFTIndexes serials;
    int32_t index = -1;
    SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, &index, serials);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(serials, TFTIndexes{0x041234});
    ASSERT_GT(eventCount(), before);
    EXPECT_STREQ(eventName(before), "FT_SetVIDPID");
    EXPECT_EQ(zsim_event_count(), 0u) << "nothing reached the plain library";

    // Binds the plain library again before the test ends. eventCount and eventName point into the
    // prefixed library and must not be called from here on.
    UnloadBridgeLibrary();
    EXPECT_TRUE(LoadBridgeLibrary());
}

} // namespace
