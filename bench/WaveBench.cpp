// The wave generator's cycle rate through its real handler (with the message
// processing after every cycle, and the poll timer running) against the same four
// writes issued in a bare loop through the bridge wrapper, both in this run.
// Usage: bench_waves [cycles] [repetitions]
#include "BenchReport.h"
#include "ConnectedForm.h"

#include "bridge/BridgeLibrary.h"
#include "link/Protocol.h"
#include "SimTrace.h"
#include "sim/ZorvaSim.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

TWrite AsWrite(const TBytes5& burst) {
    return TWrite(burst.begin(), burst.end());
}

// Unchecks "Generate waves" as the given number of all-high bursts begins, so the loop
// ends after exactly that many cycles. Counting rides on the bridge trace hook, which
// runs for every write either way.
class TCycleLimit {
  public:
    explicit TCycleLimit(TForm1& form) : form_(form) {
        SetTraceObserver([this](std::string_view line) {
            if (!armed_ || line != burstLine_)
                return;
            --burstsLeft_;
            if (burstsLeft_ == 0)
                form_.ui.CheckWaves->setChecked(false);
            else if (burstsLeft_ < -kRunawayBursts)
                Fail("the wave loop did not end when its box was unchecked");
        });
    }
    ~TCycleLimit() { SetTraceObserver({}); }
    void Arm(int cycles) {
        burstsLeft_ = 2 * cycles;
        armed_ = true;
    }
    void Disarm() { armed_ = false; }

  private:
    static constexpr int kRunawayBursts = 1000;
    TForm1& form_;
    const std::string burstLine_ = "FT_Write, " + std::to_string(kAllHighBurst.size());
    bool armed_ = false;
    int burstsLeft_ = 0;
};

// One run of the handler; returns its seconds, and the four writes of its first cycle.
double RunHandler(TForm1& form, TCycleLimit& limit, int cycles, std::vector<TWrite>& firstCycle) {
    zsim_clear_trace();
    limit.Arm(cycles);
    const auto start = TClock::now();
    form.ui.CheckWaves->setChecked(true); // returns once the loop has ended
    const double seconds = SecondsSince(start);
    limit.Disarm();

    const std::vector<TWrite> writes = SimWritesSince(0);
    const auto highs = std::count(writes.begin(), writes.end(), AsWrite(kAllHighBurst));
    if (highs != cycles)
        Fail("the wave loop ran " + std::to_string(highs) + " cycles, not " +
             std::to_string(cycles));
    firstCycle.assign(writes.begin(), writes.begin() + 4);
    if (firstCycle[0] != AsWrite(kAllLowBurst) || firstCycle[2] != AsWrite(kAllHighBurst) ||
        firstCycle[1].size() != 1 || firstCycle[3] != firstCycle[1])
        Fail("the first cycle is not low burst, pause, high burst, pause");
    return seconds;
}

// With processMessages, the bare loop also hands over to the message processing after
// every cycle: the least any generator that keeps the window alive can cost.
double RunBareLoop(FT_HANDLE handle, const std::vector<TWrite>& cycle, int cycles,
                   bool processMessages) {
    zsim_clear_trace();
    const auto start = TClock::now();
    for (int i = 0; i < cycles; ++i) {
        for (const TWrite& write : cycle) {
            DWORD written = 0;
            if (bridge::FT_Write(handle, write.data(), static_cast<DWORD>(write.size()),
                                 &written) != FT_OK ||
                written != write.size())
                Fail("a bare write failed");
        }
        if (processMessages)
            QCoreApplication::processEvents();
    }
    return SecondsSince(start);
}

} // namespace

int main(int argc, char* argv[]) {
    UseOffscreenUnlessDisplayed();
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    if (cycles < 1 || repetitions < 1)
        Fail("cycles and repetitions must be at least 1");

    TConnectedForm connected;
    TForm1& form = connected.Form();
    TCycleLimit limit(form);

    std::vector<double> handlerRates;
    std::vector<double> bareRates;
    std::vector<double> bareWithMessagesRates;
    std::vector<TWrite> cycle;
    for (int i = 0; i < repetitions; ++i) {
        handlerRates.push_back(cycles / RunHandler(form, limit, cycles, cycle));
        connected.RequirePolling("after the waves");
        const FT_HANDLE handle = zsim_open_handle();
        bareRates.push_back(cycles / RunBareLoop(handle, cycle, cycles, false));
        bareWithMessagesRates.push_back(cycles / RunBareLoop(handle, cycle, cycles, true));
    }

    const double handler = Median(handlerRates);
    const double bare = Median(bareRates);
    const bool met = PrintResult({"Waves: handler cycles/s / bare-loop cycles/s",
                                  Figure(handler / 1000, 1, "k/s"), Figure(bare / 1000, 1, "k/s"),
                                  handler / bare, TGoal::AtLeast, 0.8});
    std::fprintf(stderr,
                 "median of %d runs of %d cycles; the bare loop with the message processing "
                 "after every cycle: %.1f k/s\n",
                 repetitions, cycles, Median(bareWithMessagesRates) / 1000);
    return ExitStatus(met);
}
