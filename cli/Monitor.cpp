// zorva-cli monitor: a programmer brought up, the supplies asked for switched on, and a
// timestamped reading every interval until the duration ends, a signal comes or the
// reader of the output goes away. Fault reports get the window's answer.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "link/QuitSignals.h"
#include "link/ReadingRecord.h"
#include "link/StatusRead.h"

#include <algorithm>
#include <chrono>

namespace {

using TSteady = std::chrono::steady_clock;

std::string Row(TMonitorFormat format, const TReading& reading) {
    switch (format) {
    case TMonitorFormat::Csv:
        return ReadingCsvRow(reading);
    case TMonitorFormat::Jsonl:
        return ReadingJson(reading);
    case TMonitorFormat::Table:
        break;
    }
    return ReadingTableRow(reading);
}

bool SwitchOn(TCliSession& session, TSupply supply, int32_t millivolts) {
    TBenchSettings& settings = session.Settings();
    (supply == TSupply::Vdd ? settings.vddMillivolts : settings.vppMillivolts) = millivolts;
    SwitchSupplyAs(session.Programmer(), settings, supply, true);
    return !session.LinkLost();
}

// The readings until the duration ends, a signal comes, the reader goes away or the
// output fails; why it ended when that is a failure of the programmer.
std::string Monitor(TCliSession& session, const TCliOptions& options,
                    const TQuitSignalPipe& signals) {
    if ((options.vddMillivolts && !SwitchOn(session, TSupply::Vdd, *options.vddMillivolts)) ||
        (options.vppMillivolts && !SwitchOn(session, TSupply::Vpp, *options.vppMillivolts)))
        return signals.HasFired() ? std::string() : session.Message();
    if (options.format == TMonitorFormat::Csv && !WriteLine(ReadingCsvHeader()))
        return {};
    if (options.format == TMonitorFormat::Table && !WriteLine(ReadingTableHeader()))
        return {};

    const auto interval = std::chrono::milliseconds(options.intervalMs);
    const TSteady::time_point start = TSteady::now();
    const TSteady::time_point end =
        options.durationSeconds
            ? start + std::chrono::duration_cast<TSteady::duration>(
                          std::chrono::duration<double>(*options.durationSeconds))
            : TSteady::time_point::max();
    const TWaitFunction wait = [&signals](uint32_t ms) { return signals.Sleep(ms); };
    for (TSteady::time_point next = start; TSteady::now() < end && !signals.HasFired();) {
        const TStatusRead read = ReadStatus(session.Programmer(), wait);
        if (signals.HasFired() || read.result == TStatusRead::TResult::Interrupted)
            return {};
        if (read.result == TStatusRead::TResult::TimedOut)
            return "no status reply within " + std::to_string(kStatusReadDeadlineMs) + " ms";
        if (read.result != TStatusRead::TResult::Reply)
            return session.Message();
        const TReading reading =
            MakeReading(read.reply, session.Programmer().Calibration(), session.SerialText(),
                        LocalIsoTimestamp(std::chrono::system_clock::now()));
        if (read.reply.isFaultReport)
            ReactToFaultReport(session.Programmer(), session.Settings(), read.reply.faultCode);
        if (!WriteLine(Row(options.format, reading)))
            return {};
        if (session.LinkLost())
            return session.Message();
        // A late reading does not make the next ones come faster.
        next = std::max(next + interval, TSteady::now());
        const auto until = std::min(next, end);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TSteady::now());
        if (left.count() > 0 && !signals.Sleep(static_cast<uint32_t>(left.count())))
            return {};
    }
    return {};
}

} // namespace

int RunMonitor(const TCliOptions& options, const TQuitSignalPipe& signals) {
    TCliSession session;
    if (const int code = session.OpenOrTell(options); code != kExitOk)
        return code;
    const std::string message = Monitor(session, options, signals);
    // The shutdown first: a message must not keep the programmer powered.
    session.ShutDown();
    if (!message.empty())
        Tell(message);
    if (!OutputFailure().empty()) {
        Tell(OutputFailure());
        return kExitOutput;
    }
    return message.empty() ? kExitOk : kExitFailed;
}
