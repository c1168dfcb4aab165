// Supply faults of the board (gain and offset errors, the load on VPP) as the
// status replies show them. With the default calibration block a reading is
// VDD 12 + 170 per volt, VPP 8 + 48 per volt, CVPP 20 + 7 per milliampere.
#include "SimFixture.h"
#include "SimStreamBytes.h"

#include <cmath>
#include <string>

namespace {

using namespace simbytes;

// Operands of the 0x94 power word. The low two bits switch VDD and the next two VPP, so both on is
// 0x03 | 0x0C.
constexpr uint8_t kBothOn = 0x0F;
constexpr uint8_t kVddOn = 0x03;
constexpr uint8_t kVppOn = 0x0C;
// DAC codes from the default calibration: VDD is 40 + 680 per volt, so 3.3 V is 40 + 2244 = 2284.
// VPP is 25 + 188 per volt, so 12 V is 25 + 2256 = 2281.
constexpr int kVdd3V3 = 2284;
constexpr int kVpp12V = 2281;

// Values of the variables, null for unset; the control calls get the same numbers.
struct BoardErrors {
    // The values are text because the environment route passes them on as they are. A null pointer
    // differs from "0": a null load leaves the default 2 mA, while "0" takes the load away.
    const char* vddGain = nullptr;
    const char* vddOffsetMv = nullptr;
    const char* vppGain = nullptr;
    const char* vppOffsetMv = nullptr;
    const char* vppLoadMa = nullptr;
};

struct SupplyCase {
    const char* name;
    BoardErrors errors;
    // The whole status reply. Bytes 3-4 hold VDD, 5-6 VPP and 7-8 CVPP, each as a high and a low
    // part of seven bits: 573 is 4 * 128 + 61, so 0x04, 0x3D.
    Bytes reply;
    uint8_t power = kBothOn; // with VDD set to 3.3 V and VPP to 12 V
};

void PrintTo(const SupplyCase& c, std::ostream* os) {
    *os << c.name;
}

// Gain is applied before offset, and the combined cases can tell the order. 3.3 V * 1.05 - 0.12 V
// is 3.345 V and reads 581; with the offset first it would be 3.339 V and 580. Readings are
// rounded to the nearest step and stop at 1023, which is 0x07, 0x7F. A supply that is switched off
// reads its 0 V point, 12 or 8, whatever its error, and CVPP then falls to 20.
const SupplyCase kSupplyCases[] = {
    // 3.3 V reads 573, 12 V 584, 2 mA 34.
    {"Healthy", {}, {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x22}},
    // 3.465 V: 601.
    {"VddGain", {.vddGain = "1.05"}, {0x00, 0x00, 0x00, 0x04, 0x59, 0x04, 0x48, 0x00, 0x22}},
    // 3.18 V: 553.
    {"VddOffsetDown",
     {.vddOffsetMv = "-120"},
     {0x00, 0x00, 0x00, 0x04, 0x29, 0x04, 0x48, 0x00, 0x22}},
    // 3.345 V: 581.
    {"VddGainAndOffset",
     {.vddGain = "1.05", .vddOffsetMv = "-120"},
     {0x00, 0x00, 0x00, 0x04, 0x45, 0x04, 0x48, 0x00, 0x22}},
    // 10.8 V: 526.
    {"VppGain", {.vppGain = "0.9"}, {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x0E, 0x00, 0x22}},
    // 12.5 V: 608.
    {"VppOffsetUp", {.vppOffsetMv = "500"}, {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x60, 0x00, 0x22}},
    // 12.9 V: 627.
    {"VppGainAndOffset",
     {.vppGain = "1.1", .vppOffsetMv = "-300"},
     {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x73, 0x00, 0x22}},
    // -0.7 V and 0 V are 0 V, not a reading below the 0 V point.
    {"NeverBelowZeroVolts",
     {.vddOffsetMv = "-4000", .vppGain = "0"},
     {0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x22}},
    // 24 V is past the ADC's range.
    {"VppPastTheAdcRange",
     {.vppGain = "2"},
     {0x00, 0x00, 0x00, 0x04, 0x3D, 0x07, 0x7F, 0x00, 0x22}},
    // 15 mA: 125.
    {"VppLoad", {.vppLoadMa = "15"}, {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x7D}},
    // 4.2 mA: 49.
    {"FractionalVppLoad",
     {.vppLoadMa = "4.2"},
     {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x31}},
    {"NoVppLoad", {.vppLoadMa = "0"}, {0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x14}},
    {"LoadDrawsNothingWhileVppIsOff",
     {.vppLoadMa = "15"},
     {0x00, 0x00, 0x00, 0x04, 0x3D, 0x00, 0x08, 0x00, 0x14},
     kVddOn},
    {"OffsetGivesNothingWhileVddIsOff",
     {.vddOffsetMv = "500"},
     {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x48, 0x00, 0x22},
     kVppOn},
};

// For the control calls, which need a number where the environment has an unset variable. Callers
// pass the neutral value, 1 for a gain and 0 for an offset. std::stod throws on text that is no
// number, so table entries must be numeric.
double NumberOr(const char* text, double otherwise) {
    return text ? std::stod(text) : otherwise;
}

class SimSupplyFaults : public SimTest,
                        public ::testing::WithParamInterface<std::tuple<SupplyCase, Route>> {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        const BoardErrors& e = std::get<0>(GetParam()).errors;
        // The two routes differ in order. The variables have to be in place when the simulator
        // resets, so they go in before BringUp, while the control calls change a simulator that is
        // already running. Both must end in the same reply.
        if (std::get<1>(GetParam()) == Route::Environment) {
            EXPECT_EQ(ResetWithEnvironment({{"ZORVA_SIM_VDD_GAIN", e.vddGain},
                                            {"ZORVA_SIM_VDD_OFFSET_MV", e.vddOffsetMv},
                                            {"ZORVA_SIM_VPP_GAIN", e.vppGain},
                                            {"ZORVA_SIM_VPP_OFFSET_MV", e.vppOffsetMv},
                                            {"ZORVA_SIM_VPP_LOAD_MA", e.vppLoadMa}}),
                      "");
            BringUp();
            return;
        }
        BringUp();
        zsim_set_supply_error(0, NumberOr(e.vddGain, 1), int(NumberOr(e.vddOffsetMv, 0)));
        zsim_set_supply_error(1, NumberOr(e.vppGain, 1), int(NumberOr(e.vppOffsetMv, 0)));
        // Called just for a case that names a load. There is no neutral number to pass here, since
        // 0 would replace the default 2 mA and change the CVPP reading from 34 to 20.
        if (e.vppLoadMa)
            zsim_set_vpp_load(std::stod(e.vppLoadMa));
    }
};

