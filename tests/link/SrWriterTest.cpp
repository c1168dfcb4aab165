// The session-file writer, judged by Debian's sigrok-cli: the channels and samplerate it
// shows, and every slot's values it reads, against the samples written.
#include "link/SrWriter.h"

#include "RecordingFileCases.h"
#include "SigrokJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

const char* const kLogicChannels = "D,C,I,L,P,R,S,T,D_notread,C_notread,I_notread,L_notread,P_"
                                   "notread,R_notread,S_notread,T_notread";
constexpr int64_t kStart = 1'797'000'000'000; // 2026-12-12

// The logic unit of the lanes: bit n pin n high, bit 8 + n pin n not read.
uint16_t LogicUnit(const char* lanes) {
    // The character's position is the pin number. For example "1x000000" sets bit 0 for D high and
    // bit 9 for C not read, giving 0x0201. An 'x' leaves the level bit at 0, and a '0' sets
    // neither bit.
    uint16_t unit = 0;
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (lanes[pin] == '1')
            unit = static_cast<uint16_t>(unit | (1u << pin));
        if (lanes[pin] == 'x')
            unit = static_cast<uint16_t>(unit | (1u << (kPinCount + pin)));
    }
    return unit;
}

// A stretch of consecutive slots that all hold the same values, so a test can state its
// expectation as a short timeline.
struct TRun {
    const char* lanes; // "xxxxxxxx" with no values: nothing read, nothing known
    float vdd, vpp, cvpp;
    int slots;
};

// Selects how the analog values are read back. TwoDecimals also rounds the expected values, so
// 3.014 would be compared as 3.01.
enum class TAnalogJudge { Exact, TwoDecimals };

// What sigrok-cli reads, slot for slot, against the runs' slots (the first `count` of
// them when given).
void ExpectSlots(const std::string& path, const std::vector<TRun>& runs, TAnalogJudge judge,
                 size_t count = SIZE_MAX) {
    // The runs are spread out into one entry per slot and channel, to be compared by index with
    // what sigrok-cli prints.
    std::vector<uint8_t> logic;
    std::vector<float> vdd, vpp, cvpp;
    for (const TRun& run : runs)
        for (int n = 0; n < run.slots; ++n) {
            // Each slot is two bytes, low byte first: the pin levels, then the not-read marks.
            const uint16_t unit = LogicUnit(run.lanes);
            logic.push_back(static_cast<uint8_t>(unit & 0xFF));
            logic.push_back(static_cast<uint8_t>(unit >> 8));
            vdd.push_back(run.vdd);
            vpp.push_back(run.vpp);
            cvpp.push_back(run.cvpp);
        }
    // The default count is larger than any list, so nothing is cut. The logic bytes are cut to
    // twice the count because a slot takes two of them.
    if (count < vdd.size()) {
        logic.resize(2 * count);
        vdd.resize(count);
        vpp.resize(count);
        cvpp.resize(count);
    }
    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    // Checked before the values, because a wrong number of slots would make each later comparison
    // misleading. An ASSERT here ends only this function, and the calling test goes on.
    ASSERT_EQ(show.logicSamples, static_cast<int64_t>(vdd.size()));
    EXPECT_EQ(SigrokLogicBytes(path, logic.size()), logic);
    const std::pair<const char*, std::vector<float>*> analog[] = {
        {kVddChannel, &vdd}, {kVppChannel, &vpp}, {kCvppChannel, &cvpp}};
    for (const auto& [channel, expected] : analog) {
        const std::vector<double> values = judge == TAnalogJudge::Exact
                                               ? SigrokAnalogValues(path, channel)
                                               : SigrokAnalogTwoDecimals(path, channel);
        // Guards the indexing below, which walks both lists with one index.
        ASSERT_EQ(values.size(), expected->size()) << channel;
        for (size_t slot = 0; slot < values.size(); ++slot) {
            const double want = judge == TAnalogJudge::Exact
                                    ? (*expected)[slot]
                                    : std::round((*expected)[slot] * 100.0) / 100.0;
            EXPECT_TRUE(SameFloat(values[slot], want))
                << channel << " slot " << slot << ": " << values[slot] << " != " << want;
        }
    }
}

