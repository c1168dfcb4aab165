#include "cli/MonitorRecording.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t NowMs() {
    return UnixMs(std::chrono::system_clock::now());
}

TSrOptions SrOptionsFor(const TCliOptions& options) {
    TSrOptions sr;
    // A slot of 10 ms keeps readings 53 ms apart in slots of their own; a faster poll gets
    // 1 ms slots.
    sr.samplePeriodMs = options.intervalMs >= 10 ? 10 : 1;
    // A reading is held across a late poll, not across a stall of several.
    sr.maxHoldMs = std::max<int32_t>(1000, 3 * static_cast<int32_t>(options.intervalMs));
    sr.checkpointMs = static_cast<int64_t>(options.checkpointSeconds * 1000);
    return sr;
}

} // namespace

TMonitorRecording::TMonitorRecording(TBench& bench, const TCliOptions& options) : bench_(bench) {
    const TRecordingFormat format =
        options.format == TMonitorFormat::Sr ? TRecordingFormat::Sr : TRecordingFormat::Vcd;
    if (!file_.Open(options.outputFile, format, PinLetterChannels(), NowMs(),
                    SrOptionsFor(options))) {
        failure_ = file_.Error();
        return;
    }
    subscription_ = bench_.Subscribe([this](const TBenchEvent& event) {
        if (failure_.empty() && !file_.Take(event))
            failure_ = file_.Error();
    });
}

TMonitorRecording::~TMonitorRecording() {
    Close();
}

bool TMonitorRecording::Close() {
    if (subscription_ >= 0) {
        bench_.Unsubscribe(subscription_);
        subscription_ = -1;
    }
    if (!file_.IsOpen())
        return failure_.empty();
    if (!file_.Close(NowMs()) && failure_.empty())
        failure_ = file_.Error();
    return failure_.empty();
}
