#pragma once
// Reads back a recording this program wrote: a CSV record (ReadingCsvRow's columns), a
// sigrok session file (SrWriter) or a VCD (VcdWriter). Samples and events are handed on
// one at a time, each in time order (a session file's events come before the samples of
// their chunk), so a file of days is read in the memory of one chunk.
// From a session file, each run of equal slots is one sample at the run's first slot, and
// slots where nothing was read are none; from a CSV, every lane counts as read (the CSV
// does not say which pins were driven).
#include "link/RecordingSample.h"

#include <functional>
#include <string>

struct TRecordingSink {
    std::function<void(const TRecordingSample&)> sample;
    std::function<void(const TRecordingEvent&)> event;
    // Asked after each sample: true ends the reading there (as if the file ended).
    std::function<bool()> stopped = nullptr;
    bool Stopped() const { return stopped && stopped(); }
};

enum class TRecordingKind { Csv, Sr, Vcd };
// By the name's ending (.csv, .sr, .vcd); nothing for another.
std::optional<TRecordingKind> RecordingKindOfPath(const std::string& path);

// Empty when the whole file was read; else why not ("path: ..."), after what could be read.
std::string ReadRecording(const std::string& path, TRecordingKind kind, const TRecordingSink& sink);
std::string ReadCsvRecording(const std::string& path, const TRecordingSink& sink);
std::string ReadSrRecording(const std::string& path, const TRecordingSink& sink);
std::string ReadVcdRecording(const std::string& path, const TRecordingSink& sink);