TEST_P(SimSupplyFaults, StatusReplyShowsThem) {
    const SupplyCase& c = std::get<0>(GetParam());
    // Both DAC codes go out ahead of the power word, so the supplies come on at their set points.
    // The poll is a separate exchange, which leaves the nine reply bytes alone in the comparison.
    Write(Join({DacSet(0, kVdd3V3), DacSet(1, kVpp12V), Word(0x94, c.power)}));
    EXPECT_EQ(Exchange(kStatusPoll), c.reply);
}

// Every case runs once per route, so 14 cases make 28 tests, and a new table entry is checked both
// ways without more code.
INSTANTIATE_TEST_SUITE_P(Cases, SimSupplyFaults,
                         ::testing::Combine(::testing::ValuesIn(kSupplyCases),
                                            ::testing::Values(Route::ControlCalls,
                                                              Route::Environment)),
                         CaseAndRouteName());

class SimSupplyErrors : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
        Write(Word(0x94, kBothOn));
    }
    // The ADC reading of channel (0 VDD, 1 VPP) after setting its DAC code.
    Bytes ReadingAt(int channel, int code) {
        // The set point and the reading request travel in one exchange, so the two bytes that come
        // back belong to the new code. Power must be on already, as SetUp leaves it; otherwise the
        // 0 V point would be read.
        return Exchange(Join({DacSet(channel, code), {0x29, uint8_t(0x80 | channel)}}));
    }
};