TEST(SrWriter, SigrokCliShowsThePinsTheirNotReadMarksAndTheSuppliesAtTheSamplerate) {
    const TTestFolder folder("show");
    const std::string path = folder.path + "/show.sr";
    TSrWriter writer;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart)) << writer.Error();
    ASSERT_TRUE(writer.Add(Sample(kStart, "1x000000", 3.3f)));
    // The file is closed before sigrok-cli is asked, so that it reads the finished archive.
    ASSERT_TRUE(writer.Close()) << writer.Error();

    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    // No options are passed to Open, so this also pins the default sample period: 100 Hz is one
    // slot every 10 ms.
    EXPECT_EQ(show.samplerate, 100);
    // Channel order matters as well as names: the eight pin levels, their eight not-read marks in
    // the same order, then the three supplies.
    std::vector<std::pair<std::string, std::string>> channels;
    for (char letter : kPinLetters)
        channels.emplace_back(std::string(1, letter), "logic");
    for (char letter : kPinLetters)
        channels.emplace_back(std::string(1, letter) + "_notread", "logic");
    for (const char* supply : {kVddChannel, kVppChannel, kCvppChannel})
        channels.emplace_back(supply, "analog");
    EXPECT_EQ(show.channels, channels);
    EXPECT_EQ(show.logicSamples, 1);
}

TEST(SrWriter, ASetupsPinNamesNameTheChannels) {
    const TTestFolder folder("names");
    const std::string path = folder.path + "/names.sr";
    TSrWriter writer;
    // Names are given in pin order. An empty one falls back to the pin's letter, and a space,
    // comma or equals sign becomes an underscore, so "a,b=c" turns into a_b_c. A slash is kept.
    ASSERT_TRUE(writer.Open(
        path, NamedChannels({"MCLR", "", "PGD data", "a,b=c", "", "", "", "VPP/MCLR"}), kStart));
    ASSERT_TRUE(writer.Add(Sample(kStart, "00000000", 3.3f)));
    ASSERT_TRUE(writer.Close());
    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    std::vector<std::string> names;
    for (const auto& [name, type] : show.channels)
        names.push_back(name);
    // 8 levels, 8 not-read marks and 3 supplies. Asserted first because fixed positions are read
    // below.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + 8),
        (std::vector<std::string>{"MCLR", "C", "PGD_data", "a_b_c", "P", "R", "S", "VPP/MCLR"}));
    // The mark of pin n stands at 8 + n and is built from the cleaned name, as PGD_data_notread at
    // position 10 shows for pin I.
    EXPECT_EQ(names[8], "MCLR_notread");
    EXPECT_EQ(names[10], "PGD_data_notread");
}

