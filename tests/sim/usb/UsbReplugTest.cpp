// A programmer that leaves the bus and comes back, as libftdi on the stand-in sees
// it: the old handle dead, the device found again as a fresh one.
#include "UsbSimFixture.h"

#include <cstdlib>
#include <string>

namespace {

class UsbReplug : public UsbSimTest {
  protected:
    int TryWrite(const Bytes& bytes) {
        return ftdi_write_data(ctx_, bytes.data(), int(bytes.size()));
    }
    // The open handle given up, as a program does after a failure, and the
    // programmer searched for, opened and brought up again.
    void ReopenAfterReturn() {
        CloseProgrammer();
        ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    }
};

TEST_F(UsbReplug, ComesBackFreshWithItsSerial) {
    ASSERT_NO_FATAL_FAILURE(BringUp());
    Write(simbytes::DacSet(0, 1234));
    ASSERT_EQ(zsim_dac_code(0), 1234);
    zsim_unplug();
    EXPECT_EQ(TryWrite(kStatusPoll), -1);
    EXPECT_EQ(FindProgrammers(), 0);
    zsim_replug(nullptr);
    ASSERT_NO_FATAL_FAILURE(ReopenAfterReturn());
    EXPECT_EQ(serial_, "A6041234");
    EXPECT_EQ(zsim_fpga_configured(), 0);
    EXPECT_EQ(zsim_dac_code(0), 0);
    ASSERT_NO_FATAL_FAILURE(SetMode(kModeCbus));
    EXPECT_EQ(ReadPins(), 0x00) << "not configured: no done line";
    ASSERT_NO_FATAL_FAILURE(LoadImage(MakePlaceholder(kPlaceholderLength)));
    EXPECT_EQ(ReadPins(), 0x08);
    // The returning device is another table entry, so its events name it.
    EXPECT_EQ(zsim_usb_event_device(zsim_event_count() - 1), 1);
}

TEST_F(UsbReplug, ComesBackWithAnotherSerial) {
    ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    zsim_unplug();
    zsim_replug("A6045678");
    ASSERT_NO_FATAL_FAILURE(ReopenAfterReturn());
    EXPECT_EQ(serial_, "A6045678");
}

TEST_F(UsbReplug, EnvironmentPlanAfterWrites) {
    setenv("ZORVA_SIM_UNPLUG_AFTER_WRITES", "2", 1);
    setenv("ZORVA_SIM_REPLUG_AFTER_MS", "0", 1);
    setenv("ZORVA_SIM_REPLUG_SERIAL", "A6040042", 1);
    zsim_reset();
    ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    EXPECT_EQ(TryWrite({0x00}), 1);
    EXPECT_EQ(TryWrite({0x00}), 1);
    EXPECT_EQ(TryWrite({0x00}), -1) << "gone after its second write";
    ASSERT_NO_FATAL_FAILURE(ReopenAfterReturn());
    EXPECT_EQ(serial_, "A6040042");
    EXPECT_EQ(TryWrite({0x00}), 1) << "what came back stays";
}

TEST_F(UsbReplug, EnvironmentPlanNotBackBeforeItsTime) {
    setenv("ZORVA_SIM_UNPLUG_AFTER_WRITES", "1", 1);
    setenv("ZORVA_SIM_REPLUG_AFTER_MS", "60000", 1);
    zsim_reset();
    ASSERT_NO_FATAL_FAILURE(OpenProgrammer());
    EXPECT_EQ(TryWrite({0x00}), 1);
    EXPECT_EQ(TryWrite({0x00}), -1);
    EXPECT_EQ(FindProgrammers(), 0);
}

} // namespace