TEST_F(SimSupplyErrors, GainScalesEveryVddSetPoint) {
    zsim_set_supply_error(0, 1.04, 0);
    struct Point {
        int code; // 1.8, 2.5, 3.3, 5.0, 5.5 V; read as 1.872 ... 5.72 V
        Bytes reading;
    };
    // The points span the range, so an error that was added instead of multiplied would show. For
    // 5 V, 5.0 * 1.04 is 5.2 V and 12 + 884 = 896, which is 7 * 128 + 0.
    for (const Point& point :
         {Point{1264, {0x02, 0x4A}}, Point{1740, {0x03, 0x46}}, Point{2284, {0x04, 0x53}},
          Point{3440, {0x07, 0x00}}, Point{3780, {0x07, 0x58}}})
        EXPECT_EQ(ReadingAt(0, point.code), point.reading) << point.code;
}

TEST_F(SimSupplyErrors, OffsetShiftsEveryVppSetPoint) {
    zsim_set_supply_error(1, 1.0, -250);
    struct Point {
        int code; // 5, 9, 12, 15, 20 V; read as 4.75 ... 19.75 V
        Bytes reading;
    };
    // The same 250 mV is missing at each point: 5 V becomes 4.75 V and reads 8 + 228 = 236, which
    // is 128 + 108 or 0x01, 0x6C.
    for (const Point& point :
         {Point{965, {0x01, 0x6C}}, Point{1717, {0x03, 0x2C}}, Point{2281, {0x04, 0x3C}},
          Point{2845, {0x05, 0x4C}}, Point{3785, {0x07, 0x3C}}})
        EXPECT_EQ(ReadingAt(1, point.code), point.reading) << point.code;
}

TEST_F(SimSupplyErrors, HealedByAGainOfOneAndNoOffset) {
    zsim_set_supply_error(0, 1.05, -120);
    EXPECT_EQ(ReadingAt(0, kVdd3V3), (Bytes{0x04, 0x45}));
    // A call replaces the channel's gain and offset together and does not build on the earlier
    // ones, so the neutral pair brings back the healthy 573.
    zsim_set_supply_error(0, 1.0, 0);
    EXPECT_EQ(ReadingAt(0, kVdd3V3), (Bytes{0x04, 0x3D}));
}

TEST_F(SimSupplyErrors, CallsWithBadArgumentsDoNothing) {
    // Bad channels, a negative gain, and values that are not finite are each dropped as a whole.
    // The reply below is the healthy one, so a single call that got through would show. A gain of
    // 0 is not among them: NeverBelowZeroVolts relies on it.
    zsim_set_supply_error(2, 2.0, 100);
    zsim_set_supply_error(-1, 2.0, 100);
    zsim_set_supply_error(0, -1.0, 0);
    zsim_set_supply_error(1, std::nan(""), 0);
    zsim_set_supply_error(1, INFINITY, 0);
    zsim_set_vpp_load(-1.0);
    zsim_set_vpp_load(std::nan(""));
    zsim_set_vpp_load(INFINITY);
    Write(Join({DacSet(0, kVdd3V3), DacSet(1, kVpp12V)}));
    EXPECT_EQ(Exchange(kStatusPoll), (Bytes{0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x22}));
}

TEST_F(SimSupplyErrors, LastThroughReconfigurationAndTheResetWordUntilReset) {
    zsim_set_supply_error(0, 1.05, 0);
    zsim_set_vpp_load(15);
    // The errors belong to the board and not to the FPGA's state, so loading the image again and
    // sending the 0x90 word must leave them. The reply still reads 601 for VDD and 125 for the 15
    // mA load.
    LoadImage(MakePlaceholder(kPlaceholderLength));
    SetMode(kModeFifo);
    Write(Word(0x90));
    const Bytes setUp = Join({DacSet(0, kVdd3V3), DacSet(1, kVpp12V), Word(0x94, kBothOn)});
    EXPECT_EQ(Exchange(Join({setUp, kStatusPoll})),
              (Bytes{0x00, 0x00, 0x00, 0x04, 0x59, 0x04, 0x48, 0x00, 0x7D}));
    zsim_reset();
    // Cleared so that no later step uses or closes the stale handle; BringUp then opens a new one.
    handle_ = nullptr; // the reset closed it
    BringUp();
    EXPECT_EQ(Exchange(Join({setUp, kStatusPoll})),
              (Bytes{0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x00, 0x22}));
}

} // namespace
