#include "FailureModel.h"

#include "Backend.h"

#include <algorithm>

namespace {

struct TFailure {
    bool noticed = false; // the connection is closed
    std::string message;  // shown for it; empty: none
};

// A write one byte short fails as a refused one does, where the backend reports it.
TFailure FailureOf(const TStepWrite& write) {
    switch (write.kind) {
    case TWriteKind::Send:
        return {true, kCommunicationError};
    case TWriteKind::Loader:
        return {true, kConfigurationFailed};
    case TWriteKind::ResetWord:
        return {true, kBringUpCommunicationError};
    case TWriteKind::Calibration:
        return {}; // the bring-up goes on with the points it had
    }
    return {};
}

} // namespace

std::vector<std::vector<std::string>> PredictMessages(const std::vector<TStep>& steps,
                                                      const THit& hit) {
    std::vector<std::vector<std::string>> all;
    bool open = false;
    for (size_t s = 0; s < steps.size(); ++s) {
        const TStep& step = steps[s];
        std::vector<std::string>& shown = all.emplace_back();
        // The run restores a working connection before the shutdown, with a second
        // "Reload" when the first was hit.
        const bool reopensInside = std::any_of(step.groups.begin(), step.groups.end(),
                                               [](const TWriteGroup& g) { return g.opensConnection; });
        if ((step.opensConnection && !reopensInside) || step.segment == TSegment::Shutdown)
            open = true;
        if (step.poll && !open)
            continue; // a tick with no device open closes quietly
        // A poll call that fails after its request went out closes the connection as
        // a failed request would: the tick ends, and so does a wave loop around it.
        const bool hitFails =
            hit.kind != THitKind::None && (hit.kind != THitKind::ShortWrite || ShortWriteFails());
        const bool hitHere = hitFails && hit.step == s;
        bool closedHere = false;
        bool closedInWaveLoop = false;
        bool stepEnded = false;
        size_t position = 0;
        for (const TWriteGroup& group : step.groups) {
            if (stepEnded)
                break;
            const size_t groupStart = position;
            position += group.writes.size();
            if (group.opensConnection)
                open = true;
            if (group.onlyWhenOpen && !open) {
                position = groupStart; // none of them is written
                continue;
            }
            if (group.waveCycle && closedHere)
                continue; // the closed connection unticked the box
            if (!group.waveCycle && closedInWaveLoop)
                break; // the loop's connection is gone: no closing writes
            for (size_t i = 0; i < group.writes.size(); ++i) {
                const TStepWrite& write = group.writes[i];
                if (open) {
                    if (!hitHere || groupStart + i != hit.write)
                        continue;
                    const TFailure failure = FailureOf(write);
                    if (!failure.noticed)
                        continue;
                    shown.push_back(failure.message);
                    open = false;
                    closedHere = true;
                    closedInWaveLoop = group.waveCycle;
                } else {
                    shown.push_back(kNotOpened);
                }
                if (write.afterFailure == TAfterFailure::EndStep)
                    stepEnded = true;
                if (write.afterFailure != TAfterFailure::GoOn)
                    break;
            }
        }
    }
    return all;
}
