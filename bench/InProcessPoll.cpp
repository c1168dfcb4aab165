/*
 * Times single Poll calls against the simulator in this process and returns their median. The
 * timing mode is set and the simulator reset before the programmer opens.
 */
#include "InProcessPoll.h"

#include "BenchReport.h"
#include "ChildProcess.h"

#include "link/Programmer.h"
#include "resources/FpgaImage.h"
#include "sim/ZorvaSim.h"

#include <cstdlib>
#include <vector>

double InProcessPollUs(int roundTrips, int warmUp) {
    setenv("ZORVA_SIM_USB_TIMING", "sleep", 1);
    zsim_reset();
    TProgrammer programmer;
    if (programmer.Open(BuiltInFpgaImage().value_or(std::vector<uint8_t>{})) != TOpenStatus::Opened)
        Fail("the simulated programmer did not open in this process");
    std::vector<double> times;
    for (int i = 0; i < warmUp + roundTrips; ++i) {
        const int64_t start = MonotonicNs();
        const TPollStep step = programmer.Poll();
        const int64_t end = MonotonicNs();
        // A Waiting step would mean that the timed call covered only part of a round trip.
        if (step.kind != TPollStep::TKind::Reply)
            Fail("a simulated poll did not read its reply at once");
        // Warm-up polls run in full but leave no figure, so roundTrips values remain.
        if (i >= warmUp)
            times.push_back(static_cast<double>(end - start) / 1000.0);
    }
    programmer.Shutdown();
    programmer.Close();
    return Median(times);
}
