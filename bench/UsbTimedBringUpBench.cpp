// Bring-up over the simulators' modelled USB 2.0 high-speed timing, against its physical
// floor: the image clocked out at the loader's MPSSE clock plus the loader's fixed sleeps.
// Built once per bridge backend (the D2XX stand-in, or libftdi on the stand-in libusb).
// Usage: bench_usb_bringup_<backend> [repetitions]
#include "BenchReport.h"

#include "link/Programmer.h"
#include "platform/Clock.h"
#include "resources/FpgaImage.h"
#include "sim/ZorvaSim.h"

#include <chrono>
#include <sys/prctl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The loader runs the serial clock at 60 MHz / 2 (divisor 0, divide-by-5 off) and sleeps
// 1 ms after the pin set-up and 10 ms after releasing the configuration reset.
constexpr double kMpsseClockHz = 30e6;
constexpr double kLoaderSleepsMs = 11;

// What the bring-up slept beyond the loader's fixed sleeps: waits for the programmer.
uint32_t gSleptMs = 0;

void RecordingSleep(uint32_t milliseconds) {
    gSleptMs += milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

int main(int argc, char* argv[]) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 11;
    if (repetitions < 1)
        Fail("repetitions must be at least 1");
    // A trace file asked for stays: it shows where the time goes.
    const char* trace = std::getenv("ZORVA_SIM_TRACE");
    const std::string tracePath = trace ? trace : "";
    // The model sleeps for every call; the kernel's default timer slack would add tens of
    // microseconds to each of them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    zsim_unset_environment();
    if (!tracePath.empty())
        setenv("ZORVA_SIM_TRACE", tracePath.c_str(), 1);
    setenv("ZORVA_SIM_USB_TIMING", "sleep", 1);
    zsim_reset();
    const auto image = BuiltInFpgaImage();
    if (!image)
        Fail("no image is built in");

    SetClockHooks({nullptr, RecordingSleep});
    TProgrammer programmer;
    std::vector<double> bringUps;
    std::vector<double> modelled;
    for (int i = 0; i < repetitions; ++i) {
        programmer.Close();
        const uint64_t modelledBefore = zsim_modelled_ns();
        const auto start = TClock::now();
        const TOpenStatus status = programmer.Open(*image);
        bringUps.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
        modelled.push_back(static_cast<double>(zsim_modelled_ns() - modelledBefore) / 1e6);
        if (status != TOpenStatus::Opened || !zsim_fpga_configured())
            Fail("the bring-up failed");
    }
    const double floorMs = static_cast<double>(image->size()) * 8 / kMpsseClockHz * 1000 +
                           kLoaderSleepsMs;
    const double bringUp = Median(bringUps);
    const std::string name = "Bring-up over modelled USB (" + TProgrammer::BackendName() +
                             ") / image at the MPSSE clock + fixed sleeps";
    const bool met = PrintResult({name, Figure(bringUp, 1, "ms"), Figure(floorMs, 1, "ms"),
                                  bringUp / floorMs, TGoal::AtMost, 1.25});
    std::fprintf(stderr,
                 "median of %d bring-ups; of each, %.1f ms on the modelled bus and chip; "
                 "%.1f ms of waits for the programmer in all\n",
                 repetitions, Median(modelled),
                 gSleptMs - kLoaderSleepsMs * repetitions);
    return ExitStatus(met);
}
