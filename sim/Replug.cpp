/*
 * Decides from counters and a supplied clock time when a device leaves and returns, but moves no
 * device itself. The caller acts on the answers and reports back through NoteLeft and
 * NoteReturned.
 */
#include "Replug.h"

namespace zsim {

void ReplugPlan::Arm(const ReplugSettings& settings, Clock::time_point now) {
    settings_ = settings;
    start_ = now;
    leftAt_.reset();
    writes_ = 0;
    returned_ = false;
}

bool ReplugPlan::LeavesAfterWrite(uint64_t statusRequests) {
    // Counted from Arm on, so a limit of 3 is met by the third write.
    ++writes_;
    if (leftAt_)
        return false;
    return (settings_.unplugAfterPolls && statusRequests >= *settings_.unplugAfterPolls) ||
           (settings_.unplugAfterWrites && writes_ >= *settings_.unplugAfterWrites);
}

bool ReplugPlan::Timed() const {
    return (settings_.unplugAfter && !leftAt_) || (settings_.replugAfter && leftAt_ && !returned_);
}

bool ReplugPlan::LeavesNow(Clock::time_point now) const {
    return settings_.unplugAfter && !leftAt_ && now - start_ >= *settings_.unplugAfter;
}

bool ReplugPlan::ReturnsNow(Clock::time_point now) const {
    return settings_.replugAfter && leftAt_ && !returned_ && now - *leftAt_ >= *settings_.replugAfter;
}

void ReplugPlan::NoteLeft(Clock::time_point now) {
    // A repeated departure keeps the first time, so the return is not postponed.
    if (!leftAt_)
        leftAt_ = now;
}

} // namespace zsim
