#pragma once
// zorva-cli monitor --format sr|vcd --output FILE: the bench's readings, fault reports and
// changes into the file as they happen, the shutdown's changes included, until it is
// closed. The first failure to write stops the recording and is kept for the operator.
#include "cli/Options.h"
#include "link/Bench.h"
#include "link/RecordingFile.h"

#include <string>

class TMonitorRecording {
  public:
    TMonitorRecording(TBench& bench, const TCliOptions& options);
    ~TMonitorRecording();
    TMonitorRecording(const TMonitorRecording&) = delete;
    TMonitorRecording& operator=(const TMonitorRecording&) = delete;

    // Empty while every write went through.
    const std::string& Failure() const { return failure_; }
    // The file closed whole, at the time of the end; false when that failed too.
    bool Close();

  private:
    TBench& bench_;
    TRecordingFile file_;
    int subscription_ = -1;
    std::string failure_;
};
