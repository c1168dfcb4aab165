// The History window's data on its own: samples from status replies, fault reports as
// markers, the ten minutes kept, markers in time order.
#include "SimulatorCalibration.h"

#include "link/StatusReply.h"
#include "ui/history/History.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using TReply = std::array<uint8_t, 9>;
// Passed for VPP and CVPP while VPP is off: the reply still carries numbers for them, but the
// History must show no value.
constexpr float kOff = std::numeric_limits<float>::quiet_NaN();
// The other times are offsets from this one, so an expected offset can be read straight from a
// case.
constexpr int64_t kStart = 1'765'000'000'000; // a Unix time in ms

std::vector<int64_t> SampleTimes(const THistory& history) {
    std::vector<int64_t> times;
    for (const THistorySample& s : history.Samples())
        times.push_back(s.timeMs);
    return times;
}

std::vector<QString> MarkerTexts(const THistory& history) {
    std::vector<QString> texts;
    for (const THistoryMarker& m : history.Markers())
        texts.push_back(m.text);
    return texts;
}

// Goes round the decoding of a reply, for tests in which only the time of a sample matters.
void AddPlainSample(THistory& history, int64_t timeMs) {
    THistorySample sample;
    sample.timeMs = timeMs;
    history.AddSample(sample);
}

// Replies as the programmer sends them, read through the simulator's calibration: VDD
// raw 437 is 2.5 V, 573 is 3.3 V; VPP raw 584 is 12 V; CVPP raw 230 is 30 mA.
TEST(UiHistory, SamplesFromScriptedReplies) {
    // shownPins is handed to AddReading and must come back as pinsRead. pinLevels is the plain
    // level of each pin, and lanes is what the two give together.
    struct TCase {
        const char* what;
        TReply reply;
        bool vppOn;
        uint8_t shownPins;
        float vdd, vpp, cvpp;
        uint8_t pinLevels;
        bool button;
        std::array<TLaneLevel, 8> lanes;
    };
    using L = TLaneLevel;
    // Bit n is pin n. In the first case 0xA5 has bits 0, 2, 5 and 7 set, so those lanes are high.
    // In the second, 0xEE leaves out pins 0 and 4, which show as not read, and 0x42 makes pins 1
    // and 6 high. In the third the levels are all ones, yet with no pin shown each lane is not
    // read.
    const TCase cases[] = {
        {"D, I, R, T high, button, VPP off",
         {0x05, 0x0A, 0x10, 0x03, 0x35, 0x04, 0x48, 0x01, 0x66},
         false,
         0xFF,
         2.5f,
         kOff,
         kOff,
         0xA5,
         true,
         {L::High, L::Low, L::High, L::Low, L::Low, L::High, L::Low, L::High}},
        {"VPP on, C and S high, D and P driven",
         {0x02, 0x04, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x01, 0x66},
         true,
         0xEE,
         3.3f,
         12.0f,
         30.0f,
         0x42,
         false,
         {L::NotRead, L::High, L::Low, L::Low, L::NotRead, L::Low, L::High, L::Low}},
        {"waves running: nothing read",
         {0x0F, 0x0F, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x01, 0x66},
         true,
         0x00,
         3.3f,
         12.0f,
         30.0f,
         0xFF,
         false,
         {L::NotRead, L::NotRead, L::NotRead, L::NotRead, L::NotRead, L::NotRead, L::NotRead,
          L::NotRead}},
    };
    const TCalibration calibration = SimulatorCalibration();
    THistory history;
    // One history takes all the cases, 100 ms apart, so each reading is the newest when it is
    // looked at through back().
    int64_t time = kStart;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TStatusReply status = DecodeStatusReply(c.reply.data());
        ASSERT_FALSE(status.isFaultReport);
        // The caller converts the raw values and decides what counts as off; the history stores
        // the volts and milliamps it is given.
        history.AddReading(time, status, VddRawToVolts(calibration, status.vddRaw),
                           c.vppOn ? VppRawToVolts(calibration, status.vppRaw) : kOff,
                           c.vppOn ? CvppRawToMilliamps(calibration, status.cvppRaw) : kOff,
                           c.shownPins);
        const THistorySample& s = history.Samples().back();
        EXPECT_EQ(s.timeMs, time);
        EXPECT_FLOAT_EQ(s.vddVolts, c.vdd);
        // NaN is not equal even to itself, so an off value cannot be compared directly. Both sides
        // must agree on being NaN, and the numbers are compared only with VPP on.
        EXPECT_EQ(std::isnan(s.vppVolts), std::isnan(c.vpp));
        EXPECT_EQ(std::isnan(s.cvppMilliamps), std::isnan(c.cvpp));
        if (c.vppOn) {
            EXPECT_FLOAT_EQ(s.vppVolts, c.vpp);
            EXPECT_FLOAT_EQ(s.cvppMilliamps, c.cvpp);
        }
        // The levels are stored without masking out the pins that were not read; Lane applies
        // pinsRead when asked.
        EXPECT_EQ(s.pinLevels, c.pinLevels);
        EXPECT_EQ(s.pinsRead, c.shownPins);
        EXPECT_EQ(s.buttonPressed, c.button);
        for (int pin = 0; pin < 8; ++pin)
            EXPECT_EQ(s.Lane(pin), c.lanes[pin]) << "pin " << pin;
        time += 100;
    }
    EXPECT_EQ(history.Samples().size(), 3u);
    // An ordinary reading leaves no marker, whether or not the button is pressed.
    EXPECT_TRUE(history.Markers().empty());
}

