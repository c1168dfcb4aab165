/*
 * Writes the whole history held in memory to one file, either as CSV rows or as a recording of
 * samples and events, chosen by what RecordingKindOfPath makes of the name. Both ways walk the
 * history through InTimeOrder, which merges samples and markers, and differ in the callbacks they
 * pass to it. After a write fails, a flag keeps later rows from being tried and the file's error
 * text becomes the result; an empty result means success.
 */
#include "ui/records/HistoryExport.h"

#include "link/LineFile.h"
#include "link/ReadingRecord.h"
#include "link/RecordingFile.h"
#include "link/RecordingReader.h"

#include <chrono>
#include <limits>

namespace {

std::string LocalTime(int64_t unixMs) {
    return LocalIsoTimestamp(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs)));
}

// Samples and markers in one time order, a marker before a sample of the same time.
template <typename TSample, typename TMarker>
void InTimeOrder(const THistory& history, TSample onSample, TMarker onMarker) {
    // A merge with one iterator over the markers, so both lists must already be in time order.
    // With samples at 100 and 200 and markers at 100 and 250, the calls are marker 100, sample
    // 100, sample 200, marker 250.
    auto marker = history.Markers().begin();
    for (const THistorySample& sample : history.Samples()) {
        for (; marker != history.Markers().end() && marker->timeMs <= sample.timeMs; ++marker)
            onMarker(*marker);
        onSample(sample);
    }
    // Markers later than the last sample, or all of them when there are no samples.
    for (; marker != history.Markers().end(); ++marker)
        onMarker(*marker);
}

std::string ExportCsv(const THistory& history, const std::string& path, const std::string& serial) {
    TLineFile file;
    if (!file.Open(path, TLineFile::TMode::Replace) || !file.WriteLine(ReadingCsvHeader()))
        return file.Error();
    bool written = true;
    InTimeOrder(
        history,
        [&](const THistorySample& sample) {
            TReading reading;
            reading.time = LocalTime(sample.timeMs);
            reading.serial = serial;
            reading.status.pinLevels = sample.pinLevels;
            reading.status.buttonPressed = sample.buttonPressed;
            reading.vddVolts = sample.vddVolts;
            reading.vppVolts = sample.vppVolts;
            reading.cvppMilliamps = sample.cvppMilliamps;
            // Once false, written stays false: the walk goes on to the end, but the && skips every
            // further write.
            written = written && file.WriteLine(ReadingCsvRow(reading));
        },
        [&](const THistoryMarker& marker) {
            if (marker.kind == THistoryMarkerKind::Fault)
                written = written && file.WriteLine(FaultCsvRow(LocalTime(marker.timeMs), serial,
                                                                marker.text.toStdString()));
        });
    return written ? std::string{} : file.Error();
}

} // namespace

TRecordingSample RecordingSampleOf(const THistorySample& sample) {
    TRecordingSample recorded;
    recorded.unixMs = sample.timeMs;
    for (int pin = 0; pin < kPinCount; ++pin) {
        const TLaneLevel lane = sample.Lane(pin);
        // A level that is neither NotRead nor High is recorded as Low.
        recorded.lanes[pin] = lane == TLaneLevel::NotRead ? TLane::NotRead
                              : lane == TLaneLevel::High  ? TLane::High
                                                          : TLane::Low;
    }
    recorded.vddVolts = sample.vddVolts;
    recorded.vppVolts = sample.vppVolts;
    recorded.cvppMilliamps = sample.cvppMilliamps;
    return recorded;
}

TRecordingEvent RecordingEventOf(const THistoryMarker& marker) {
    return {marker.timeMs,
            marker.kind == THistoryMarkerKind::Fault ? TRecordingEvent::TKind::Fault
                                                     : TRecordingEvent::TKind::Change,
            marker.text.toStdString()};
}

std::string ExportHistory(const THistory& history, const std::string& path,
                          const TRecordingChannels& channels, const std::string& serial) {
    const auto kind = RecordingKindOfPath(path);
    if (!kind)
        return path + ": name the file .sr, .vcd or .csv for its format";
    if (*kind == TRecordingKind::Csv)
        return ExportCsv(history, path, serial);
    const int64_t start = history.OldestTime().value_or(0);
    TSrOptions options;
    options.exportOnce = true;
    // The largest value there is, so that no checkpoint falls due while the history is written in
    // one go.
    options.checkpointMs = std::numeric_limits<int64_t>::max();
    TRecordingFile file;
    if (!file.Open(path, *kind == TRecordingKind::Sr ? TRecordingFormat::Sr : TRecordingFormat::Vcd,
                   channels, start, options, /*buffered=*/true))
        return file.Error();
    bool written = true;
    InTimeOrder(
        history,
        [&](const THistorySample& sample) {
            written = written && file.Add(RecordingSampleOf(sample));
        },
        [&](const THistoryMarker& marker) {
            written = written && file.AddEvent(RecordingEventOf(marker));
        });
    // The last sample lasts one poll.
    const int64_t end = history.NewestTime().value_or(start) + 100;
    // Close stands first in the condition so that the file is closed even after a failed write.
    // Its end time is 100 ms past the newest time: 5,000 gives 5,100, and with no times at all the
    // start is 0 and the end 100.
    if (!file.Close(end) || !written)
        return file.Error();
    return {};
}
