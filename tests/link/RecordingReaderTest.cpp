// Reading back what the writers wrote: a VCD gives every sample and event as written; a
// session file every change of the slots at its slot's time; a CSV record its readings
// and its fault rows.
#include "link/RecordingReader.h"
#include "link/ReadingRecord.h"
#include "link/SrWriter.h"
#include "link/VcdWriter.h"

#include "RecordingFileCases.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Unix milliseconds. The samples and events below sit at small offsets from it, so the time
// expected of the reader can be worked out by hand.
constexpr int64_t kStart = 1'797'000'000'000;

// What one read gave. An empty error means the file was read to its end without complaint. Samples
// and events are gathered apart, so the order between a sample and an event is not compared.
struct TRead {
    std::vector<TRecordingSample> samples;
    std::vector<TRecordingEvent> events;
    std::string error;
};

// Picks the reader by the path's ending, then lets the two callbacks append to the result. They
// hold a reference to the local result, which works because ReadRecording calls them before it
// returns.
TRead Read(const std::string& path) {
    TRead read;
    const auto kind = RecordingKindOfPath(path);
    if (!kind)
        return {{}, {}, "no kind"};
    read.error = ReadRecording(path, *kind,
                               {[&read](const TRecordingSample& s) { read.samples.push_back(s); },
                                [&read](const TRecordingEvent& e) { read.events.push_back(e); }});
    return read;
}

// The size is asserted first because the loop indexes both lists by the same n. A failed assertion
// leaves this helper, not the calling test, so the checks after the call still run.
void ExpectSameSamples(const std::vector<TRecordingSample>& actual,
                       const std::vector<TRecordingSample>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t n = 0; n < actual.size(); ++n) {
        EXPECT_EQ(actual[n].unixMs, expected[n].unixMs) << n;
        EXPECT_EQ(actual[n].lanes, expected[n].lanes) << n;
        // A plain comparison would fail for a missing value, since NaN never equals itself. The
        // tolerance grows with the value: for 12.0 V it is 0.00012 V.
        EXPECT_TRUE(SameFloat(actual[n].vddVolts, expected[n].vddVolts)) << n;
        EXPECT_TRUE(SameFloat(actual[n].vppVolts, expected[n].vppVolts)) << n;
        EXPECT_TRUE(SameFloat(actual[n].cvppMilliamps, expected[n].cvppMilliamps)) << n;
    }
}

// The samples cover the cases a file format can lose: lanes not read, values missing at first and
// present later, a negative voltage, a current of zero as opposed to none, and a repeat. The
// uneven times do not fall on round slots.
const std::vector<TRecordingSample> kSamples{
    Sample(kStart + 0, "1x000000", 3.3f),
    Sample(kStart + 53, "0x000001", 3.301f, 12.0f, 2.0f),
    Sample(kStart + 148, "11000000", 3.302f, 12.0f, 2.25f),
    Sample(kStart + 249, "11000000", 3.302f, 12.0f, 2.25f), // the same again
    Sample(kStart + 402, "xxxxxxxx", 5.0f, -0.125f, 0.0f),
};
// One event shares its time with a sample, the other falls between the samples at 249 and 402 ms.
const std::vector<TRecordingEvent> kEvents{
    {kStart + 53, TRecordingEvent::TKind::Change, "VPP on at 12000 mV"},
    {kStart + 300, TRecordingEvent::TKind::Fault, "VPP overcurrent"},
};

TEST(RecordingReader, AVcdGivesBackEverySampleAndEvent) {
    const TTestFolder folder("read-vcd");
    const std::string path = folder.path + "/r.vcd";
    TVcdWriter writer;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart));
    ASSERT_TRUE(writer.Add(kSamples[0]));
    ASSERT_TRUE(writer.AddEvent(kEvents[0]));
    for (size_t n = 1; n < kSamples.size(); ++n) {
        ASSERT_TRUE(writer.Add(kSamples[n]));
        // The fault at 300 ms goes in after the sample at 249 ms and before the one at 402 ms, so
        // the writer gets everything in time order.
        if (n == 3) {
            ASSERT_TRUE(writer.AddEvent(kEvents[1]));
        }
    }
    // The recording ends 98 ms after the last sample. That end must not come back as a sixth
    // sample.
    ASSERT_TRUE(writer.Close(kStart + 500));
    const TRead read = Read(path);
    EXPECT_EQ(read.error, "");
    ExpectSameSamples(read.samples, kSamples);
    EXPECT_EQ(read.events, kEvents);
}

