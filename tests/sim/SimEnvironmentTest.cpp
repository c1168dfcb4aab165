// The ZORVA_SIM_* variables that set up runs of the real program.
#include "SimFixture.h"

#include <cstdlib>

namespace {

class SimEnvironment : public SimTest {
  protected:
    void Set(const char* name, const char* value) {
        setenv(name, value, 1);
        zsim_reset();
    }
    uint32_t Listed() {
        FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
        uint32_t count = 0xDEAD;
        EXPECT_EQ(FT_ListDevices(&count, nullptr, 0x80000000u), 0u);
        return count;
    }
};

TEST_F(SimEnvironment, EmptyDeviceListMeansNoDevices) {
    Set("ZORVA_SIM_DEVICES", "");
    EXPECT_EQ(Listed(), 0u);
}

TEST_F(SimEnvironment, DeviceListSetsIdsSerialsAndClosedDevices) {
    Set("ZORVA_SIM_DEVICES", "0403:6014:FT000001,a600:a003:A6040002:closed,bogus,A600:A003,"
                             "0xA600:0xA003:A6040003:open,0xA600:0xA003:A6040004");
    EXPECT_EQ(Listed(), 3u);
    void* handle = nullptr;
    EXPECT_EQ(FT_Open(1, &handle), 3u);
    struct Expected {
        int index;
        uint32_t id;
        const char* serial;
    };
    for (Expected e : {Expected{0, 0x04036014, "FT000001"}, Expected{2, 0xA600A003, "A6040004"}}) {
        ASSERT_EQ(FT_Open(e.index, &handle), 0u);
        uint32_t id = 0;
        char serial[64] = {};
        ASSERT_EQ(FT_GetDeviceInfo(handle, nullptr, &id, serial, nullptr, nullptr), 0u);
        EXPECT_EQ(id, e.id);
        EXPECT_STREQ(serial, e.serial);
        FT_Close(handle);
    }
}

TEST_F(SimEnvironment, ButtonAndPinInputs) {
    setenv("ZORVA_SIM_BUTTON", "1", 1);
    Set("ZORVA_SIM_INPUTS", "1Z0Z1ZZ1");
    BringUp();
    Bytes reply = Exchange(kStatusRequestBytes);
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 0x09);
    EXPECT_EQ(reply[2], 0x10);
}

TEST_F(SimEnvironment, FaultAfterSomePolls) {
    setenv("ZORVA_SIM_FAULT", "0x84", 1);
    Set("ZORVA_SIM_FAULT_AFTER", "2");
    BringUp();
    EXPECT_EQ(Exchange(kStatusRequestBytes).at(8), 20);
    EXPECT_EQ(Exchange(kStatusRequestBytes).at(8), 20);
    EXPECT_EQ(Exchange(kStatusRequestBytes).at(8), 0x84);
    Write({0x21, 0x80, 0x80, 0x81, 0x92});
    EXPECT_EQ(Exchange(kStatusRequestBytes).at(8), 20) << "raised once only";
}

TEST_F(SimEnvironment, UnplugAfterSomePolls) {
    Set("ZORVA_SIM_UNPLUG_AFTER", "2");
    BringUp();
    EXPECT_EQ(Exchange(kStatusRequestBytes).size(), 9u);
    Write(kStatusRequestBytes);
    uint32_t queued = 0;
    EXPECT_EQ(FT_GetQueueStatus(handle_, &queued), 4u);
    EXPECT_EQ(Listed(), 0u);
}

} // namespace
