// The bench's square wave: every pin toggled until the waves are stopped, with the front
// end's turn between cycles.
#include "link/Bench.h"

#include "link/BenchRules.h"
#include "link/OperatorTexts.h"

namespace {

// Each level lasts at least one programmer tick (1/60 us).
constexpr int64_t kHalfWaveNs = 20;

} // namespace

void TBench::RunWaves(const std::function<void()>& betweenCycles) {
    const TBenchSetting waves{TBenchSetting::TKind::Waves};
    if (!Allowed(waves, 1))
        return;
    state_.waves = true;
    const TOperationScope operation(*this, {waves}, WavesWords(true));
    ++waveLoops_;
    RunWaveCycles(betweenCycles);
    --waveLoops_;
}

void TBench::RunWaveCycles(const std::function<void()>& betweenCycles) {
    // The bursts drive P, which must never happen with VPP on.
    ReleaseVppForPins(programmer_, state_.settings);
    const uint64_t closes = closes_;
    // Whatever runs between cycles (a stop, a close, a new connection) is looked at only
    // between whole cycles.
    while (state_.waves) {
        if (!programmer_.DriveAllPins(TBurst::AllLow))
            return;
        programmer_.PauseNs(kHalfWaveNs);
        if (!programmer_.DriveAllPins(TBurst::AllHigh))
            return;
        programmer_.PauseNs(kHalfWaveNs);
        if (betweenCycles)
            betweenCycles();
    }
    // A connection closed under the loop has been told already; what is open now (if
    // anything) was brought up with its pins released.
    if (closes_ != closes)
        return;
    // The shutdown released the pins already, and nothing may follow its reset word.
    if (shutDown_)
        return;
    if (!ReleasePinsAfterWaves(programmer_))
        return;
    RestorePairLevels(programmer_, state_.settings);
}

void TBench::StopWaves() {
    if (!state_.waves)
        return;
    const TBenchSetting waves{TBenchSetting::TKind::Waves};
    state_.waves = false;
    const TOperationScope operation(*this, {waves}, WavesWords(false));
}
