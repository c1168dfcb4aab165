// A programmer that leaves the bus and comes back: by control calls and by the
// environment, as a fresh power-up, with its own serial or another one.
#include "SimFixture.h"
#include "SimStreamBytes.h"

#include <cstdlib>
#include <string>

namespace {

// Adds helpers that take a handle as an argument, because these tests hold the handle from before
// the unplug next to a new one for the device that came back.
class SimReplug : public SimTest {
  protected:
    uint32_t Listed() {
        FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
        uint32_t count = 0xDEAD;
        // 0x80000000 is FT_LIST_NUMBER_ONLY: the first argument receives the device count.
        EXPECT_EQ(FT_ListDevices(&count, nullptr, 0x80000000u), 0u);
        return count;
    }
    std::string SerialOf(void* handle) {
        char serial[64] = {};
        EXPECT_EQ(FT_GetDeviceInfo(handle, nullptr, nullptr, serial, nullptr, nullptr), 0u);
        return serial;
    }
    // Returns the status where Write would assert success, since a failed write is often the
    // expected result here.
    uint32_t TryWrite(void* handle, Bytes bytes) {
        uint32_t written = 0;
        return FT_Write(handle, bytes.data(), uint32_t(bytes.size()), &written);
    }
    // Something of every kind a power-up clears: the image, a DAC code, the mode.
    void LeaveStateBehind() {
        BringUp();
        Write(simbytes::DacSet(0, 1234));
        ASSERT_EQ(zsim_dac_code(0), 1234);
    }
    // Checks the defaults through zsim_* calls alone, so it works with or without an open handle.
    // The mode must be kModeReset, unlike after FT_ResetDevice, which keeps it.
    void ExpectFreshPowerUp() {
        EXPECT_EQ(zsim_fpga_configured(), 0);
        EXPECT_EQ(zsim_dac_code(0), 0);
        EXPECT_EQ(zsim_bit_mode(), kModeReset);
        EXPECT_EQ(zsim_vdd_on(), 0);
        EXPECT_EQ(zsim_vpp_on(), 0);
        EXPECT_EQ(zsim_led(), 0);
    }
};

TEST_F(SimReplug, ReturnsAsAFreshDeviceWithItsSerial) {
    LeaveStateBehind();
    void* old = handle_;
    zsim_unplug();
    EXPECT_EQ(Listed(), 0u);
    zsim_replug(nullptr);
    EXPECT_EQ(Listed(), 1u);
    // 4 is FT_IO_ERROR. A device with the same serial is back on the bus, but the old handle does
    // not attach to it.
    EXPECT_EQ(TryWrite(old, kStatusPoll), 4u) << "the old handle reaches nothing";
    ExpectFreshPowerUp();
    void* fresh = nullptr;
    ASSERT_EQ(FT_Open(0, &fresh), 0u);
    // The old handle is still open at this point. Closing it earlier would let the new one reuse
    // its value and make this comparison meaningless.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(SerialOf(fresh), "A6041234");
    EXPECT_EQ(FT_Close(old), 4u) << "still freed";
    FT_Close(fresh);
}

TEST_F(SimReplug, ReturnsWithAnotherSerial) {
    LeaveStateBehind();
    zsim_unplug();
    zsim_replug("A6045678");
    void* fresh = nullptr;
    ASSERT_EQ(FT_Open(0, &fresh), 0u);
    EXPECT_EQ(SerialOf(fresh), "A6045678");
    ExpectFreshPowerUp();
    FT_Close(fresh);
}

TEST_F(SimReplug, OnlyTheDevicesThatLeftComeBack) {
    // A replug with no device gone must not add one, and after a single unplug the second replug
    // must not add another.
    zsim_replug(nullptr);
    EXPECT_EQ(Listed(), 1u) << "nothing had left";
    zsim_unplug();
    zsim_replug(nullptr);
    zsim_replug(nullptr);
    EXPECT_EQ(Listed(), 1u) << "came back once";
}

// The environment's plan: when the programmer leaves, and whether it is back at the
// next call. Times of 0 ms are due at once and a minute never within a test.
struct PlanCase {
    const char* name;
    Variables variables;
    int writesTaken;      // writes that succeed before the device leaves (-1: never leaves)
    uint32_t listedAfter; // programmers listed once it has left
    // Serial expected after the return; null skips the part of the test that opens the device
    // again.
    const char* serialBack;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class SimReplugPlan : public SimReplug, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(SimReplugPlan, LeavesAndReturnsAsPlanned) {
    const PlanCase& c = GetParam();
    ASSERT_EQ(ResetWithEnvironment(c.variables), "");
    void* handle = OpenProgrammer();
    int taken = 0;
    // Stops at the first refused write or after 5. With an unplug after 2 writes, two succeed, the
    // third fails and taken is 2. A plan that never fires runs to 5, so a writesTaken of 5 or more
    // could not be told from no unplug.
    while (taken < 5 && TryWrite(handle, {0x00}) == 0u)
        ++taken;
    EXPECT_EQ(taken, c.writesTaken < 0 ? 5 : c.writesTaken);
    if (c.writesTaken < 0)
        return;
    // With a replug time of 0 ms the device is already back at this call and the count is 1; with
    // 60000 ms or no replug time it is 0.
    EXPECT_EQ(Listed(), c.listedAfter);
    if (!c.serialBack)
        return;
    void* fresh = nullptr;
    ASSERT_EQ(FT_Open(0, &fresh), 0u);
    EXPECT_EQ(SerialOf(fresh), c.serialBack);
    // The device is present again, yet the handle opened before it left keeps failing.
    EXPECT_EQ(TryWrite(handle, {0x00}), 4u);
    FT_Close(fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimReplugPlan,
    ::testing::Values(
        PlanCase{"NoPlan", {}, -1, 1, nullptr},
        PlanCase{"AfterWritesGone", {{"ZORVA_SIM_UNPLUG_AFTER_WRITES", "3"}}, 3, 0, nullptr},
        PlanCase{"AfterWritesBackAtOnce",
                 {{"ZORVA_SIM_UNPLUG_AFTER_WRITES", "2"}, {"ZORVA_SIM_REPLUG_AFTER_MS", "0"}},
                 2, 1, "A6041234"},
        PlanCase{"BackWithAnotherSerial",
                 {{"ZORVA_SIM_UNPLUG_AFTER_WRITES", "1"},
                  {"ZORVA_SIM_REPLUG_AFTER_MS", "0"},
                  {"ZORVA_SIM_REPLUG_SERIAL", "A6040042"}},
                 1, 1, "A6040042"},
        PlanCase{"BackOnlyAfterItsTime",
                 {{"ZORVA_SIM_UNPLUG_AFTER_WRITES", "1"}, {"ZORVA_SIM_REPLUG_AFTER_MS", "60000"}},
                 1, 0, nullptr},
        PlanCase{"AfterTimeNotYet", {{"ZORVA_SIM_UNPLUG_AFTER_MS", "60000"}}, -1, 1, nullptr}),
    CaseName());

TEST_F(SimReplug, AfterTimeTheOpenFindsNothing) {
    ASSERT_EQ(ResetWithEnvironment({{"ZORVA_SIM_UNPLUG_AFTER_MS", "0"}}), "");
    FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
    void* handle = nullptr;
    // 2 is FT_DEVICE_NOT_FOUND. OpenProgrammer cannot be used here because it expects the open to
    // succeed.
    EXPECT_EQ(FT_Open(0, &handle), 2u);
}

TEST_F(SimReplug, LeavesOnlyOncePerReset) {
    ASSERT_EQ(ResetWithEnvironment({{"ZORVA_SIM_UNPLUG_AFTER_WRITES", "1"},
                                    {"ZORVA_SIM_REPLUG_AFTER_MS", "0"}}),
              "");
    void* handle = OpenProgrammer();
    EXPECT_EQ(TryWrite(handle, {0x00}), 0u);
    // The one allowed write is used up, so the device has left and, with a replug time of 0 ms, is
    // listed again.
    EXPECT_EQ(Listed(), 1u);
    void* fresh = nullptr;
    ASSERT_EQ(FT_Open(0, &fresh), 0u);
    // Were the limit of one write counted afresh for the returned device, the second of these
    // three writes would fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TryWrite(fresh, {0x00}), 0u) << "the device that came back stays";
    FT_Close(fresh);
}

TEST_F(SimReplug, MalformedTimesAreReported) {
    // The comparison covers the whole captured text, so the bad value must give exactly one line,
    // with the variable and its text quoted back.
    EXPECT_EQ(ResetWithEnvironment({{"ZORVA_SIM_REPLUG_AFTER_MS", "soon"}}),
              "zorva-sim: ignoring ZORVA_SIM_REPLUG_AFTER_MS=\"soon\"\n");
}

} // namespace
