/*
 * Runs a bench on the simulator, stores each event it tells with the simulator's trace position at
 * that moment, and merges the two sequences afterwards. SetUp subscribes before a test can open
 * the bench, so told_ also covers the opening. Mark notes both positions, and TextsSince and
 * Timeline read on from there.
 */
#include "BenchFixture.h"

#include "Backend.h"
#include "SimTrace.h"
#include "bridge/BridgeLibrary.h"
#include "resources/FpgaImage.h"
#include "sim/ZorvaSim.h"

#include <cstdio>

namespace {
// Every event carries it, so texts and times can be compared whole.
const std::chrono::system_clock::time_point kPinnedTime{std::chrono::milliseconds(1'781'000'000'000)};
} // namespace

void LinkBench::SetUp() {
    ClearSimEnvironment();
    zsim_reset();
    // A missing image becomes an empty one, which the next line turns into a failure.
    image_ = BuiltInFpgaImage().value_or(std::vector<uint8_t>{});
    ASSERT_FALSE(image_.empty());
    bench_.SetClock([] { return kPinnedTime; });
    bench_.Subscribe([this](const TBenchEvent& event) { told_.push_back({event, SimTraceMark()}); });
}

// The bench closes first, while the library it works through is still loaded.
void LinkBench::TearDown() {
    bench_.Close("end of test");
    UnloadBridgeLibrary();
    zsim_reset();
}

void LinkBench::OpenOrFail() {
    ASSERT_EQ(bench_.Open(image_, kAnySerial, "built in", "start"), TOpenStatus::Opened);
    ASSERT_TRUE(bench_.IsOpen());
}

void LinkBench::RunWaves(const std::function<void(int cycle)>& between) {
    int cycle = 0;
    bench_.RunWaves([&] { between(++cycle); });
}

TRunMark LinkBench::Mark() const {
    return {SimTraceMark(), told_.size()};
}

std::vector<std::string> LinkBench::TextsSince(TRunMark mark) const {
    std::vector<std::string> texts;
    for (size_t i = mark.events; i < told_.size(); ++i)
        texts.push_back(told_[i].event.text);
    return texts;
}

std::vector<std::string> LinkBench::Timeline(TRunMark mark) const {
    std::vector<std::string> lines;
    size_t next = mark.events;
    // A traceMark of 5 means trace events 0 to 4 had happened, so that event is listed before
    // trace event 5. With marks 5, 5, 7 and writes at 5 and 6, the order is two events, both
    // writes, then the last event.
    const auto eventsUpTo = [&](size_t traceEvent) {
        for (; next < told_.size() && told_[next].traceMark <= traceEvent; ++next) {
            const TBenchEvent& event = told_[next].event;
            lines.push_back(event.kind == TBenchEventKind::Reading ? "reading" : event.text);
        }
    };
    const size_t end = SimTraceMark();
    for (size_t traceEvent = mark.trace; traceEvent < end; ++traceEvent) {
        eventsUpTo(traceEvent);
        if (SimEventIsWrite(traceEvent))
            lines.push_back(HexLine(SimEventBytes(traceEvent)));
    }
    // Events told after the last trace event carry a mark equal to end, which the loop never
    // reaches.
    eventsUpTo(SIZE_MAX);
    return lines;
}

std::string HexLine(const TWrite& bytes) {
    std::string line;
    for (const uint8_t byte : bytes) {
        // Two digits and the terminator need three of these.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        line += (line.empty() ? "" : " ") + std::string(hex);
    }
    return line;
}

std::vector<std::string> HexLines(const TWrites& writes) {
    std::vector<std::string> lines;
    for (const TWrite& write : writes)
        lines.push_back(HexLine(write));
    return lines;
}

std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
