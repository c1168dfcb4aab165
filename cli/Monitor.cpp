// zorva-cli monitor: a programmer brought up, the supplies asked for switched on, and a
// timestamped reading every interval until the duration ends, a signal comes or the
// reader of the output goes away. Fault reports get the window's answer.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "cli/SignalPipe.h"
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

} // namespace

int RunMonitor(const TCliOptions& options, const TSignalPipe& signals) {
    TCliSession session;
    if (const int code = session.OpenOrTell(options); code != kExitOk)
        return code;
    if ((options.vddMillivolts && !SwitchOn(session, TSupply::Vdd, *options.vddMillivolts)) ||
        (options.vppMillivolts && !SwitchOn(session, TSupply::Vpp, *options.vppMillivolts))) {
        Tell(session.Message());
        return kExitFailed;
    }
    if (options.format == TMonitorFormat::Csv)
        WriteLine(ReadingCsvHeader());
    else if (options.format == TMonitorFormat::Table)
        WriteLine(ReadingTableHeader());

    const auto interval = std::chrono::milliseconds(options.intervalMs);
    const TSteady::time_point start = TSteady::now();
    const TSteady::time_point end =
        options.durationSeconds
            ? start + std::chrono::duration_cast<TSteady::duration>(
                          std::chrono::duration<double>(*options.durationSeconds))
            : TSteady::time_point::max();
    const TWaitFunction wait = [&signals](uint32_t ms) { return signals.Sleep(ms); };
    int code = kExitOk;
    for (TSteady::time_point next = start; TSteady::now() < end && !signals.HasFired();) {
        const TStatusRead read = ReadStatus(session.Programmer(), wait);
        if (read.result == TStatusRead::TResult::Interrupted)
            break;
        if (read.result == TStatusRead::TResult::TimedOut) {
            Tell("no status reply within " + std::to_string(kStatusReadDeadlineMs) + " ms");
            code = kExitFailed;
            break;
        }
        if (read.result != TStatusRead::TResult::Reply) {
            Tell(session.Message());
            code = kExitFailed;
            break;
        }
        const TReading reading =
            MakeReading(read.reply, session.Programmer().Calibration(), session.SerialText(),
                        LocalIsoTimestamp(std::chrono::system_clock::now()));
        if (read.reply.isFaultReport)
            ReactToFaultReport(session.Programmer(), session.Settings(), read.reply.faultCode);
        if (!WriteLine(Row(options.format, reading)))
            break;
        if (session.LinkLost()) {
            Tell(session.Message());
            code = kExitFailed;
            break;
        }
        // A late reading does not make the next ones come faster.
        next = std::max(next + interval, TSteady::now());
        const auto until = std::min(next, end);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TSteady::now());
        if (left.count() > 0 && !signals.Sleep(static_cast<uint32_t>(left.count())))
            break;
    }
    session.ShutDown();
    return code;
}
