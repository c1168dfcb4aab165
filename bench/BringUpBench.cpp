// Bring-up against the simulator: "Reload" until polling runs, against the settling
// sleeps the FPGA loader cannot avoid (1 ms after the pin set-up, 10 ms after the
// configuration reset is released), both timed in this run, back to back.
// Usage: bench_bringup [repetitions]
#include "BenchReport.h"
#include "ConnectedForm.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr uint32_t kLoaderFixedSleepsMs[] = {1, 10};

double MillisecondsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Every sleep a bring-up asks for; more than the fixed ones means it waited on the
// programmer, which the figure then includes.
std::vector<uint32_t> gRequestedSleeps;

void RecordingSleep(uint32_t milliseconds) {
    gRequestedSleeps.push_back(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

int main(int argc, char* argv[]) {
    UseOffscreenUnlessDisplayed();
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 21;
    if (repetitions < 1)
        Fail("repetitions must be at least 1");

    TConnectedForm connected;
    TForm1& form = connected.Form();
    SetClockHooks({nullptr, RecordingSleep});

    std::vector<double> reloads;
    std::vector<double> fixedSleeps;
    size_t extraSleeps = 0;
    for (int i = 0; i < repetitions; ++i) {
        gRequestedSleeps.clear();
        const auto reloadStart = TClock::now();
        form.Button_ConfigureClick(form.ui.Button_Configure);
        reloads.push_back(MillisecondsSince(reloadStart));
        connected.RequirePolling("after \"Reload\"");
        if (gRequestedSleeps.size() > std::size(kLoaderFixedSleepsMs))
            extraSleeps += gRequestedSleeps.size() - std::size(kLoaderFixedSleepsMs);

        const auto sleepStart = TClock::now();
        for (uint32_t ms : kLoaderFixedSleepsMs)
            Sleep(ms);
        fixedSleeps.push_back(MillisecondsSince(sleepStart));
        // Repaints and the like, outside both timings.
        QCoreApplication::processEvents();
    }
    SetClockHooks({nullptr, nullptr});

    if (extraSleeps > 0)
        std::fprintf(stderr, "note: %zu sleeps beyond the loader's fixed ones\n", extraSleeps);
    const double reload = Median(reloads);
    const double sleeps = Median(fixedSleeps);
    const bool met = PrintResult({"Bring-up: \"Reload\" to polling / loader's fixed sleeps",
                                  Figure(reload, 2, "ms"), Figure(sleeps, 2, "ms"), reload / sleeps,
                                  TGoal::AtMost, 1.3});
    std::fprintf(stderr, "median of %d; reload min %.2f ms\n", repetitions,
                 *std::min_element(reloads.begin(), reloads.end()));
    return ExitStatus(met);
}
