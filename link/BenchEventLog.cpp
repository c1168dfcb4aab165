/*
 * Subscribes to a bench for as long as the object lives and appends a line for each event that
 * yields one.
 */
#include "link/BenchEventLog.h"

#include "link/EventLogLine.h"

#include <utility>

TBenchEventLog::TBenchEventLog(TBench& bench, std::string path, TFailureNotice notice)
    : bench_(bench), file_(std::move(path)), notice_(std::move(notice)),
      key_(bench.Subscribe([this](const TBenchEvent& event) { Take(event); })) {}

TBenchEventLog::~TBenchEventLog() {
    // The subscribed callback holds this object's pointer, so it has to go before the members do.
    bench_.Unsubscribe(key_);
}

void TBenchEventLog::Take(const TBenchEvent& event) {
    const std::optional<std::string> line = BenchEventLogLine(event);
    // Append comes before the flag, so a failure already told silences the notice, not the
    // writing.
    if (!line || file_.Append(*line) || failureTold_)
        return;
    failureTold_ = true;
    if (notice_)
        notice_(EventLogUnwritableWords(file_.Error()));
}
