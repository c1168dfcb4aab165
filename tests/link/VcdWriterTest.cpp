// The VCD writer: its text exactly for a few samples, and what Debian's sigrok-cli reads
// from it (-I vcd) sample for sample at the file's millisecond, a file cut off included.
#include "link/VcdWriter.h"

#include "link/ReadingRecord.h"

#include "RecordingFileCases.h"
#include "SigrokJudge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Time zero of the files written here, in Unix milliseconds: a sample at kStart + 53 goes under
// #53.
constexpr int64_t kStart = 1'797'000'000'000;

// A file that can't be opened comes back as empty text.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text must contain the end-of-header line, as the position found is used unchecked. What is
// returned starts right after that line's newline, at the #0 of the first dump.
std::string Body(const std::string& text) {
    const std::string end = "$enddefinitions $end\n";
    return text.substr(text.find(end) + end.size());
}

TEST(VcdWriter, TheHeaderNamesTheWiresRealsAndEventStrings) {
    const TTestFolder folder("vcd-header");
    const std::string path = folder.path + "/h.vcd";
    TVcdWriter writer;
    // Only the first pin has a name of its own; the empty ones fall back to their pin letters in
    // the $var lines below.
    ASSERT_TRUE(writer.Open(path, NamedChannels({"MCLR", "", "", "", "", "", "", ""}), kStart));
    // Closing in the very millisecond of the start still ends the file at #1, not at a second #0,
    // so the recording lasts at least one tick.
    ASSERT_TRUE(writer.Close(kStart));
    const std::string text = FileText(path);
    // The date is local time, so it is built from kStart with the same helper instead of being
    // spelled out; a fixed text would hold in one time zone only.
    const std::string date = "$date " +
                             LocalIsoTimestamp(std::chrono::system_clock::time_point(
                                 std::chrono::milliseconds(kStart))) +
                             " $end\n";
    EXPECT_EQ(text,
              date +
                  "$version ZORVA tester recording $end\n"
                  "$timescale 1 ms $end\n"
                  "$scope module zorva $end\n"
                  "$var wire 1 ! MCLR $end\n$var wire 1 \" C $end\n$var wire 1 # I $end\n"
                  "$var wire 1 $ L $end\n$var wire 1 % P $end\n$var wire 1 & R $end\n"
                  "$var wire 1 ' S $end\n$var wire 1 ( T $end\n"
                  "$var real 64 ) VDD_V $end\n$var real 64 * VPP_V $end\n"
                  "$var real 64 + CVPP_mA $end\n"
                  "$var string 1 , fault $end\n$var string 1 - change $end\n"
                  "$upscope $end\n$enddefinitions $end\n"
                  "#0\n$dumpvars\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\nrnan )\nrnan *\nrnan +\n$end\n"
                  "#1\n");
}

// Nothing known at the start; then only what changed, at each sample's own millisecond, '.' in a
// decimal-comma locale.
TEST(VcdWriter, EachSampleWritesWhatChangedAtItsRealTime) {
    const TTestFolder folder("vcd-body");
    const std::string path = folder.path + "/b.vcd";
    // Copied into a string, since the pointer setlocale returns may not survive the next call to
    // it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    TVcdWriter writer;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart));
    // Falls on the start itself, so its changes follow the dump under the same #0. The second pin
    // is unknown and was dumped as x, so no line is written for it.
    ASSERT_TRUE(writer.Add(Sample(kStart, "1x000000", 3.3f)));
    ASSERT_TRUE(writer.Add(Sample(kStart + 53, "1x000001", 3.3f, 12.0f, 2.25f)));
    // An event in the millisecond of the last sample shares its #53. The space in its text becomes
    // an underscore, because a space ends the value in a VCD string change.
    ASSERT_TRUE(writer.AddEvent({kStart + 53, TRecordingEvent::TKind::Fault, "VPP overcurrent"}));
    // Nothing differs from the sample before, yet the time is written: a bare #201 shows that a
    // reading was taken then.
    ASSERT_TRUE(writer.Add(Sample(kStart + 201, "1x000001", 3.3f, 12.0f, 2.25f)));
    ASSERT_TRUE(writer.AddEvent({kStart + 250, TRecordingEvent::TKind::Change, "VPP off"}));
    // VPP and CVPP are not given here, so both go back to nan, where the last known 12 and 2.25
    // would otherwise seem to hold on.
    ASSERT_TRUE(writer.Add(Sample(kStart + 349, "01000001", 3.125f)));
    ASSERT_TRUE(writer.Close(kStart + 400));
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(Body(FileText(path)), "#0\n$dumpvars\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\n"
                                    "rnan )\nrnan *\nrnan +\n$end\n"
                                    "1!\n0#\n0$\n0%\n0&\n0'\n0(\nr3.3 )\n"
                                    "#53\n1(\nr12 *\nr2.25 +\n"
                                    "sVPP_overcurrent ,\n"
                                    "#201\n"
                                    "#250\nsVPP_off -\n"
                                    "#349\n0!\n1\"\nr3.125 )\nrnan *\nrnan +\n"
                                    "#400\n");
}

