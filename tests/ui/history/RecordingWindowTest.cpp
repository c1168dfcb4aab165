// A recording file in the History window, off-screen: written by the program's own writers
// (session file, VCD, CSV record), read into the window with the span in view at full
// resolution, scrolled and zoomed as the live History is; its events as markers; a file
// cut off opens up to its last whole reading.
#include "bench/SampleCsv.h"
#include "link/ReadingRecord.h"
#include "link/RecordingFile.h"
#include "ui/history/HistoryChart.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/RecordingView.h"

#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStart = 1'797'000'000'000;
constexpr int64_t kMinute = 60'000;
constexpr int kReadings = 18'000; // half an hour at 100 ms
const int64_t kFaultMs = kStart + 20 * kMinute + 50;

// Reading n: pin D toggles each reading, T every five seconds, C not read in the second
// quarter hour; VDD steps by a millivolt each reading.
TRecordingSample Reading(int n) {
    TRecordingSample sample;
    sample.unixMs = kStart + 100 * static_cast<int64_t>(n);
    for (int pin = 0; pin < kPinCount; ++pin)
        sample.lanes[pin] = TLane::Low;
    sample.lanes[0] = n % 2 ? TLane::High : TLane::Low;
    sample.lanes[7] = n / 50 % 2 ? TLane::High : TLane::Low;
    if (n >= 9000 && n < 13500)
        sample.lanes[1] = TLane::NotRead;
    sample.vddVolts = 3.0f + 0.001f * static_cast<float>(n % 1000);
    sample.vppVolts = 12.0f;
    sample.cvppMilliamps = 2.5f;
    return sample;
}

// A change each five minutes and one fault.
std::vector<TRecordingEvent> Events() {
    std::vector<TRecordingEvent> events;
    for (int minute = 5; minute < 30; minute += 5)
        events.push_back({kStart + minute * kMinute + 20, TRecordingEvent::TKind::Change,
                          "VDD level " + std::to_string(3000 + minute) + " mV"});
    events.push_back({kFaultMs, TRecordingEvent::TKind::Fault, "VPP overcurrent"});
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.unixMs < b.unixMs; });
    return events;
}

// As File > Record... writes a CSV: a row per reading, the fault as its row.
void WriteCsv(const std::string& path) {
    std::ofstream out(path);
    out << ReadingCsvHeader() << "\n";
    for (int n = 0; n < kReadings; ++n) {
        const TRecordingSample sample = Reading(n);
        if (sample.unixMs >= kFaultMs && sample.unixMs - 100 < kFaultMs)
            out << FaultCsvRow(RecordLocalTime(kFaultMs), "A6041234", "VPP overcurrent") << "\n";
        out << SampleCsvRow(sample, "A6041234") << "\n";
    }
}

void WriteRecording(const std::string& path, TRecordingFormat format) {
    TRecordingFile file;
    ASSERT_TRUE(file.Open(path, format, PinLetterChannels(), kStart));
    const std::vector<TRecordingEvent> events = Events();
    auto event = events.begin();
    for (int n = 0; n < kReadings; ++n) {
        const TRecordingSample sample = Reading(n);
        for (; event != events.end() && event->unixMs <= sample.unixMs; ++event)
            ASSERT_TRUE(file.AddEvent(*event));
        ASSERT_TRUE(file.Add(sample)) << file.Error();
    }
    ASSERT_TRUE(file.Close(kStart + 100 * kReadings));
}

class HistoryRecording : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        path_ = folder_.filePath(QStringLiteral("half-hour.")).toStdString() + GetParam();
        const std::string ending = GetParam();
        if (ending == "csv")
            WriteCsv(path_);
        else
            WriteRecording(path_, ending == "sr" ? TRecordingFormat::Sr : TRecordingFormat::Vcd);
    }
    THistoryWindow& OpenInWindow(const std::string& path) {
        window_ = std::make_unique<THistoryWindow>();
        window_->resize(900, 600);
        window_->show();
        window_->ShowRecording(std::make_unique<TRecordingView>(QString::fromStdString(path)));
        EXPECT_TRUE(QTest::qWaitFor([this] { return window_->Recording()->Finished(); }, 20000));
        QCoreApplication::processEvents();
        return *window_;
    }
    // The shown sample at the time; fails when there is none.
    static THistorySample ShownAt(const THistoryWindow& window, int64_t unixMs) {
        for (const THistorySample& sample : window.Shown().Samples())
            if (sample.timeMs == unixMs)
                return sample;
        ADD_FAILURE() << "no sample shown at " << unixMs - kStart << " ms";
        return {};
    }
    void ExpectShownAsWritten(const THistoryWindow& window, int n) {
        const THistorySample shown = ShownAt(window, Reading(n).unixMs);
        const THistorySample written = HistorySampleOf(Reading(n));
        const bool csv = std::string(GetParam()) == "csv";
        EXPECT_EQ(shown.pinLevels, written.pinLevels) << n;
        // A CSV does not say which pins were driven.
        EXPECT_EQ(shown.pinsRead, csv ? 0xFF : written.pinsRead) << n;
        EXPECT_NEAR(shown.vddVolts, written.vddVolts, csv ? 0.0005 : 0.0) << n;
        EXPECT_NEAR(shown.vppVolts, 12.0f, 0.0005) << n;
    }

    QTemporaryDir folder_;
    std::string path_;
    std::unique_ptr<THistoryWindow> window_;
};