TEST(UiHistory, FaultReportBecomesAFaultMarkerAndNoSample) {
    const TCalibration calibration = SimulatorCalibration();
    // The two replies differ only in their last byte, so that byte alone makes the second one a
    // fault report.
    const TReply clean{0x00, 0x00, 0x00, 0x03, 0x35, 0x00, 0x00, 0x00, 0x00};
    const TReply doubleFault{0x00, 0x00, 0x00, 0x03, 0x35, 0x00, 0x00, 0x00, 0x86};
    THistory history;
    const TStatusReply first = DecodeStatusReply(clean.data());
    history.AddReading(kStart, first, VddRawToVolts(calibration, first.vddRaw), kOff, kOff, 0xFF);
    // The zero volts passed along must not turn up as a sample: with a fault report only the time
    // and the fault text are kept.
    history.AddReading(kStart + 100, DecodeStatusReply(doubleFault.data()), 0, 0, 0, 0xFF);
    EXPECT_EQ(SampleTimes(history), std::vector<int64_t>{kStart});
    ASSERT_EQ(history.Markers().size(), 1u);
    EXPECT_EQ(history.Markers()[0].timeMs, kStart + 100);
    EXPECT_EQ(history.Markers()[0].kind, THistoryMarkerKind::Fault);
    EXPECT_EQ(history.Markers()[0].text, QStringLiteral("VDD overcurrent, VPP overcurrent"));
    // The newest time is the marker's, 100 ms after the last sample, so the chart's time moves on
    // with a fault too.
    EXPECT_EQ(history.NewestTime(), kStart + 100);
}

