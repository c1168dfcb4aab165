#pragma once
// A recording written as it goes, in either format other tools open (a sigrok session
// file or a VCD), and what a bench's events put into it: each clean reading a sample
// (with the settings it was read under), each fault report and each change of a setting
// an event.
#include "link/BenchEvent.h"
#include "link/RecordingSample.h"
#include "link/SrWriter.h"
#include "link/VcdWriter.h"

#include <cstdint>
#include <string>

enum class TRecordingFormat { Sr, Vcd };

class TRecordingFile {
  public:
    // buffered: a VCD export, written in large pieces (see TVcdWriter).
    bool Open(const std::string& path, TRecordingFormat format, const TRecordingChannels& channels,
              int64_t startUnixMs, const TSrOptions& srOptions = {}, bool buffered = false);
    bool Add(const TRecordingSample& sample);
    bool AddEvent(const TRecordingEvent& event);
    // The bench's event, as far as a recording keeps it; true when nothing failed.
    bool Take(const TBenchEvent& event);
    bool Close(int64_t endUnixMs);
    bool IsOpen() const;
    // The recording time a session file on disk holds: that of its last checkpoint.
    int64_t CheckpointedMs() const { return sr_.CheckpointedMs(); }
    // "path: reason" of the failure that stopped it.
    const std::string& Error() const;
    // Empty while the file is still at its path. A session file is replaced at every
    // checkpoint, whose libzip finds it gone; a VCD is looked for.
    std::string Vanished() const;

  private:
    TRecordingFormat format_ = TRecordingFormat::Sr;
    TSrWriter sr_;
    TVcdWriter vcd_;
};

int64_t UnixMs(std::chrono::system_clock::time_point time);