// Polls 53 to 148 ms apart, two 3 ms apart, and a gap longer than a sample is held.
// A recording and an export (stored, made at Close) alike.
TEST(SrWriter, EachSampleStandsInItsNearestSlotAndIsHeldUntilTheNextOrTheHoldEnds) {
    for (const bool exportOnce : {false, true}) {
        SCOPED_TRACE(exportOnce ? "export" : "recording");
        const TTestFolder folder("slots");
        const std::string path = folder.path + "/slots.sr";
        TSrWriter writer;
        TSrOptions options;
        // With 10 ms slots and a 100 ms hold, a sample fills its own slot and at most the ten
        // after it.
        options.samplePeriodMs = 10;
        options.maxHoldMs = 100;
        options.exportOnce = exportOnce;
        ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart, options));
        for (const TRecordingSample& sample : {
                 // Given no VPP or CVPP, this sample must read back as kNoValue on those two
                 // channels.
                 Sample(kStart + 0, "1x000000", 3.3f),
                 Sample(kStart + 53, "0x000001", 3.301f, 12.0f, 2.0f),
                 Sample(kStart + 148, "11000000", 3.302f, 12.0f, 2.25f),
                 Sample(kStart + 151, "01000000", 3.303f, 12.0f, 2.5f),
                 Sample(kStart + 400, "xxxxxxxx", 5.0f, -0.125f, 0.0f),
             })
            ASSERT_TRUE(writer.Add(sample)) << writer.Error();
        ASSERT_TRUE(writer.Close()) << writer.Error();
        // 53 ms rounds to slot 5 and 148 ms to slot 15. 151 ms is also nearest to slot 15, which
        // is taken, so that sample moves to slot 16 and is held through slot 26. Slots 27 to 39
        // are then unknown, and the sample at 400 ms takes slot 40, which makes 41 slots in all.
        ExpectSlots(path,
                    {
                        {"1x000000", 3.3f, kNoValue, kNoValue, 5}, // 0..40 ms
                        {"0x000001", 3.301f, 12.0f, 2.0f, 10},     // 50 (53)..140 ms
                        {"11000000", 3.302f, 12.0f, 2.25f, 1},     // 150 (148)
                        {"01000000", 3.303f, 12.0f, 2.5f, 11},     // 160 (151, taken), held 100 ms
                        {"xxxxxxxx", kNoValue, kNoValue, kNoValue, 13}, // 270..390: nothing read
                        {"xxxxxxxx", 5.0f, -0.125f, 0.0f, 1},           // 400
                    },
                    TAnalogJudge::Exact);
    }
}

// Chunks of 16 slots: the archive holds several of each member, read back in order; a
// checkpoint every 200 ms leaves a whole archive while the writer goes on.
TEST(SrWriter, ChunksFollowInOrderAndEveryCheckpointLeavesAWholeArchive) {
    const TTestFolder folder("chunks");
    const std::string path = folder.path + "/chunks.sr";
    TSrWriter writer;
    TSrOptions options;
    // A chunk covers 160 ms while samples come every 50 ms, so values run across chunk borders and
    // a chunk lost or out of order would show.
    options.samplePeriodMs = 10;
    options.checkpointMs = 200;
    options.chunkSamples = 16;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart, options));
    std::vector<TRun> runs;
    // Thirty samples from 0 to 1450 ms, with three lane patterns taken in turn so that
    // neighbouring runs always differ.
    for (int n = 0; n < 30; ++n) {
        const char* lanes = n % 3 == 0 ? "10101010" : n % 3 == 1 ? "01x10101" : "xxxx0000";
        const float step = static_cast<float>(n);
        ASSERT_TRUE(
            writer.Add(Sample(kStart + 50 * n, lanes, 3.0f + 0.01f * step, 12.0f, step * 0.5f)));
        runs.push_back({lanes, 3.0f + 0.01f * step, 12.0f, step * 0.5f, 5});
    }
    // Nothing follows the last sample to hold it up to, so it fills only its own slot. The total
    // is 29 * 5 + 1 = 146.
    runs.back().slots = 1;
    // Read while the writer goes on: the slots of the last checkpoint, no more than 200 ms
    // of recording behind the last sample (at 1450 ms).
    const int64_t checkpointed = writer.CheckpointedSlots();
    // At least 125 slots must already be in the file, and fewer than 146, since the end is written
    // only by Close.
    EXPECT_GE(checkpointed, (1450 - 200) / 10);
    EXPECT_LT(checkpointed, 146);
    // The writer is still open here, so the file must be a readable archive that holds exactly the
    // checkpointed slots.
    ExpectSlots(path, runs, TAnalogJudge::TwoDecimals, static_cast<size_t>(checkpointed));
    ASSERT_TRUE(writer.Close());
    ExpectSlots(path, runs, TAnalogJudge::TwoDecimals);
}

