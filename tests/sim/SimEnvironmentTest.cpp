// The ZORVA_SIM_* variables that set up runs of the real program.
#include "SimFixture.h"
#include "SimStreamBytes.h"
#include "TestEnvironment.h"

#include <cstdlib>

namespace {


class SimEnvironment : public SimTest {
  protected:
    // The reset makes the simulator take up the new value. A test that needs two variables calls
    // SetVariable for the first and Set for the second, so that one reset sees both.
    void Set(const char* name, const char* value) {
        SetVariable(name, value);
        zsim_reset();
    }
    uint32_t Listed() {
        // The programmer's ids have to be named first, or a programmer from the variable would be
        // missing from the count.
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
    // Ids are hexadecimal in either case, with or without 0x. Three entries are dropped: "bogus",
    // the pair without a serial, and the one whose fourth field is "open" and not "closed".
    Set("ZORVA_SIM_DEVICES", "0403:6014:FT000001,a600:a003:A6040002:closed,bogus,A600:A003,"
                             "0xA600:0xA003:A6040003:open,0xA600:0xA003:A6040004");
    EXPECT_EQ(Listed(), 3u);
    void* handle = nullptr;
    // The closed device is counted and keeps index 1, but opening it answers 3.
    EXPECT_EQ(FT_Open(1, &handle), 3u);
    struct Expected {
        int index;
        uint32_t id;
        const char* serial;
    };
    // Dropped entries take no index, so the last entry in the variable is found at 2.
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
    SetVariable("ZORVA_SIM_BUTTON", "1");
    Set("ZORVA_SIM_INPUTS", "1Z0Z1ZZ1");
    BringUp();
    Bytes reply = Exchange(kStatusPoll);
    // This stops the test on a short reply, since the lines below index into it.
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 0x09);
    EXPECT_EQ(reply[2], 0x10);
}

TEST_F(SimEnvironment, FaultAfterSomePolls) {
    SetVariable("ZORVA_SIM_FAULT", "0x84");
    Set("ZORVA_SIM_FAULT_AFTER", "2");
    BringUp();
    // With a count of 2, two polls still answer normally and the third shows the fault. Using at()
    // turns a short reply into a test failure instead of a read past the end.
    EXPECT_EQ(Exchange(kStatusPoll).at(8), 20);
    EXPECT_EQ(Exchange(kStatusPoll).at(8), 20);
    EXPECT_EQ(Exchange(kStatusPoll).at(8), 0x84);
    // The error-clear word, Word(0x92) written out. The poll after it shows that the fault does
    // not come back although the poll count has long been reached.
    Write({0x21, 0x80, 0x80, 0x81, 0x92});
    EXPECT_EQ(Exchange(kStatusPoll).at(8), 20) << "raised once only";
}

TEST_F(SimEnvironment, UnplugAfterSomePolls) {
    Set("ZORVA_SIM_UNPLUG_AFTER", "2");
    BringUp();
    EXPECT_EQ(Exchange(kStatusPoll).size(), 9u);
    // Here the second poll itself meets the count, so no reply is read. The queue query then gives
    // 4, the D2XX I/O error, and the device is gone from the list.
    Write(kStatusPoll);
    uint32_t queued = 0;
    EXPECT_EQ(FT_GetQueueStatus(handle_, &queued), 4u);
    EXPECT_EQ(Listed(), 0u);
}

struct MalformedCase {
    const char* name;
    const char* variable;
    const char* value;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class SimMalformedFault : public SimTest, public ::testing::WithParamInterface<MalformedCase> {};

// D is driven high over pull-downs, so a stuck D or T, a short of D to C or a supply
// error, if any part of a value armed it, would change the reply.
TEST_P(SimMalformedFault, IsReportedAndNotArmed) {
    const MalformedCase& c = GetParam();
    // The whole value has to be quoted back in exactly one line; a second message or a different
    // wording fails the case.
    EXPECT_EQ(ResetWithEnvironment({{c.variable, c.value}}),
              std::string("zorva-sim: ignoring ") + c.variable + "=\"" + c.value + "\"\n");
    BringUp();
    using namespace simbytes;
    // Operand 85 holds code 1 for both pins of its pair, and one opcode serves all four pairs.
    const Bytes pullAllDown{0x15, 0x85, 0x95, 0xA5, 0xB5};
    // 83 drives D high and leaves C alone. The other operands hold code 0, and F0 also has the
    // apply bit.
    const Bytes driveDHigh{0x20, 0x83, 0x90, 0xA0, 0xF0};
    // Both supplies run so that an armed gain, offset or load could show in the readings.
    Write(Join({DacSet(0, 2284), DacSet(1, 2281), Word(0x94, 0x0F), pullAllDown, driveDHigh}));
    // VDD code 2284 gives 2284 / 4 + 2 = 573, sent as 04 3D. A short of D to C would turn the
    // first byte into 03, and T stuck at 1 would turn the second into 08.
    EXPECT_EQ(Exchange(kStatusPoll), (Bytes{0x01, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x22}));
}

// Many values begin with a part that is valid alone, such as "T1," or "D-C,I", so a parser that
// arms each part as it goes would fail. Others suit number parsing that is too lenient: nan and
// inf are accepted by strtod, 1e400 overflows a double, and "500 " has a valid number before the
// space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimMalformedFault,
    ::testing::Values(MalformedCase{"StuckUnknownPin", "ZORVA_SIM_STUCK", "D0,X1"},
                      MalformedCase{"StuckLevelTwo", "ZORVA_SIM_STUCK", "T1,D2"},
                      MalformedCase{"StuckPinTwice", "ZORVA_SIM_STUCK", "T1,T0"},
                      MalformedCase{"StuckWithoutLevel", "ZORVA_SIM_STUCK", "D"},
                      MalformedCase{"StuckLevelTooLong", "ZORVA_SIM_STUCK", "D00"},
                      MalformedCase{"StuckWrongSeparator", "ZORVA_SIM_STUCK", "D0;T1"},
                      MalformedCase{"StuckTrailingComma", "ZORVA_SIM_STUCK", "T1,"},
                      MalformedCase{"ShortPinToItself", "ZORVA_SIM_SHORT", "D-C,D-D"},
                      MalformedCase{"ShortUnknownPin", "ZORVA_SIM_SHORT", "D-C,D-X"},
                      MalformedCase{"ShortWithoutDash", "ZORVA_SIM_SHORT", "DC"},
                      MalformedCase{"ShortOfThree", "ZORVA_SIM_SHORT", "D-C-I"},
                      MalformedCase{"ShortHalfAPair", "ZORVA_SIM_SHORT", "D-C,I"},
                      MalformedCase{"ShortTrailingComma", "ZORVA_SIM_SHORT", "D-C,"},
                      MalformedCase{"GainWithUnit", "ZORVA_SIM_VDD_GAIN", "1.05x"},
                      MalformedCase{"GainNegative", "ZORVA_SIM_VDD_GAIN", "-1"},
                      MalformedCase{"GainNotANumber", "ZORVA_SIM_VDD_GAIN", "nan"},
                      MalformedCase{"GainInfinite", "ZORVA_SIM_VPP_GAIN", "inf"},
                      MalformedCase{"GainEmpty", "ZORVA_SIM_VPP_GAIN", ""},
                      MalformedCase{"GainTwoPoints", "ZORVA_SIM_VPP_GAIN", "0.9.1"},
                      MalformedCase{"OffsetFraction", "ZORVA_SIM_VDD_OFFSET_MV", "12.5"},
                      MalformedCase{"OffsetWithUnit", "ZORVA_SIM_VDD_OFFSET_MV", "120mV"},
                      MalformedCase{"OffsetTrailingSpace", "ZORVA_SIM_VPP_OFFSET_MV", "500 "},
                      MalformedCase{"OffsetNegativeHex", "ZORVA_SIM_VPP_OFFSET_MV", "-0x10"},
                      MalformedCase{"LoadNegative", "ZORVA_SIM_VPP_LOAD_MA", "-1"},
                      MalformedCase{"LoadWithUnit", "ZORVA_SIM_VPP_LOAD_MA", "15mA"},
                      MalformedCase{"LoadOutOfRange", "ZORVA_SIM_VPP_LOAD_MA", "1e400"}),
    CaseName());

} // namespace
