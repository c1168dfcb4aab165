#pragma once
// A bench's events in the event log file, a line each as they are told (readings
// excepted). A file that cannot be written never stops the bench: the first failure is
// handed to whoever can tell the operator, once, and the lines after it are tried again.
#include "link/Bench.h"
#include "link/EventLogFile.h"

#include <functional>
#include <string>

class TBenchEventLog {
  public:
    using TFailureNotice = std::function<void(const std::string& words)>;

    // Follows the bench from now until it is destroyed.
    TBenchEventLog(TBench& bench, std::string path, TFailureNotice notice);
    ~TBenchEventLog();
    TBenchEventLog(const TBenchEventLog&) = delete;
    TBenchEventLog& operator=(const TBenchEventLog&) = delete;

  private:
    void Take(const TBenchEvent& event);

    TBench& bench_;
    TEventLogFile file_;
    TFailureNotice notice_;
    int key_;
    bool failureTold_ = false;
};