TEST(SrWriter, AFileThatCannotBeWrittenSaysWhy) {
    TSrWriter writer;
    EXPECT_FALSE(writer.Open("/nonexistent-folder/x.sr", PinLetterChannels(), kStart));
    EXPECT_NE(writer.Error().find("/nonexistent-folder/x.sr: "), std::string::npos)
        << writer.Error();
    // After a failed Open the writer refuses samples by returning false, so a caller that ignored
    // the first failure is told again.
    EXPECT_FALSE(writer.Add(Sample(kStart, "00000000", 3.3f)));
}

TEST(SrWriter, SampleratesAreSpelledAsSigrokSpellsThem) {
    EXPECT_EQ(SigrokSamplerateText(100), "100 Hz");
    EXPECT_EQ(SigrokSamplerateText(1000), "1 kHz");
    EXPECT_EQ(SigrokSamplerateText(10), "10 Hz");
}

} // namespace

namespace {

// A checkpoint copies the whole archive: the recorder's come further apart as it grows,
// at least checkpointMs, a second per checkpointBytesPerSecond, at most maxCheckpointMs.
TEST(SrWriter, CheckpointsComeFurtherApartAsTheArchiveGrows) {
    const std::string path = testing::TempDir() + "growing.sr";
    TSrOptions options;
    // At 1,000 bytes per second the interval in milliseconds equals the archive size in bytes,
    // kept within 1,000 to 20,000. A 5,000 byte archive is thus due again after 5 seconds.
    options.checkpointMs = 1'000;
    options.checkpointBytesPerSecond = 1'000;
    options.maxCheckpointMs = 20'000;
    TSrWriter writer;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart, options));
    // The first interval is counted from the start time given to Open, each later one from the
    // sample that set off the checkpoint.
    int64_t lastCheckpoint = kStart;
    int64_t checkpointed = writer.CheckpointedSlots();
    int64_t due = writer.CheckpointIntervalMs();
    std::vector<int64_t> intervals;
    // Ten minutes of samples, 100 ms apart. 7919 and 10007 share no factor, so the remainder used
    // for VDD cannot repeat within 6,000 steps and the data compresses poorly.
    for (int n = 1; n <= 6'000; ++n) {
        TRecordingSample sample;
        sample.unixMs = kStart + 100 * n;
        // Values that do not repeat, so that the archive keeps growing.
        sample.vddVolts = static_cast<float>((n * 7919) % 10007) / 1000.0f;
        ASSERT_TRUE(writer.Add(sample));
        // A checkpoint is noticed by its effect: the number of checkpointed slots changes during
        // the Add that wrote it.
        if (writer.CheckpointedSlots() == checkpointed)
            continue;
        // Samples arrive only every 100 ms, so the interval is rounded up to the next one: when
        // 1,234 ms are due, the checkpoint must come at 1,300 ms.
        ASSERT_EQ(sample.unixMs - lastCheckpoint - (sample.unixMs - lastCheckpoint) % 100,
                  (due + 99) / 100 * 100)
            << "the first reading at or after the interval, at " << n;
        intervals.push_back(sample.unixMs - lastCheckpoint);
        lastCheckpoint = sample.unixMs;
        checkpointed = writer.CheckpointedSlots();
        // The size is taken right after the checkpoint, before another Add, so it is the size the
        // next interval is worked out from.
        const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(path));
        due = writer.CheckpointIntervalMs();
        EXPECT_EQ(due, std::clamp<int64_t>(bytes * 1000 / 1000, 1'000, 20'000)) << bytes << " bytes";
    }
    ASSERT_TRUE(writer.Close());
    // Makes sure front and back exist and that the interval was seen to change over several
    // checkpoints.
    ASSERT_GE(intervals.size(), 4u);
    EXPECT_EQ(intervals.front(), 1'000) << "the first while the archive is small";
    EXPECT_EQ(intervals.back(), 20'000) << "the longest once it is large";
}

} // namespace
