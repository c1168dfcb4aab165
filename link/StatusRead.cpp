/*
 * Polls the programmer until a step is something other than Waiting, sleeping between tries
 * through the caller's wait, which can also end the reading.
 */
#include "link/StatusRead.h"

TStatusRead ReadStatus(TProgrammer& programmer, const TWaitFunction& wait) {
    using TResult = TStatusRead::TResult;
    for (uint32_t waited = 0;; waited += kStatusPollGapMs) {
        const TPollStep step = programmer.Poll();
        switch (step.kind) {
        case TPollStep::TKind::NotOpen:
            return {TResult::NotOpen, {}};
        case TPollStep::TKind::Failed:
            return {TResult::Failed, {}};
        case TPollStep::TKind::Reply:
            return {TResult::Reply, step.reply};
        case TPollStep::TKind::Waiting:
            break;
        }
        // Counts gaps, not clock time: polls at 0, 5, ... 500 make 101 before TimedOut.
        if (waited >= kStatusReadDeadlineMs)
            return {TResult::TimedOut, {}};
        if (!wait(kStatusPollGapMs))
            return {TResult::Interrupted, {}};
    }
}
