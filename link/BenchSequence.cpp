// The bench's sequences: each step told, then run as the operation it names; the first
// step that does not go through ends the sequence, and the event log says where and why.
#include "link/Bench.h"

#include "link/OperatorTexts.h"

// Waits leave the switch and take the return below it; the other kinds return from their own case.
std::string StepWords(const TSequenceStep& step) {
    using TKind = TSequenceStep::TKind;
    switch (step.kind) {
    case TKind::Supply:
        return SupplySwitchWords(step.supply, step.on, step.millivolts, false);
    case TKind::PinLevel:
        return PinLevelWords(step.pin, step.code);
    case TKind::PinPull:
        return PinPullWords(step.pin, step.code);
    case TKind::ReleaseAndOff:
        return "everything released and off";
    case TKind::Wait:
        break;
    }
    return "wait " + std::to_string(step.waitMs) + " ms";
}

TSequenceOutcome TBench::RunSequence(const std::string& title, const TBenchSequence& steps,
                                     const TWaitFunction& wait) {
    TSequenceOutcome outcome;
    const std::string of = " of " + std::to_string(steps.size());
    for (const TSequenceStep& step : steps) {
        // stepsDone counts finished steps only, so the one about to run is one more: with 2 of 5
        // done this reads "3 of 5".
        const std::string number = std::to_string(outcome.stepsDone + 1) + of;
        Tell(Event(TBenchEventKind::Step, title + " step " + number + ": " + StepWords(step)));
        if (!RunStep(step, wait)) {
            // RunStep cleared both records at its start, so whatever is set here came up during
            // this step. A refusal is preferred to a link failure, and the fixed texts serve only
            // when neither was recorded.
            if (lastRefusal_)
                outcome.stopped = lastRefusal_->reason;
            else if (lastFailure_)
                outcome.stopped = LinkFailureText(*lastFailure_);
            else if (step.kind == TSequenceStep::TKind::Wait)
                outcome.stopped = "the wait was cut short";
            else
                outcome.stopped = "the programmer takes no more commands";
            Tell(Event(TBenchEventKind::Step,
                       title + " stopped at step " + number + ": " + outcome.stopped));
            return outcome;
        }
        ++outcome.stepsDone;
    }
    // An empty sequence gets here too, completed with no steps done.
    outcome.completed = true;
    return outcome;
}

bool TBench::RunStep(const TSequenceStep& step, const TWaitFunction& wait) {
    using TKind = TSequenceStep::TKind;
    // Without this, a refusal or failure left by an earlier operation would be given as this
    // step's reason, and would fail a ReleaseAndOff step.
    lastRefusal_.reset();
    lastFailure_.reset();
    switch (step.kind) {
    case TKind::Supply:
        return step.on ? SwitchSupplyOn(step.supply, step.millivolts)
                       : SwitchSupply(step.supply, false);
    case TKind::PinLevel:
        return SetPinLevel(step.pin, step.code);
    case TKind::PinPull:
        return SetPinPull(step.pin, step.code);
    case TKind::ReleaseAndOff:
        ReleaseAndSwitchOff();
        // Success is judged by what the call left behind: no failure recorded and the connection
        // still open.
        return !lastFailure_ && IsOpen();
    case TKind::Wait:
        break;
    }
    // With no wait function the step passes at once, without a delay.
    return !wait || wait(step.waitMs);
}