TEST_P(HistoryRecording, OpensAtItsStartAndScrollsAndZoomsThroughItAll) {
    THistoryWindow& window = OpenInWindow(path_);
    EXPECT_EQ(window.Recording()->Error(), "");
    EXPECT_TRUE(window.Paused());
    EXPECT_EQ(window.SpanMs(), kMinute);
    EXPECT_EQ(window.ViewEndMs(), kStart + kMinute) << "the first minute in view";
    ExpectShownAsWritten(window, 300);
    EXPECT_LE(window.Shown().Samples().size(), 602u) << "only the span in view is held";

    // Nineteen and a half minutes on: the fault's marker in view.
    window.ScrollByMs(-19 * kMinute - kMinute / 2);
    EXPECT_EQ(window.ViewEndMs(), kStart + 20 * kMinute + kMinute / 2);
    ExpectShownAsWritten(window, 12'100);
    ExpectShownAsWritten(window, 11'801);
    bool faultShown = false;
    for (const THistoryMarker& marker : window.Shown().Markers())
        faultShown = faultShown || (marker.timeMs == kFaultMs &&
                                    marker.kind == THistoryMarkerKind::Fault &&
                                    marker.text == QStringLiteral("VPP overcurrent"));
    EXPECT_TRUE(faultShown);
    EXPECT_TRUE(window.Chart().ColumnX(kFaultMs).has_value());
    EXPECT_FALSE(window.Chart().MarkerLabelsInView().empty());

    // Ten minutes in view, then the end of the recording.
    while (window.ZoomOut()) {
    }
    EXPECT_EQ(window.SpanMs(), 10 * kMinute);
    ExpectShownAsWritten(window, 9'000);
    auto* scrollBar = window.findChild<QScrollBar*>(QStringLiteral("ScrollBarTime"));
    ASSERT_NE(scrollBar, nullptr);
    ASSERT_TRUE(scrollBar->isEnabled());
    scrollBar->setValue(scrollBar->maximum());
    EXPECT_EQ(window.ViewEndMs(), Reading(kReadings - 1).unixMs);
    ExpectShownAsWritten(window, kReadings - 1);
    ExpectShownAsWritten(window, kReadings - 5'900);
    EXPECT_LE(window.Shown().Samples().size(), 6'000u);
}

// A session file on disk is whole at each checkpoint (the recorder's tests): these two.
using HistoryRecordingCutOff = HistoryRecording;

TEST_P(HistoryRecordingCutOff, OpensUpToItsLastWholeReading) {
    // Cut in the middle of reading 10,000's line (of the VCD, its block's first line).
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool csv = std::string(GetParam()) == "csv";
    const std::string mark = csv ? RecordLocalTime(Reading(10'000).unixMs)
                                 : "#" + std::to_string(100 * 10'000) + "\n";
    const size_t at = bytes.find(mark);
    ASSERT_NE(at, std::string::npos);
    const std::string cut = folder_.filePath(QStringLiteral("cut.")).toStdString() + GetParam();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, at + mark.size() + (csv ? 3 : 1));

    THistoryWindow& window = OpenInWindow(cut);
    EXPECT_NE(window.Recording()->Error(), "");
    const auto range = window.Recording()->Range();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->second, Reading(9'999).unixMs);
    window.ScrollByMs(-24 * 60 * kMinute);
    EXPECT_EQ(window.ViewEndMs(), Reading(9'999).unixMs);
    ExpectShownAsWritten(window, 9'999);
    const QLabel* label = window.findChild<QLabel*>(QStringLiteral("LabelRecording"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("(the rest cannot be read)")))
        << label->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachFormat, HistoryRecording, ::testing::Values("sr", "vcd", "csv"));
INSTANTIATE_TEST_SUITE_P(TextFormats, HistoryRecordingCutOff, ::testing::Values("vcd", "csv"));

} // namespace
