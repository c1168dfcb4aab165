/*
 * Passes each call on to one of two writers, chosen by the format given to the last Open. Take
 * sits on top and turns a bench event into at most one sample or one event for that writer. Open
 * has to come first, as Take returns false while the chosen writer is not open.
 */
#include "link/RecordingFile.h"

bool TRecordingFile::Open(const std::string& path, TRecordingFormat format,
                          const TRecordingChannels& channels, int64_t startUnixMs,
                          const TSrOptions& srOptions, bool buffered) {
    // Kept even when the open fails, so that Error then asks the writer that failed.
    format_ = format;
    return format == TRecordingFormat::Sr ? sr_.Open(path, channels, startUnixMs, srOptions)
                                          : vcd_.Open(path, channels, startUnixMs, buffered);
}

bool TRecordingFile::Add(const TRecordingSample& sample) {
    return format_ == TRecordingFormat::Sr ? sr_.Add(sample) : vcd_.Add(sample);
}

bool TRecordingFile::AddEvent(const TRecordingEvent& event) {
    return format_ == TRecordingFormat::Sr ? sr_.AddEvent(event) : vcd_.AddEvent(event);
}

bool TRecordingFile::Take(const TBenchEvent& event) {
    if (!IsOpen())
        return false;
    const int64_t time = UnixMs(event.time);
    // A reading is a sample or, if it is a fault report, an event. Kinds of event other than
    // Reading and Changed are not recorded and count as success.
    if (event.kind == TBenchEventKind::Reading && event.reading) {
        if (const auto sample = SampleOfReading(time, *event.reading, event.state))
            return Add(*sample);
        if (const auto fault = FaultEventOfReading(time, *event.reading))
            return AddEvent(*fault);
    }
    if (event.kind == TBenchEventKind::Changed)
        return AddEvent({time, TRecordingEvent::TKind::Change, event.text});
    return true;
}

bool TRecordingFile::Close(int64_t endUnixMs) {
    // Only the VCD writer is given the end time.
    return format_ == TRecordingFormat::Sr ? sr_.Close() : vcd_.Close(endUnixMs);
}

bool TRecordingFile::IsOpen() const {
    return format_ == TRecordingFormat::Sr ? sr_.IsOpen() : vcd_.IsOpen();
}

const std::string& TRecordingFile::Error() const {
    return format_ == TRecordingFormat::Sr ? sr_.Error() : vcd_.Error();
}

std::string TRecordingFile::Vanished() const {
    return format_ == TRecordingFormat::Vcd && vcd_.IsOpen() ? vcd_.Vanished() : std::string{};
}

int64_t UnixMs(std::chrono::system_clock::time_point time) {
    // The part below a millisecond is dropped: 1.9999 s after the epoch gives 1999.
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}
