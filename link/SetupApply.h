#pragma once
// Bringing a bench to a setup: first what its limits demand of the bench as it stands,
// then what differs from the setup, in a safe order: the waves stopped, supplies the setup
// has off switched off (VPP first), pins and pulls it releases released, the LED, the
// levels, VDD on, the pulls, the pins' levels, and VPP on last. A front end shows the list
// before anything is sent; applying it sends the same list.
#include "link/Bench.h"
#include "link/Setup.h"
#include "link/SetupLimits.h"

#include <string>
#include <vector>

struct TSetupChange {
    TBenchSetting setting;
    int32_t from = 0;
    int32_t to = 0;
    std::string words; // as the event log will tell it: "VDD on at 3300 mV"
    std::string why;   // for a change the limits demand: the limit; else empty
};

std::vector<TSetupChange> SetupChanges(const TBenchState& from, const TSetup& setup);

// Sets the limits on the bench (kept by reference: they must outlive their use there),
// then makes the setup's changes as the operator's ("VDD 3300 mV: setup \"PIC16 3V3\"").
// Stops at the first change refused or failed; false then.
bool ApplySetup(TBench& bench, const TSetup& setup, const TSetupLimits& limits);

// The setup's power-up, and its power-down, as bench sequences ("power-up step 1 of 4:
// ...").
TSequenceOutcome PowerUp(TBench& bench, const TSetup& setup, const TWaitFunction& wait);
TSequenceOutcome PowerDown(TBench& bench, const TSetup& setup, const TWaitFunction& wait);
