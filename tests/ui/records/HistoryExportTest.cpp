// File > Export history...: what the History holds, written as a session file, a VCD or a
// CSV record, judged by Debian's sigrok-cli and read back by the recording reader.
#include "ui/records/HistoryExport.h"

#include "SigrokJudge.h"
#include "link/RecordingReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kStart = 1'797'000'000'000;
// NaN stands for a voltage or current with no value. NaN never equals itself, so the tests compare
// such values through std::isnan on both sides, not with EXPECT_EQ.
constexpr float kOff = std::numeric_limits<float>::quiet_NaN();

// Ten readings 100 ms apart: pin D toggles, C is driven (not read) in the second half,
// VPP on from the fourth; a fault and a change among them.
THistory TenReadings() {
    THistory history;
    for (int n = 0; n < 10; ++n) {
        THistorySample sample;
        sample.timeMs = kStart + 100 * n;
        // Bit 0 is pin D and bit 7 is pin T, so reading 3 has levels 0x81 and reading 4 has 0x80.
        sample.pinLevels = static_cast<uint8_t>((n % 2) | 0x80);
        // 0xFD clears bit 1, pin C, from reading 5 on. C's level bit is 0 throughout, so only this
        // mask tells a low C from one that was not read.
        sample.pinsRead = n < 5 ? 0xFF : 0xFD;
        sample.vddVolts = 3.3f + 0.001f * static_cast<float>(n);
        sample.vppVolts = n >= 3 ? 12.0f : kOff;
        sample.cvppMilliamps = n >= 3 ? 2.25f : kOff;
        history.AddSample(sample);
    }
    history.AddMarker(kStart + 300, THistoryMarkerKind::OperatorChange,
                      QStringLiteral("VPP on at 12000 mV"));
    // The change at 300 ms falls on reading 3 itself, but the fault at 650 ms lies between
    // readings 6 and 7. A format that moved events onto the nearest reading would fail the
    // comparisons of events below.
    history.AddMarker(kStart + 650, THistoryMarkerKind::Fault, QStringLiteral("VPP overcurrent"));
    return history;
}

TEST(HistoryExport, ASessionFileHoldsEveryReadingInItsSlotsAsSigrokCliReadsIt) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("history.sr")).toStdString();
    const THistory history = TenReadings();
    // Only the first pin gets a name of its own. The checks below expect MCLR for it and still
    // C_notread for the second, so an empty name leaves a pin its letter. An empty result means
    // the export succeeded.
    ASSERT_EQ(ExportHistory(history, path, NamedChannels({"MCLR", "", "", "", "", "", "", ""}),
                            "A6041234"),
              "");

    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    EXPECT_EQ(show.samplerate, 100);
    // Eight level channels, then eight not-read marks, then three analog ones: C's mark is at 8 +
    // 1 = 9 and the last analog channel at 18.
    ASSERT_EQ(show.channels.size(), 19u);
    EXPECT_EQ(show.channels[0], (std::pair<std::string, std::string>{"MCLR", "logic"}));
    EXPECT_EQ(show.channels[9], (std::pair<std::string, std::string>{"C_notread", "logic"}));
    EXPECT_EQ(show.channels[18], (std::pair<std::string, std::string>{"CVPP_mA", "analog"}));
    // Each reading held for its 10 slots of 10 ms, the last one slot.
    const size_t slotCount = 9 * 10 + 1;
    ASSERT_EQ(show.logicSamples, static_cast<int64_t>(slotCount));
    std::vector<uint8_t> logic;
    std::vector<double> vdd, vpp;
    for (size_t slot = 0; slot < slotCount; ++slot) {
        // Slots 0 to 9 take reading 0, slots 10 to 19 reading 1, and slot 90 alone takes reading
        // 9.
        const THistorySample& sample = history.Samples()[slot / 10];
        const int n = static_cast<int>(slot / 10);
        // D's level, T high, C's level 0 where it is not read and its mark set.
        logic.push_back(static_cast<uint8_t>((n % 2) | 0x80));
        // The second byte of the slot holds the not-read marks, bit 1 for C. Two bytes for each of
        // 91 slots make 182 in all.
        logic.push_back(n < 5 ? 0x00 : 0x02);
        vdd.push_back(sample.vddVolts);
        vpp.push_back(sample.vppVolts);
    }
    EXPECT_EQ(SigrokLogicBytes(path, logic.size()), logic);
    const std::vector<double> vddRead = SigrokAnalogValues(path, "VDD_V");
    const std::vector<double> vppRead = SigrokAnalogValues(path, "VPP_V");
    // Both sizes are asserted first because the loop below indexes the two vectors by slot.
    ASSERT_EQ(vddRead.size(), slotCount);
    ASSERT_EQ(vppRead.size(), slotCount);
    for (size_t slot = 0; slot < slotCount; ++slot) {
        // The judge's values arrive as doubles, so they are narrowed to float before a comparison
        // that allows a few units in the last place.
        EXPECT_FLOAT_EQ(static_cast<float>(vddRead[slot]), static_cast<float>(vdd[slot])) << slot;
        EXPECT_EQ(std::isnan(vppRead[slot]), std::isnan(vpp[slot])) << slot;
        if (!std::isnan(vpp[slot])) {
            EXPECT_FLOAT_EQ(static_cast<float>(vppRead[slot]), 12.0f) << slot;
        }
    }
}