// Ten minutes at the latest, and never more than 6000 samples.
TEST(UiHistory, KeepsTheLastTenMinutes) {
    struct TCase {
        const char* what;
        int64_t intervalMs;
        int count;
        size_t kept;
        int64_t oldestOffsetMs; // from kStart
    };
    // At 100 ms, 6000 samples span 599,900 ms and all stay; one more makes it 600,000 and the
    // oldest goes, leaving an offset of 100. At 200 ms, ten minutes hold 3000 samples, so the
    // first 1500 of 4500 go: 1500 * 200 = 300,000. At 50 ms the count is the tighter bound: 12,001
    // - 6000 = 6001 are dropped.
    const TCase cases[] = {
        {"exactly ten minutes at 100 ms", 100, 6000, 6000, 0},
        {"one poll more", 100, 6001, 6000, 100},
        {"fifteen minutes at 200 ms", 200, 4500, 3000, 300000},
        {"faster than the poll: the count bounds it", 50, 12001, 6000, (12001 - 6000) * 50},
        {"a few", 1000, 5, 5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        THistory history;
        for (int i = 0; i < c.count; ++i)
            AddPlainSample(history, kStart + i * c.intervalMs);
        EXPECT_EQ(history.Samples().size(), c.kept);
        EXPECT_EQ(history.Samples().front().timeMs, kStart + c.oldestOffsetMs);
        EXPECT_EQ(history.Samples().back().timeMs, kStart + (c.count - 1) * c.intervalMs);
        // Strictly less: a sample exactly kHistoryKeptMs older than the newest is already gone.
        EXPECT_LT(history.Samples().back().timeMs - history.Samples().front().timeMs,
                  kHistoryKeptMs);
    }
}

TEST(UiHistory, AReadingAfterALongGapLeavesOnlyItself) {
    THistory history;
    for (int i = 0; i < 50; ++i)
        AddPlainSample(history, kStart + i * 100);
    history.AddMarker(kStart + 200, THistoryMarkerKind::OperatorChange, "VDD on");
    // Twenty minutes on, all fifty samples and the marker are too old at once. The trimming has to
    // clear them all in one go, yet keep the sample just added.
    AddPlainSample(history, kStart + 20 * 60 * 1000);
    EXPECT_EQ(SampleTimes(history), std::vector<int64_t>{kStart + 20 * 60 * 1000});
    EXPECT_TRUE(history.Markers().empty());
}

TEST(UiHistory, MarkersInTimeOrderWithTheirNumbers) {
    THistory history;
    AddPlainSample(history, kStart + 1000);
    // Added out of time order on purpose: a marker is put in its place by time. The last one
    // shares its time with "VDD on" and must come after it, in the order they were added.
    history.AddMarker(kStart + 900, THistoryMarkerKind::OperatorChange, "VDD on");
    history.AddMarker(kStart + 1200, THistoryMarkerKind::Fault, "VDD overcurrent");
    history.AddMarker(kStart + 500, THistoryMarkerKind::OperatorChange, "pin D driven to 1");
    history.AddMarker(kStart + 900, THistoryMarkerKind::OperatorChange, "VPP 12 V");
    EXPECT_EQ(MarkerTexts(history),
              (std::vector<QString>{"pin D driven to 1", "VDD on", "VPP 12 V", "VDD overcurrent"}));
    std::vector<uint64_t> numbers;
    for (const THistoryMarker& m : history.Markers())
        numbers.push_back(m.number);
    // Numbers are given in the order of adding and stay with their marker wherever it is placed,
    // so they identify a marker when its index changes.
    EXPECT_EQ(numbers, (std::vector<uint64_t>{2, 0, 3, 1}));
    EXPECT_EQ(history.Markers()[3].kind, THistoryMarkerKind::Fault);
    // Both ends come from markers here, 1200 and 500; the only sample, at 1000, lies between them.
    EXPECT_EQ(history.NewestTime(), kStart + 1200);
    EXPECT_EQ(history.OldestTime(), kStart + 500);
    // The times are 500, 900, 900 and 1200. Searching for 900 gives the first of the equal pair,
    // index 1; 901 skips both and gives 3; past the last marker the result is the size, 4.
    EXPECT_EQ(history.FirstMarkerAtOrAfter(kStart + 900), 1u);
    EXPECT_EQ(history.FirstMarkerAtOrAfter(kStart + 901), 3u);
    EXPECT_EQ(history.FirstMarkerAtOrAfter(kStart + 1201), 4u);
}

TEST(UiHistory, MarkersGoAfterTenMinutesAndBeyondTheirCount) {
    THistory history;
    history.AddMarker(kStart, THistoryMarkerKind::OperatorChange, "first");
    history.AddMarker(kStart + 1000, THistoryMarkerKind::OperatorChange, "second");
    // A new sample ages the markers as well: "first" is now exactly kHistoryKeptMs old and goes,
    // "second" is a second younger and stays.
    AddPlainSample(history, kStart + kHistoryKeptMs);
    EXPECT_EQ(MarkerTexts(history), std::vector<QString>{"second"});
    // Older than the ten minutes before the newest time: not kept at all.
    history.AddMarker(kStart, THistoryMarkerKind::Fault, "late");
    EXPECT_EQ(MarkerTexts(history), std::vector<QString>{"second"});

    THistory many;
    // These are 1 ms apart, so age plays no part and only the count limits them. The five oldest
    // go, and the front one keeps number 5: numbers are not handed out again from 0.
    for (size_t i = 0; i < kHistoryMaxMarkers + 5; ++i)
        many.AddMarker(kStart + static_cast<int64_t>(i), THistoryMarkerKind::OperatorChange,
                       QString::number(i));
    EXPECT_EQ(many.Markers().size(), kHistoryMaxMarkers);
    EXPECT_EQ(many.Markers().front().text, QStringLiteral("5"));
    EXPECT_EQ(many.Markers().front().number, 5u);
}

TEST(UiHistory, ClockSetBackStartsAgain) {
    THistory history;
    for (int i = 0; i < 10; ++i)
        AddPlainSample(history, kStart + i * 100);
    history.AddMarker(kStart + 300, THistoryMarkerKind::OperatorChange, "VDD on");
    AddPlainSample(history, kStart + 900); // the same time again is no step back
    EXPECT_EQ(history.Samples().size(), 11u);
    // An hour back. Samples are appended in time order, so one earlier than the newest cannot
    // simply be added; the history drops all it has, markers included, and begins again from the
    // new time.
    AddPlainSample(history, kStart - 3'600'000);
    EXPECT_EQ(SampleTimes(history), std::vector<int64_t>{kStart - 3'600'000});
    EXPECT_TRUE(history.Markers().empty());
}

TEST(UiHistory, FindsSamplesByTime) {
    THistory history;
    // An empty history has no newest or oldest time, and a search gives 0, which is also its size,
    // so a caller must compare the index with the size before using it.
    EXPECT_FALSE(history.NewestTime());
    EXPECT_FALSE(history.OldestTime());
    EXPECT_EQ(history.FirstSampleAtOrAfter(kStart), 0u);
    for (int64_t t : {0, 100, 100, 250})
        AddPlainSample(history, kStart + t);
    // The samples sit at 0, 100, 100 and 250. Searching for 100 gives the first of the two equal
    // ones, index 1, while 101 passes both and gives 3. Past the newest sample, 251 gives 4, one
    // beyond the last index.
    const std::pair<int64_t, size_t> cases[] = {{-1, 0},  {0, 0},   {1, 1},  {100, 1},
                                                {101, 3}, {250, 3}, {251, 4}};
    for (const auto& [t, index] : cases)
        EXPECT_EQ(history.FirstSampleAtOrAfter(kStart + t), index) << "at +" << t;
    EXPECT_EQ(history.NewestTime(), kStart + 250);
    EXPECT_EQ(history.OldestTime(), kStart);
}

} // namespace
