// One pixel column of the History chart: which samples fall in it, the stretch of a
// series' line inside it, and the levels of a lane in it.
#include "ui/history/HistoryColumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace {

// Stands for a value that was not measured. A NaN sample must neither be drawn nor be joined to
// its neighbours.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// 100 ms per column: column n covers n*100 .. n*100+99.
const TColumnScale kScale{100.0};

// By default all pins count as read and low, so a case names only what it is about. VPP and CVPP
// keep the struct's own defaults.
THistorySample Sample(int64_t timeMs, float vdd, uint8_t levels = 0, uint8_t read = 0xFF) {
    THistorySample s;
    s.timeMs = timeMs;
    s.vddVolts = vdd;
    s.pinLevels = levels;
    s.pinsRead = read;
    return s;
}

TEST(UiHistoryColumns, ColumnsCountFromTheEpoch) {
    EXPECT_EQ(kScale.Column(0), 0);
    EXPECT_EQ(kScale.Column(99), 0);
    EXPECT_EQ(kScale.Column(100), 1);
    // A present-day time in ms gives a column number beyond 32 bits, so columns have to be 64-bit
    // integers.
    EXPECT_EQ(kScale.Column(1'765'000'000'050), 17'650'000'000);
    // A width need not be a whole number of ms: 24 / 12.5 is 1.92 and falls in column 1, 25 / 12.5
    // is exactly 2 and opens column 2. The start of column 3 is 37.5, which is why it is a double.
    const TColumnScale odd{12.5};
    EXPECT_EQ(odd.Column(24), 1);
    EXPECT_EQ(odd.Column(25), 2);
    EXPECT_DOUBLE_EQ(odd.StartMs(3), 37.5);
}

TEST(UiHistoryColumns, WalkGivesEachColumnItsSamples) {
    // At 100 ms a column, 120 and 150 fall in column 1, 380 and 390 in column 3, and 401 in column
    // 4.
    const std::deque<THistorySample> samples{Sample(120, 1), Sample(150, 1), Sample(380, 1),
                                             Sample(390, 1), Sample(401, 1)};
    TColumnWalk walk(samples, kScale, 0);
    std::vector<std::pair<size_t, size_t>> columns;
    for (int i = 0; i < 6; ++i) {
        const TColumnSamples c = walk.Next();
        columns.emplace_back(c.begin, c.end);
    }
    // The ranges are half-open. An empty column has begin equal to end, and both point at the next
    // sample to come: column 2 gives {2, 2}. That is how the neighbours of an empty column can
    // still be found.
    EXPECT_EQ(columns, (std::vector<std::pair<size_t, size_t>>{
                           {0, 0}, {0, 2}, {2, 2}, {2, 4}, {4, 5}, {5, 5}}));
    // Starting at column 3 must skip the two earlier samples and give the same range as walking
    // there from column 0.
    TColumnWalk fromThree(samples, kScale, 3);
    const TColumnSamples third = fromThree.Next();
    EXPECT_EQ(third.begin, 2u);
    EXPECT_EQ(third.end, 4u);
}

// low and high count only when drawn is true; the zeros in the other cases are never compared.
struct TExtentCase {
    const char* what;
    std::deque<THistorySample> samples;
    int64_t column;
    bool drawn;
    double low, high;
};

TEST(UiHistoryColumns, SeriesExtentFollowsTheJoinedLine) {
    // The line from (0, 0) to (1000, 10) rises by 1 per column, so column 3, from 300 to 400 ms,
    // spans 3 to 4. Column 10 begins at the last sample and has just its value. With (2000, 5) the
    // line is at 2.5 at 1000 ms and 2.75 at 1100 ms. A gap of 2000 ms is still joined, one of 2100
    // ms is not.
    const TExtentCase cases[] = {
        {"one sample alone", {Sample(350, 2.5f)}, 3, true, 2.5, 2.5},
        {"a column the line crosses", {Sample(0, 0), Sample(1000, 10)}, 3, true, 3, 4},
        {"the column of the first sample", {Sample(0, 0), Sample(1000, 10)}, 0, true, 0, 1},
        {"the column of the last sample", {Sample(0, 0), Sample(1000, 10)}, 10, true, 10, 10},
        {"before the first sample", {Sample(500, 1), Sample(1000, 2)}, 2, false, 0, 0},
        {"after the last sample", {Sample(500, 1), Sample(1000, 2)}, 11, false, 0, 0},
        {"a line from NaN is not drawn", {Sample(0, kNaN), Sample(1000, 10)}, 3, false, 0, 0},
        {"the sample after NaN still shows", {Sample(0, kNaN), Sample(1000, 10)}, 10, true, 10, 10},
        {"NaN alone shows nothing", {Sample(350, kNaN)}, 3, false, 0, 0},
        {"samples too far apart are not joined", {Sample(0, 0), Sample(2100, 5)}, 10, false, 0, 0},
        {"two seconds apart are joined", {Sample(0, 0), Sample(2000, 5)}, 10, true, 2.5, 2.75},
        {"two inside and both neighbours",
         {Sample(0, 0), Sample(1000, 4), Sample(1050, 2), Sample(2000, 6)},
         10,
         true,
         2,
         4},
        {"a peak inside the column",
         {Sample(900, 1), Sample(1020, 1), Sample(1040, 8), Sample(1060, 1), Sample(1200, 1)},
         10,
         true,
         1,
         8},
        {"equal times", {Sample(300, 1), Sample(300, 3)}, 3, true, 1, 3},
    };
    for (const TExtentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The walk starts at the wanted column, so its first Next is that column's samples.
        TColumnWalk walk(c.samples, kScale, c.column);
        // Both edges of the column are passed in because the joined line is cut there, between
        // samples. The member pointer chooses which series is measured.
        const std::optional<TExtent> extent =
            SeriesExtent(c.samples, walk.Next(), &THistorySample::vddVolts,
                         kScale.StartMs(c.column), kScale.StartMs(c.column + 1));
        ASSERT_EQ(extent.has_value(), c.drawn);
        if (!extent)
            continue;
        EXPECT_NEAR(extent->low, c.low, 1e-6);
        EXPECT_NEAR(extent->high, c.high, 1e-6);
    }
}

// states has one bit for each level seen in the column, so several can be set at once; 0 means
// that nothing is drawn.
struct TLaneCase {
    const char* what;
    std::deque<THistorySample> samples;
    int64_t column;
    uint8_t states;
};

TEST(UiHistoryColumns, LaneStatesHoldUntilTheNextSample) {
    constexpr uint8_t kLow = 1 << 0;
    constexpr uint8_t kHigh = 1 << 1;
    constexpr uint8_t kNotRead = 1 << 2;
    // The table below is written with plain bit values; these checks tie them to LaneBit, so a
    // changed bit order stops the test here instead of failing case after case.
    ASSERT_EQ(LaneBit(TLaneLevel::Low), kLow);
    ASSERT_EQ(LaneBit(TLaneLevel::High), kHigh);
    ASSERT_EQ(LaneBit(TLaneLevel::NotRead), kNotRead);
    // Pin 0 (D) throughout: levels bit 0, read bit 0.
    const TLaneCase cases[] = {
        {"one high sample", {Sample(350, 0, 0x01)}, 3, kHigh},
        {"one low sample", {Sample(350, 0, 0x00)}, 3, kLow},
        {"not read", {Sample(350, 0, 0x01, 0xFE)}, 3, kNotRead},
        {"other pins do not count", {Sample(350, 0, 0xFE, 0x01)}, 3, kLow},
        {"held across an empty column", {Sample(100, 0, 0x01), Sample(600, 0, 0x00)}, 3, kHigh},
        {"a change inside the column",
         {Sample(100, 0, 0x00), Sample(350, 0, 0x01)},
         3,
         kLow | kHigh},
        {"a change right at its start", {Sample(100, 0, 0x00), Sample(300, 0, 0x01)}, 3, kHigh},
        {"from not read to read",
         {Sample(100, 0, 0x01, 0x00), Sample(320, 0, 0x01)},
         3,
         kNotRead | kHigh},
        {"not held across a gap", {Sample(100, 0, 0x01), Sample(2400, 0, 0x00)}, 10, 0},
        {"nothing after the newest sample", {Sample(100, 0, 0x01)}, 3, 0},
        {"nothing before the first sample", {Sample(500, 0, 0x01)}, 3, 0},
    };
    for (const TLaneCase& c : cases) {
        SCOPED_TRACE(c.what);
        TColumnWalk walk(c.samples, kScale, c.column);
        // Only the column's start is needed: a level is held and not interpolated, so the sample
        // before matters just up to the first one inside. Low at 100 and high at 350 gives both
        // bits in column 3; with the change at exactly 300, nothing of the low is left.
        EXPECT_EQ(LaneStates(c.samples, walk.Next(), 0, kScale.StartMs(c.column)), c.states);
    }
}

} // namespace