struct TRead {
    std::vector<TRecordingSample> samples;
    std::vector<TRecordingEvent> events;
    std::string error;
};

TRead ReadBack(const std::string& path) {
    TRead read;
    // The kind is an optional read without a check, so the path must end in a known format.
    // Samples and events land in separate lists, each in the order the reader reports them, and
    // the error is returned for the caller to judge.
    read.error = ReadRecording(path, *RecordingKindOfPath(path),
                               {[&read](const TRecordingSample& s) { read.samples.push_back(s); },
                                [&read](const TRecordingEvent& e) { read.events.push_back(e); }});
    return read;
}

TEST(HistoryExport, AVcdHoldsEveryReadingAtItsMillisecondAndTheMarkersAsEvents) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("history.vcd")).toStdString();
    const THistory history = TenReadings();
    ASSERT_EQ(ExportHistory(history, path, PinLetterChannels(), "A6041234"), "");

    // sigrok-cli: D's level at every millisecond, C's 0 where not read, T high.
    std::vector<std::string> rows;
    // A row for each millisecond, the level of the latest reading held: ms 250 gives 250 / 100 =
    // 2, so D is 0, and ms 350 gives 3, so D is 1. The last reading, at 900 ms, is held up to 999.
    for (int ms = 0; ms < 1000; ++ms)
        rows.push_back(std::string(ms / 100 % 2 ? "1" : "0") + ",0,0,0,0,0,0,1");
    EXPECT_EQ(SigrokLogicRows(path, "D,C,I,L,P,R,S,T", "vcd"), rows);

    const TRead read = ReadBack(path);
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.samples.size(), 10u);
    for (size_t n = 0; n < 10; ++n) {
        // The history's sample goes through RecordingSampleOf, so its lanes compare directly with
        // those read back, C's unread half included. VDD must return exactly equal here, unlike in
        // the CSV.
        const TRecordingSample expected = RecordingSampleOf(history.Samples()[n]);
        EXPECT_EQ(read.samples[n].unixMs, expected.unixMs);
        EXPECT_EQ(read.samples[n].lanes, expected.lanes);
        EXPECT_EQ(read.samples[n].vddVolts, expected.vddVolts);
        EXPECT_EQ(std::isnan(read.samples[n].vppVolts), std::isnan(expected.vppVolts));
    }
    EXPECT_EQ(read.events, (std::vector<TRecordingEvent>{
                               {kStart + 300, TRecordingEvent::TKind::Change, "VPP on at 12000 mV"},
                               {kStart + 650, TRecordingEvent::TKind::Fault, "VPP overcurrent"}}));
}

TEST(HistoryExport, ACsvHoldsTheReadingsAndTheFaultRows) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("history.csv")).toStdString();
    const THistory history = TenReadings();
    ASSERT_EQ(ExportHistory(history, path, PinLetterChannels(), "A6041234"), "");
    const TRead read = ReadBack(path);
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.samples.size(), 10u);
    for (size_t n = 0; n < 10; ++n) {
        EXPECT_EQ(read.samples[n].unixMs, kStart + 100 * static_cast<int64_t>(n));
        EXPECT_EQ(read.samples[n].lanes[0], n % 2 ? TLane::High : TLane::Low);
        // Half a millivolt of tolerance, enough for a voltage rounded to three decimals.
        EXPECT_NEAR(read.samples[n].vddVolts, history.Samples()[n].vddVolts, 0.0005);
    }
    // The operator's change at 300 ms is not expected back: of the two markers, the CSV returns
    // just the fault, at its own time and not that of a neighbouring reading.
    EXPECT_EQ(read.events, (std::vector<TRecordingEvent>{
                               {kStart + 650, TRecordingEvent::TKind::Fault, "VPP overcurrent"}}));
}

TEST(HistoryExport, ANameOfNoKnownEndingIsRefused) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("history.txt")).toStdString();
    // The refusal comes back as text that begins with the path, so the window can put its own
    // words in front.
    EXPECT_EQ(ExportHistory(TenReadings(), path, PinLetterChannels(), "A6041234"),
              path + ": name the file .sr, .vcd or .csv for its format");
}

} // namespace
