// The modelled USB time, added up on the model's own clock ("count"): bus time per
// transfer, the MPSSE clock for clocked-out bytes, the latency timer for short reads.
#include "SimFixture.h"
#include "TestEnvironment.h"

#include <cstdlib>

namespace {

class SimTiming : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        SetVariable("ZORVA_SIM_USB_TIMING", "count");
        zsim_reset();
        OpenProgrammer();
    }
    // The modelled time what runs takes.
    template <typename Run> uint64_t Took(Run run) {
        uint64_t before = zsim_modelled_ns();
        run();
        return zsim_modelled_ns() - before;
    }
    Bytes ReadCount(uint32_t count) {
        Bytes bytes(count);
        uint32_t read = 0;
        EXPECT_EQ(FT_Read(handle_, bytes.data(), count, &read), 0u);
        bytes.resize(read);
        return bytes;
    }
};

TEST_F(SimTiming, OffUnlessAskedFor) {
    UnsetVariable("ZORVA_SIM_USB_TIMING");
    zsim_reset();
    OpenProgrammer();
    BringUp();
    Exchange(kStatusPoll);
    EXPECT_EQ(zsim_modelled_ns(), 0u);
}

TEST_F(SimTiming, BusTimeOfWrites) {
    SetMode(kModeFifo);
    EXPECT_EQ(Took([&] { Write({0x16}); }), 125'000u) << "one microframe";
    EXPECT_EQ(Took([&] { Write(Bytes(13 * 512)); }), 125'000u) << "13 packets fit in one";
    EXPECT_EQ(Took([&] { Write(Bytes(13 * 512 + 1)); }), 250'000u);
    EXPECT_EQ(Took([&] { Write(Bytes(65539)); }), 1'250'000u) << "129 packets";
}

struct ClockCase {
    const char* name;
    Bytes clockSetup;
    uint64_t imageNs; // 65536 bytes clocked out
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class SimTimingClock : public SimTiming, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SimTimingClock, ImageBytesTakeTheirBitTime) {
    SetMode(kModeMpsse);
    if (!GetParam().clockSetup.empty())
        Write(GetParam().clockSetup);
    Bytes chunk(65536, 0x5A);
    EXPECT_EQ(Took([&] { Write(ClockOut(chunk.data(), chunk.size())); }), GetParam().imageNs);
}

// 524288 bits at TCK = base / ((1 + divisor) * 2).
INSTANTIATE_TEST_SUITE_P(
    Cases, SimTimingClock,
    ::testing::Values(ClockCase{"Divided6MHz", {}, 87'381'333},
                      ClockCase{"Base30MHz", {0x86, 0x00, 0x00, 0x8A}, 17'476'266},
                      ClockCase{"Base15MHz", {0x86, 0x01, 0x00, 0x8A}, 34'952'533},
                      ClockCase{"Divided3MHz", {0x8A, 0x86, 0x01, 0x00, 0x8B}, 174'762'666}),
    CaseName());

TEST_F(SimTiming, ShortReadsWaitForTheLatencyTimer) {
    ASSERT_EQ(FT_SetLatencyTimer(handle_, 2), 0u);
    BringUp();
    // Long after the chip's last packet: the reply goes at once.
    EXPECT_EQ(Took([&] { EXPECT_EQ(Exchange(kStatusPoll).size(), 9u); }), 250'000u);
    // Right after one: a latency period from it.
    EXPECT_EQ(Took([&] { EXPECT_EQ(Exchange(kStatusPoll).size(), 9u); }), 2'000'000u);
    ASSERT_EQ(FT_SetLatencyTimer(handle_, 16), 0u);
    EXPECT_EQ(Took([&] { EXPECT_EQ(Exchange(kStatusPoll).size(), 9u); }), 16'000'000u);
}

TEST_F(SimTiming, FullPacketsGoWithoutWaiting) {
    BringUp();
    Write(Bytes(510, 0x16)); // 510 status requests: one full packet of replies
    EXPECT_EQ(Took([&] { EXPECT_EQ(ReadCount(510).size(), 510u); }), 125'000u);
    Write(Bytes(510, 0x16));
    EXPECT_EQ(Took([&] { EXPECT_EQ(ReadCount(510).size(), 510u); }), 125'000u)
        << "the latency timer does not hold full packets";
}

} // namespace
