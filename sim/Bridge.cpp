#include "Bridge.h"

#include <vector>

namespace zsim {
namespace {
// CBUS3 carries the FPGA's configuration-done line.
constexpr uint8_t kCbusDone = 0x08;
} // namespace

bool Bridge::SetBitMode(uint8_t mode) {
    if (mode != kModeReset && mode != kModeMpsse && mode != kModeCbusBitBang &&
        mode != kModeSyncFifo)
        return false;
    // Every mode change restarts the engine; its pins become inputs again.
    mpsse_.Reset();
    mode_ = mode;
    return true;
}

// Only the CBUS bit-bang mode connects the done line to what the host reads.
uint8_t Bridge::PinStates() const {
    if (mode_ != kModeCbusBitBang)
        return 0;
    return fpga_.Configured() ? kCbusDone : 0;
}

std::chrono::nanoseconds Bridge::Write(const uint8_t* data, size_t count) {
    std::vector<uint8_t> reply;
    if (mode_ == kModeMpsse)
        mpsse_.Feed(data, count, reply);
    else if (mode_ == kModeSyncFifo)
        fpga_.Command(data, count, reply);
    queue_.AppendReply(reply);
    return mpsse_.TakeClockedTime();
}

} // namespace zsim
