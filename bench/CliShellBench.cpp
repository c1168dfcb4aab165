// zorva-cli shell: a `status` command in, its JSON reply out, against one poll's bridge
// round trip on the simulator (the status request written, the queue asked, the reply
// read) in this process, both over the simulator's modelled USB 2.0 timing, so that a
// poll costs what the bus makes it cost. A second row holds the same pipes and processes
// constant: the same command through a bare program that only polls and echoes.
// Usage: bench_cli_shell [round trips]
#include "BenchReport.h"
#include "ChildProcess.h"
#include "InProcessPoll.h"
#include "LineProcess.h"

#include <cstdlib>
#include <sys/prctl.h>
#include <string>
#include <vector>

namespace {

constexpr int kReplyTimeoutMs = 5000;
constexpr int kWarmUp = 50;

// Median microseconds of one line exchange with the program.
double ExchangeUs(const std::string& program, const std::vector<std::string>& arguments,
                  int roundTrips, const std::string& expect) {
    TLineProcess process(program, arguments,
                         {{"LD_LIBRARY_PATH", ZORVA_BENCH_SIM_DIR}, {"ZORVA_SIM_USB_TIMING", "sleep"}});
    std::vector<double> times;
    std::string reply;
    for (int i = 0; i < kWarmUp + roundTrips; ++i) {
        const int64_t start = MonotonicNs();
        if (!process.Exchange("status", reply, kReplyTimeoutMs))
            Fail(program + " gave no reply to status");
        const int64_t end = MonotonicNs();
        if (reply.find(expect) == std::string::npos)
            Fail(program + " replied: " + reply);
        if (i >= kWarmUp)
            times.push_back(static_cast<double>(end - start) / 1000.0);
    }
    if (process.Finish(kReplyTimeoutMs) != 0)
        Fail(program + " did not end cleanly");
    return Median(times);
}

} // namespace

int main(int argc, char* argv[]) {
    const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 500;
    // The model sleeps on every call; the kernel's default timer slack (which the tools
    // started here inherit) would add tens of microseconds to each sleep.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (roundTrips < 1)
        Fail("round trips must be at least 1");
    const double cliUs = ExchangeUs(ZORVA_BENCH_CLI, {"shell"}, roundTrips, "\"reading\":");
    const double pollUs = InProcessPollUs(roundTrips, kWarmUp);
    const double echoUs = ExchangeUs(ZORVA_BENCH_POLL_ECHO, {}, roundTrips, "vdd_raw");
    bool met = PrintResult({"Shell: `status` round trip / one poll's bridge round trip (modelled USB)",
                            Figure(cliUs, 1, "us"), Figure(pollUs, 1, "us"), cliUs / pollUs,
                            TGoal::AtMost, 1.2});
    met = PrintResult({"Shell: `status` round trip / bare poll-and-echo program, same pipes",
                       Figure(cliUs, 1, "us"), Figure(echoUs, 1, "us"), cliUs / echoUs,
                       TGoal::AtMost, 1.2}) &&
          met;
    std::fprintf(stderr, "medians of %d round trips after %d to warm up\n", roundTrips, kWarmUp);
    return ExitStatus(met);
}
