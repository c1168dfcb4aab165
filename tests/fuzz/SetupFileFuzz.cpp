// A setup file of any bytes: the parser never fails to answer, and what it answers holds.
// Either a setup or faults, never both; every fault is "FILE:LINE:COLUMN: what" in the
// order of the file; a setup it accepts keeps within the programmer's ranges and its own
// limits, and the bench takes every change that applying it from the start would make.
#include "FuzzCheck.h"
#include "link/Bench.h"
#include "link/BenchRules.h"
#include "link/SetupApply.h"
#include "link/SetupFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace {

const std::string kFile = "fuzz.toml";

// "fuzz.toml:12:3: what": the line and the column, both from 1.
std::pair<unsigned long, unsigned long> Place(const std::string& error) {
    FUZZ_CHECK(error.rfind(kFile + ":", 0) == 0);
    size_t at = kFile.size() + 1;
    const auto number = [&] {
        const size_t start = at;
        while (at < error.size() && error[at] >= '0' && error[at] <= '9')
            ++at;
        FUZZ_CHECK(at > start && at - start < 10);
        FUZZ_CHECK(at < error.size() && error[at] == ':');
        const unsigned long value = std::stoul(error.substr(start, at - start));
        ++at;
        return value;
    };
    const unsigned long line = number();
    const unsigned long column = number();
    FUZZ_CHECK(line >= 1 && column >= 1);
    FUZZ_CHECK(error.compare(at, 1, " ") == 0 && error.size() > at + 1);
    return {line, column};
}

void CheckLevel(TSupply supply, int32_t millivolts, int32_t limit) {
    FUZZ_CHECK(SupplyLevelInRange(supply, millivolts));
    FUZZ_CHECK(millivolts <= limit);
}

void CheckSetup(const TSetup& setup) {
    FUZZ_CHECK(!setup.name.empty());
    for (const char c : setup.name)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    const TTargetLimits& limits = setup.limits;
    FUZZ_CHECK(SupplyLevelInRange(TSupply::Vdd, limits.vddMaxMillivolts));
    FUZZ_CHECK(SupplyLevelInRange(TSupply::Vpp, limits.vppMaxMillivolts));
    const TBenchSettings& s = setup.state.settings;
    CheckLevel(TSupply::Vdd, s.vddMillivolts, limits.vddMaxMillivolts);
    CheckLevel(TSupply::Vpp, s.vppMillivolts, limits.vppMaxMillivolts);
    for (int pin = 0; pin < kPinCount; ++pin)
        FUZZ_CHECK(!limits.neverDriven[pin] || s.pins[pin].drive == kDriveZ);
    for (const TBenchSequence* steps : {&setup.powerUp, &setup.powerDown})
        for (const TSequenceStep& step : *steps) {
            if (step.kind == TSequenceStep::TKind::Supply && step.on)
                FUZZ_CHECK(SupplyLevelInRange(step.supply, step.millivolts));
            FUZZ_CHECK(step.waitMs <= kLongestStepWaitMs);
            FUZZ_CHECK(step.pin >= 0 && step.pin < kPinCount);
        }

    // Applied from the start on a bench with no programmer (each change is kept though
    // nothing goes out): nothing refused, and the bench ends as the setup says.
    const TSetupLimits setupLimits(setup);
    TBench bench;
    bool refused = false;
    bench.Subscribe([&](const TBenchEvent& event) {
        refused = refused || event.kind == TBenchEventKind::Refused;
    });
    bench.SetLimits(&setupLimits);
    for (const TSetupChange& change : SetupChanges(bench.State(), setup))
        bench.Set(change.setting, change.to);
    FUZZ_CHECK(!refused);
    FUZZ_CHECK(bench.State() == setup.state);
    FUZZ_CHECK(SetupChanges(bench.State(), setup).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TSetupLoad load = ParseSetup(text, kFile);
    FUZZ_CHECK(load.setup.has_value() != !load.errors.empty());
    std::pair<unsigned long, unsigned long> last{0, 0};
    for (const std::string& error : load.errors) {
        const auto place = Place(error);
        FUZZ_CHECK(place >= last);
        last = place;
    }
    if (load.setup)
        CheckSetup(*load.setup);
    // The same text, the same answer.
    const TSetupLoad again = ParseSetup(text, kFile);
    FUZZ_CHECK(again.errors == load.errors);
    FUZZ_CHECK(again.setup.has_value() == load.setup.has_value());
    FUZZ_CHECK(!load.setup || *again.setup == *load.setup);
    return 0;
}
