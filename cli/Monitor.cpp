// zorva-cli monitor: a programmer brought up, the supplies asked for switched on, and a
// timestamped reading every interval until the duration ends, a signal comes or the
// reader of the output goes away (or the recording file cannot take more). Fault reports
// get the window's answer.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CliBench.h"
#include "cli/CliReconnect.h"
#include "cli/MonitorRecording.h"
#include "link/OperatorTexts.h"
#include "link/QuitSignals.h"
#include "link/ReadingRecord.h"
#include "link/StatusRead.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace {

using TSteady = std::chrono::steady_clock;

std::string Row(TMonitorFormat format, const TReading& reading) {
    switch (format) {
    case TMonitorFormat::Csv:
        return ReadingCsvRow(reading);
    case TMonitorFormat::Jsonl:
        return ReadingJson(reading);
    case TMonitorFormat::Table:
    case TMonitorFormat::Sr: // written to their file, not as rows
    case TMonitorFormat::Vcd:
        break;
    }
    return ReadingTableRow(reading);
}

// Nothing when the supply came on; else why not: a setup's limit refused it (nothing was
// sent), or the link failed.
std::optional<std::string> SwitchOn(TCliBench& held, TSupply supply, int32_t millivolts) {
    TBench& bench = held.Bench();
    bench.ForgetRefusal();
    if (bench.SwitchSupplyOn(supply, millivolts))
        return std::nullopt;
    if (held.LinkLost())
        return held.Message();
    const std::optional<TRefusal>& refusal = bench.LastRefusal();
    return "refused: " + (refusal ? refusal->reason : std::string("the bench refused it"));
}

// Why the monitor stopped, for the event log and, when the programmer failed, for the
// operator.
using TMonitorEnd = TCliEnd;

TMonitorEnd Failure(std::string message) {
    return {std::move(message), true};
}

// The readings until the duration ends, a signal comes, the reader goes away or the
// output fails.
TMonitorEnd Monitor(TCliBench& held, const TCliOptions& options, const TQuitSignalPipe& signals,
                    const TMonitorRecording* recording, TCliReconnect& reconnect) {
    const TMonitorEnd signalled{signals.Name(), false};
    const TMonitorEnd readerGone{"its output went away", false};
    for (const auto& [supply, millivolts] : {std::pair{TSupply::Vdd, options.vddMillivolts},
                                              std::pair{TSupply::Vpp, options.vppMillivolts}}) {
        if (!millivolts)
            continue;
        if (std::optional<std::string> why = SwitchOn(held, supply, *millivolts))
            return Failure(std::move(*why));
    }
    if (options.format == TMonitorFormat::Csv && !WriteLine(ReadingCsvHeader()))
        return readerGone;
    if (options.format == TMonitorFormat::Table && !WriteLine(ReadingTableHeader()))
        return readerGone;

    const auto interval = std::chrono::milliseconds(options.intervalMs);
    const TSteady::time_point start = TSteady::now();
    const TSteady::time_point end =
        options.durationSeconds
            ? start + std::chrono::duration_cast<TSteady::duration>(
                          std::chrono::duration<double>(*options.durationSeconds))
            : TSteady::time_point::max();
    const TWaitFunction wait = [&signals](uint32_t ms) { return signals.Sleep(ms); };
    for (TSteady::time_point next = start; TSteady::now() < end && !signals.HasFired();) {
        // A fault report is answered inside: the supplies off as it asks, then cleared.
        const TStatusRead read = held.Bench().ReadStatus(wait);
        if (signals.HasFired() || read.result == TStatusRead::TResult::Interrupted)
            return signalled;
        if (read.result == TStatusRead::TResult::TimedOut)
            return Failure(NoStatusReplyText());
        if (held.LinkLost() && reconnect.Enabled()) {
            // The supplies asked for stay off after a return: nothing is restored unasked.
            const TCliReconnect::TOutcome outcome = reconnect.Wait(wait);
            if (outcome == TCliReconnect::TOutcome::Interrupted || signals.HasFired())
                return signalled;
            if (outcome == TCliReconnect::TOutcome::GaveUp)
                return Failure(held.Message());
            next = TSteady::now();
            continue;
        }
        if (read.result != TStatusRead::TResult::Reply || !held.Bench().LastReading())
            return Failure(held.Message());
        if (recording) {
            if (!recording->Failure().empty())
                return {"its recording could not be written", false};
        } else if (!WriteLine(Row(options.format, *held.Bench().LastReading()))) {
            return OutputFailure().empty() ? readerGone : TMonitorEnd{OutputFailure(), false};
        }
        if (held.LinkLost())
            return Failure(held.Message());
        // A late reading does not make the next ones come faster.
        next = std::max(next + interval, TSteady::now());
        const auto until = std::min(next, end);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TSteady::now());
        if (left.count() > 0 && !signals.Sleep(static_cast<uint32_t>(left.count())))
            return signalled;
    }
    return {"its duration ended", false};
}

} // namespace

int RunMonitor(const TCliOptions& options, const TQuitSignalPipe& signals) {
    TCliBench held("zorva-cli monitor");
    if (const int code = held.OpenOrTell(options); code != kExitOk)
        return code;
    std::optional<TMonitorRecording> recording;
    if (IsFileFormat(options.format))
        recording.emplace(held.Bench(), options);
    const bool recordingFailed = recording && !recording->Failure().empty();
    TCliReconnect reconnect(held, options);
    // The wait is reported where the readings go for JSON lines, else to people.
    const int subscription = held.Bench().Subscribe([&options](const TBenchEvent& event) {
        if (event.kind != TBenchEventKind::Reconnect)
            return;
        if (options.format == TMonitorFormat::Jsonl)
            WriteLine(ReconnectJson(event));
        else
            Tell(event.text);
    });
    const TMonitorEnd end = reconnect.Finish(
        recordingFailed ? TMonitorEnd{"its recording could not be opened", false}
                        : Monitor(held, options, signals, recording ? &*recording : nullptr,
                                  reconnect),
        signals);
    held.Bench().Unsubscribe(subscription);
    // The shutdown first: a message must not keep the programmer powered.
    held.ShutDown(end.why);
    if (end.failed)
        Tell(end.why);
    // The shutdown's changes are the recording's last events.
    if (recording && !recording->Close()) {
        Tell(recording->Failure());
        return kExitOutput;
    }
    if (!OutputFailure().empty()) {
        Tell(OutputFailure());
        return kExitOutput;
    }
    return end.failed ? kExitFailed : kExitOk;
}