// sigrok-cli's row at each millisecond: the levels of the last sample at or before it,
// 0 where nothing was read ('x').
std::vector<std::string> RowsAtEachMillisecond(const std::vector<TRecordingSample>& samples,
                                               int64_t endMs) {
    std::vector<std::string> rows;
    size_t next = 0;
    std::string row;
    // The end is exclusive: a file whose last time is N gives N rows, 0 to N - 1. With samples at
    // 0 and 53, rows 0 to 52 carry the first one's levels.
    for (int64_t ms = 0; ms < endMs; ++ms) {
        // A loop and not a single test, so that of several samples in one millisecond the last one
        // sets the row.
        while (next < samples.size() && samples[next].unixMs - kStart <= ms) {
            row.clear();
            for (int pin = 0; pin < kPinCount; ++pin)
                row += std::string(samples[next].lanes[pin] == TLane::High ? "1" : "0") +
                       (pin + 1 < kPinCount ? "," : "");
            ++next;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<TRecordingSample> PollSamples() {
    std::vector<TRecordingSample> samples;
    // Uneven gaps, 780 ms for a round of eight, so a reader that assumed a steady rate would put
    // samples in the wrong rows. The 24th sample falls at 3 * 780 - 148 = 2192 ms.
    const int gaps[] = {53, 148, 97, 101, 60, 120, 53, 148};
    int64_t time = kStart;
    for (int n = 0; n < 24; ++n) {
        const char* lanes = n % 4 == 0   ? "10101010"
                            : n % 4 == 1 ? "0x0x0101"
                            : n % 4 == 2 ? "11110000"
                                         : "xxxxxxxx";
        // VDD rises by a millivolt a sample, so every sample has a change to write even where its
        // lanes match the ones before.
        samples.push_back(Sample(time, lanes, 3.3f + 0.001f * static_cast<float>(n)));
        time += gaps[n % 8];
    }
    return samples;
}

TEST(VcdWriter, SigrokCliReadsEverySampleAtItsMillisecond) {
    const TTestFolder folder("vcd-sigrok");
    const std::string path = folder.path + "/s.vcd";
    const std::vector<TRecordingSample> samples = PollSamples();
    TVcdWriter writer;
    ASSERT_TRUE(writer.Open(path, PinLetterChannels(), kStart));
    for (const TRecordingSample& sample : samples)
        ASSERT_TRUE(writer.Add(sample));
    // The last sample gets 100 ms of its own before the closing time, 2292, so its levels show up
    // in the rows too.
    const int64_t end = samples.back().unixMs - kStart + 100;
    ASSERT_TRUE(writer.Close(kStart + end));

    const TSigrokShow show = SigrokShow(path, "vcd");
    ASSERT_TRUE(show.ran) << show.output;
    // One row per millisecond, from the file's 1 ms timescale; the row numbers compared below rely
    // on it.
    EXPECT_EQ(show.samplerate, 1000);
    std::vector<std::pair<std::string, std::string>> channels;
    for (char letter : kPinLetters)
        channels.emplace_back(std::string(1, letter), "logic");
    EXPECT_EQ(show.channels, channels);
    EXPECT_EQ(SigrokLogicRows(path, "D,C,I,L,P,R,S,T", "vcd"), RowsAtEachMillisecond(samples, end));
}

// A writer that never closes (a crash): every sample written is in the file, and sigrok-cli
// reads them up to the last one's time, where nothing says how long it lasted.
TEST(VcdWriter, AFileCutOffOpensUpToItsLastSample) {
    const TTestFolder folder("vcd-cut");
    const std::string path = folder.path + "/c.vcd";
    const std::vector<TRecordingSample> samples = PollSamples();
    // The writer is still open when the file is read below, so what Add wrote must have reached
    // the file without the help of Close.
    auto writer = std::make_unique<TVcdWriter>();
    ASSERT_TRUE(writer->Open(path, PinLetterChannels(), kStart));
    for (const TRecordingSample& sample : samples)
        ASSERT_TRUE(writer->Add(sample));
    // With no closing time the rows stop at 2191, one short of the last sample at 2192. Its levels
    // can't be seen through sigrok-cli, which is why the file's tail is compared as text
    // afterwards.
    const int64_t last = samples.back().unixMs - kStart;
    EXPECT_EQ(SigrokLogicRows(path, "D,C,I,L,P,R,S,T", "vcd"),
              RowsAtEachMillisecond(samples, last));
    // The file ends with the last sample, whole: its time, its lanes, its VDD.
    const std::string text = FileText(path);
    // Searching for the newline as well finds a time line only: '#' is also the third wire's
    // identifier, and its changes end in it, as in "x#". The + 1 then drops the newline.
    const std::string tail = text.substr(text.rfind("\n#") + 1);
    EXPECT_EQ(tail, "#" + std::to_string(last) + "\nx!\nx\"\nx#\nx$\nx%\nx&\nx'\nx(\nr" +
                        VcdRealText(samples.back().vddVolts) + " )\n");
}

TEST(VcdWriter, RealsReadBackAsTheSameFloat) {
    // The comparison is exact, so the text needs enough digits to give back the very same float,
    // for 1e-7 as much as for 0.1.
    for (const float value : {3.3f, 0.1f, -0.125f, 12.0f, 1e-7f, 5.5f})
        EXPECT_EQ(std::stof(VcdRealText(value)), value) << VcdRealText(value);
    // Checked by its text, since a NaN read back would not compare equal to anything.
    EXPECT_EQ(VcdRealText(kNoValue), "nan");
}

} // namespace