TEST(RecordingReader, ASessionFileGivesBackEachChangeAtItsSlot) {
    const TTestFolder folder("read-sr");
    const std::string path = folder.path + "/r.sr";
    TSrWriter writer;
    TSrOptions options;
    options.chunkSamples = 7; // several chunks
    // The last two samples are 153 ms apart, longer than this hold, so the file has a stretch
    // without values between them.
    options.maxHoldMs = 100;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart, options));
    ASSERT_TRUE(writer.Add(kSamples[0]));
    ASSERT_TRUE(writer.AddEvent(kEvents[0]));
    for (size_t n = 1; n < kSamples.size(); ++n)
        ASSERT_TRUE(writer.Add(kSamples[n]));
    // Added after the sample at 402 ms although it happened at 300 ms: the event has to keep its
    // own time whatever the order of adding.
    ASSERT_TRUE(writer.AddEvent(kEvents[1]));
    // The file has to be finished before it is read, since a zip's directory stands at its end.
    ASSERT_TRUE(writer.Close());
    const TRead read = Read(path);
    EXPECT_EQ(read.error, "");
    // At 50, 150 and 400 ms; the repeat at 249 ms is held and shows as nothing new; the
    // gap after 150 + 100 ms of hold is no sample.
    std::vector<TRecordingSample> expected{kSamples[0], kSamples[1], kSamples[2], kSamples[4]};
    // Samples move to a slot near their time, 53 down to 50 and 148 up to 150, while their values
    // stay as written. Events are compared with their unrounded times.
    expected[1].unixMs = kStart + 50;
    expected[2].unixMs = kStart + 150;
    expected[3].unixMs = kStart + 400;
    ExpectSameSamples(read.samples, expected);
    EXPECT_EQ(read.events, kEvents);
}

TEST(RecordingReader, ACsvRecordGivesBackItsReadingsAndFaults) {
    const TTestFolder folder("read-csv");
    const std::string path = folder.path + "/r.csv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Read opens it.
    std::ofstream(path)
        << ReadingCsvHeader() << "\n"
        << "2026-12-12T10:40:00.000+01:00,A6041234,1,0,0,0,0,0,0,1,0,3.300,12.000,2.00,\n"
        << "2026-12-12T10:40:00.053+01:00,A6041234,,,,,,,,,,,,,VPP overcurrent\n"
        << "2026-12-12T09:40:00.148Z,A6041234,0,1,0,0,0,0,0,0,1,5.000,,,\n";
    TRead read = Read(path);
    EXPECT_EQ(read.error, path + ": line 4 is not a reading");
    // Opening the same path again empties the file first, so nothing of the refused text remains.
    std::ofstream(path)
        << ReadingCsvHeader() << "\n"
        << "2026-12-12T10:40:00.000+01:00,A6041234,1,0,0,0,0,0,0,1,0,3.300,12.000,2.00,\n"
        << "2026-12-12T10:40:00.053+01:00,A6041234,,,,,,,,,,,,,VPP overcurrent\n"
        << "2026-12-12T09:40:00.148+00:00,A6041234,0,1,0,0,0,0,0,0,1,5.000,,,\n";
    read = Read(path);
    EXPECT_EQ(read.error, "");
    // 09:40:00.148+00:00 is the same moment as 10:40:00.148+01:00, so the last row is expected 148
    // ms after the first despite its earlier clock time.
    const int64_t at = *UnixMsOfIsoTimestamp("2026-12-12T10:40:00.000+01:00");
    ExpectSameSamples(read.samples, {Sample(at, "10000001", 3.3f, 12.0f, 2.0f),
                                     Sample(at + 148, "01000000", 5.0f)});
    EXPECT_EQ(read.events, (std::vector<TRecordingEvent>{
                               {at + 53, TRecordingEvent::TKind::Fault, "VPP overcurrent"}}));
}

TEST(RecordingReader, AFileOfAnotherKindIsRefused) {
    const TTestFolder folder("read-other");
    std::ofstream(folder.path + "/x.csv") << "a,b,c\n";
    EXPECT_EQ(Read(folder.path + "/x.csv").error,
              folder.path + "/x.csv: not a record of readings (its first line is not " +
                  ReadingCsvHeader() + ")");
    // Well-formed as far as it goes, but without what the writer puts in its own files.
    std::ofstream(folder.path + "/x.vcd") << "$timescale 1 ns $end\n$enddefinitions $end\n#0\n";
    EXPECT_EQ(Read(folder.path + "/x.vcd").error,
              folder.path + "/x.vcd: not a recording this program wrote");
    EXPECT_FALSE(RecordingKindOfPath("x.txt"));
}

TEST(RecordingReader, ASessionFileThatIsNoZipIsRefused) {
    const TTestFolder folder("read-other-sr");
    // The text begins with the two letters a zip begins with, so looking at those alone would not
    // be enough to refuse it.
    std::ofstream(folder.path + "/x.sr") << "PK not really";
    EXPECT_NE(Read(folder.path + "/x.sr").error.find("not a readable session file"),
              std::string::npos);
}

} // namespace
