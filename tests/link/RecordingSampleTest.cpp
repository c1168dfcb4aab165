// What a recording takes from a reading: which lanes were read under the settings, VPP's
// values only while it is on, a fault report as an event; and the reading's time back
// from its text.
#include "link/RecordingSample.h"

#include "SimulatorCalibration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Bit n of pinLevels is pin n, so 0b1000'0101 sets pins 0, 2 and 7. The raw counts become volts
// and milliamps through the simulator's calibration.
TReading CleanReading() {
    TStatusReply status;
    status.pinLevels = 0b1000'0101; // D, I and T high
    status.vddRaw = 573;
    status.vppRaw = 488;
    status.cvppRaw = 27;
    return MakeReading(status, SimulatorCalibration(), "A6041234", "");
}

// C and L are 0 in the reading and would show as Low if they were not driven. It is the settings,
// not the reading, that make them NotRead.
TEST(RecordingSample, DrivenPinsAndTheWavesAreNotRead) {
    TBenchState state;
    state.settings.pins[1].drive = kDriveHigh; // C
    state.settings.pins[3].drive = kDriveLow;  // L
    const auto sample = SampleOfReading(7, CleanReading(), state);
    ASSERT_TRUE(sample);
    const std::array<TLane, kPinCount> lanes{TLane::High,    TLane::NotRead, TLane::High,
                                             TLane::NotRead, TLane::Low,     TLane::Low,
                                             TLane::Low,     TLane::High};
    EXPECT_EQ(sample->lanes, lanes);
    EXPECT_EQ(sample->unixMs, 7);
    state.waves = true;
    const auto waves = SampleOfReading(7, CleanReading(), state);
    for (TLane lane : waves->lanes)
        EXPECT_EQ(lane, TLane::NotRead);
}

// The reading holds a VPP value in both halves of the test. While VPP is off the sample must carry
// NaN, so that a leftover count is not recorded as a voltage.
TEST(RecordingSample, VppAndItsCurrentHaveValuesOnlyWhileVppIsOn) {
    TBenchState state;
    const TReading reading = CleanReading();
    auto sample = SampleOfReading(0, reading, state);
    EXPECT_EQ(sample->vddVolts, reading.vddVolts);
    EXPECT_TRUE(std::isnan(sample->vppVolts));
    EXPECT_TRUE(std::isnan(sample->cvppMilliamps));
    state.settings.vppOn = true;
    sample = SampleOfReading(0, reading, state);
    EXPECT_EQ(sample->vppVolts, reading.vppVolts);
    EXPECT_EQ(sample->cvppMilliamps, reading.cvppMilliamps);
}

// A reading gives either a sample or a fault event: the report yields no sample, and the ordinary
// reading at the end yields no event. The code 0x86 holds two faults, which are joined in one
// text.
TEST(RecordingSample, AFaultReportIsAnEventNamingEachFault) {
    TStatusReply status;
    status.isFaultReport = true;
    status.faultCode = 0x86;
    const TReading report = MakeReading(status, SimulatorCalibration(), "A6041234", "");
    EXPECT_FALSE(SampleOfReading(5, report, {}));
    const auto event = FaultEventOfReading(5, report);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TRecordingEvent::TKind::Fault);
    EXPECT_EQ(event->text, "VDD overcurrent, VPP overcurrent");
    EXPECT_FALSE(FaultEventOfReading(5, CleanReading()));
}

// The times include the epoch, the last millisecond of a second on a leap day, and one before
// 1970: -86'400'001 is 1969-12-30T23:59:59.999 in UTC, which comes out wrong if division rounds
// towards zero. The offsets include a half hour.
TEST(RecordingSample, TimestampsReadBackToTheirMillisecond) {
    for (const int64_t ms :
         {int64_t{0}, int64_t{1'797'000'000'123}, int64_t{951'782'400'999}, int64_t{-86'400'001}})
        for (const int32_t offset : {0, 3600, -5 * 3600 - 1800, 14 * 3600})
            EXPECT_EQ(UnixMsOfIsoTimestamp(IsoTimestamp(ms, offset)), ms)
                << IsoTimestamp(ms, offset);
    // The fourth text is as long as a proper one, so checking the length is not enough. The last
    // shows that Z is not accepted in place of an offset.
    for (const char* bad : {"", "2026-12-15 10:50:39.123+01:00", "2026-13-15T10:50:39.123+01:00",
                            "2026-12-15T10:50:39.12+01:00x", "2026-12-15T10:50:39.123Z"})
        EXPECT_FALSE(UnixMsOfIsoTimestamp(bad)) << bad;
}

// An empty name falls back to the pin's letter. A space, an equals sign and a comma each become an
// underscore.
TEST(RecordingSample, ChannelNamesAreTheLettersOrTheSetupsNamesMadeFit) {
    const TRecordingChannels letters = PinLetterChannels();
    EXPECT_EQ(letters.pins[0], "D");
    EXPECT_EQ(letters.pins[7], "T");
    const TRecordingChannels named = NamedChannels({"", "PGC clock", "x=1,y", "", "", "", "", ""});
    EXPECT_EQ(named.pins[0], "D");
    EXPECT_EQ(named.pins[1], "PGC_clock");
    EXPECT_EQ(named.pins[2], "x_1_y");
}

} // namespace
