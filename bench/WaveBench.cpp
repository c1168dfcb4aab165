// The bench's square wave over the simulators' modelled USB 2.0 high-speed timing, against
// the floor the bus allows for a cycle's writes: each of its four writes (low burst, tick,
// high burst, tick) is a bulk transfer of its own, and a transfer takes at least one
// 125 us microframe, so no generator can run more than 2000 cycles a second. Built once
// per bridge backend (the D2XX stand-in, or libftdi on the stand-in libusb).
// Usage: bench_waves_<backend> [cycles] [repetitions]
#include "BenchReport.h"

#include "link/Bench.h"
#include "link/Protocol.h"
#include "resources/FpgaImage.h"
#include "sim/ZorvaSim.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kWritesPerCycle = 4;
constexpr double kMicroframeSeconds = 125e-6;
constexpr double kFloorCyclesPerSecond = 1 / (kWritesPerCycle * kMicroframeSeconds);

bool IsWrite(size_t event) {
    const char* name = zsim_event_name(event);
    return std::strcmp(name, "FT_Write") == 0 || std::strcmp(name, "bulk_out") == 0;
}

std::vector<uint8_t> EventBytes(size_t event) {
    std::vector<uint8_t> bytes(zsim_event_bytes(event, nullptr, 0));
    zsim_event_bytes(event, bytes.data(), bytes.size());
    return bytes;
}

// The writes of the cycles between the first and the last turn of the loop: as many as the
// cycles need, and the first cycle's are the wave's.
void CheckWrites(size_t first, size_t last, int cycles) {
    std::vector<std::vector<uint8_t>> writes;
    for (size_t event = first; event < last; ++event)
        if (IsWrite(event))
            writes.push_back(EventBytes(event));
    if (writes.size() != static_cast<size_t>(kWritesPerCycle * cycles))
        Fail(std::to_string(writes.size()) + " writes for " + std::to_string(cycles) + " cycles");
    const std::vector<uint8_t> low(kAllLowBurst.begin(), kAllLowBurst.end());
    const std::vector<uint8_t> high(kAllHighBurst.begin(), kAllHighBurst.end());
    if (writes[0] != low || writes[2] != high || writes[1].size() != 1 || writes[3] != writes[1])
        Fail("a cycle is not low burst, pause, high burst, pause");
}

struct TRun {
    double cyclesPerSecond;
    double modelledCycleUs;
};

// One run of the waves; timed from the loop's first turn to its last, so the start (VPP's
// interlock) and the stop (the release and the pins' levels) are left out.
TRun RunWaves(TBench& bench, int cycles) {
    zsim_clear_trace();
    int turn = 0;
    TClock::time_point firstTurn;
    TClock::time_point lastTurn;
    uint64_t modelledFirst = 0;
    uint64_t modelledLast = 0;
    size_t eventsFirst = 0;
    size_t eventsLast = 0;
    bench.RunWaves([&] {
        ++turn;
        if (turn == 1) {
            firstTurn = TClock::now();
            modelledFirst = zsim_modelled_ns();
            eventsFirst = zsim_event_count();
        } else if (turn == cycles + 1) {
            lastTurn = TClock::now();
            modelledLast = zsim_modelled_ns();
            eventsLast = zsim_event_count();
            bench.StopWaves();
        }
    });
    if (turn != cycles + 1)
        Fail("the waves ended after " + std::to_string(turn) + " cycles");
    CheckWrites(eventsFirst, eventsLast, cycles);
    const double seconds = std::chrono::duration<double>(lastTurn - firstTurn).count();
    return {cycles / seconds, static_cast<double>(modelledLast - modelledFirst) / 1e3 / cycles};
}

void Open(TBench& bench, std::span<const uint8_t> image) {
    if (bench.Open(image, kAnySerial, "built in", "start") != TOpenStatus::Opened)
        Fail("the bring-up failed");
}

// The loop's own time per cycle: the same cycles with the model only counting the bus's
// time, not waiting it out.
double OwnMicrosecondsPerCycle(std::span<const uint8_t> image, int cycles) {
    setenv("ZORVA_SIM_USB_TIMING", "count", 1);
    zsim_reset();
    TBench bench;
    Open(bench, image);
    const TRun run = RunWaves(bench, cycles);
    bench.Close("measured");
    return 1e6 / run.cyclesPerSecond;
}

// The same four writes in a bare loop through the programmer object, over the same
// model: what this machine lets the model deliver, with no generator around the writes.
double BareLoopCyclesPerSecond(std::span<const uint8_t> image, int cycles) {
    TProgrammer programmer;
    if (programmer.Open(image) != TOpenStatus::Opened)
        Fail("the bring-up failed");
    // The pause of one programmer tick, as the bench writes it for 20 ns.
    const auto tick = static_cast<uint8_t>(opShortPause + 1);
    const auto start = TClock::now();
    for (int i = 0; i < cycles; ++i)
        if (!programmer.SendBytes(kAllLowBurst.data(), kAllLowBurst.size()) ||
            !programmer.SendByte(tick) ||
            !programmer.SendBytes(kAllHighBurst.data(), kAllHighBurst.size()) ||
            !programmer.SendByte(tick))
            Fail("a bare write failed");
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    programmer.Shutdown();
    programmer.Close();
    return cycles / seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    if (cycles < 1 || repetitions < 1)
        Fail("cycles and repetitions must be at least 1");
    // The model sleeps for every write; the kernel's default timer slack would add tens of
    // microseconds to each of them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    zsim_unset_environment();
    const auto image = BuiltInFpgaImage();
    if (!image)
        Fail("no image is built in");
    const double ownUs = OwnMicrosecondsPerCycle(*image, cycles);

    setenv("ZORVA_SIM_USB_TIMING", "sleep", 1);
    zsim_reset();
    TBench bench;
    Open(bench, *image);
    std::vector<double> rates;
    std::vector<double> modelled;
    for (int i = 0; i < repetitions; ++i) {
        const TRun run = RunWaves(bench, cycles);
        if (!bench.IsOpen())
            Fail("the connection closed during the waves");
        rates.push_back(run.cyclesPerSecond);
        modelled.push_back(run.modelledCycleUs);
    }
    bench.ShutDown("end of the benchmark");
    bench.Close("end of the benchmark");
    std::vector<double> bareRates;
    for (int i = 0; i < repetitions; ++i)
        bareRates.push_back(BareLoopCyclesPerSecond(*image, cycles));

    const double rate = Median(rates);
    const std::string name = "Waves over modelled USB (" + TProgrammer::BackendName() +
                             ") / the bus's floor for a cycle's 4 writes";
    const bool met = PrintResult({name, Figure(rate, 0, "cycles/s"),
                                  Figure(kFloorCyclesPerSecond, 0, "cycles/s"),
                                  rate / kFloorCyclesPerSecond, TGoal::AtLeast, 0.9});
    std::fprintf(stderr,
                 "median of %d runs of %d cycles; the model gave each cycle %.1f us of bus "
                 "time; fastest run %.0f cycles/s; the same writes in a bare loop over the "
                 "model: %.0f cycles/s; the bench's own time, the model not waiting: %.2f us "
                 "per cycle\n",
                 repetitions, cycles, Median(modelled),
                 *std::max_element(rates.begin(), rates.end()), Median(bareRates), ownUs);
    return ExitStatus(met);
}
