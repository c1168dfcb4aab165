/*
 * Stores armed write failures as absolute write numbers, so FailWrite(2) after five writes marks
 * write 7, and NextWrite removes the mark when its count gets there.
 */
#include "FaultPlan.h"

namespace zsim {

void FaultPlan::FailWrite(unsigned nth) {
    if (nth > 0)
        failWrites_.insert(writes_ + nth);
}

void FaultPlan::ShortenWrite(unsigned nth) {
    if (nth > 0)
        shortWrites_.insert(writes_ + nth);
}

WriteFault FaultPlan::NextWrite() {
    ++writes_;
    bool fail = failWrites_.erase(writes_) > 0;
    // Erased even when the write fails; failing wins over shortening.
    bool shorten = shortWrites_.erase(writes_) > 0;
    return fail ? WriteFault::Fail : shorten ? WriteFault::Shorten : WriteFault::None;
}

bool FaultPlan::TakeFailNext(std::string_view entryPoint) {
    auto it = failNext_.find(entryPoint);
    if (it == failNext_.end())
        return false;
    failNext_.erase(it);
    return true;
}

} // namespace zsim
