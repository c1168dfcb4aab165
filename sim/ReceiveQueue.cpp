/*
 * Stores every byte in one deque and tracks how many at its front may be read. The rest belong to
 * held pieces, so readable_ plus the held sizes equals bytes_.size(). Query releases a piece; Read
 * takes released bytes only.
 */
#include "ReceiveQueue.h"

#include <algorithm>

namespace zsim {

void ReceiveQueue::AppendReply(const std::vector<uint8_t>& reply) {
    if (reply.empty())
        return;
    // Taken after the empty check, so an empty reply leaves the split armed.
    unsigned pieces = splitPieces_;
    splitPieces_ = 0;
    Append(reply.data(), reply.size(), pieces);
}

void ReceiveQueue::Append(const uint8_t* bytes, size_t count, unsigned pieces) {
    count = std::min(count, kCapacity - bytes_.size());
    if (count == 0)
        return;
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    if (pieces <= 1) {
        // Bytes never overtake held ones.
        if (heldPieces_.empty())
            readable_ += count;
        else
            heldPieces_.back() += count;
        return;
    }
    // No piece is empty, and the first ones take the remainder: 10 bytes in 4 pieces become 3, 3,
    // 2, 2.
    size_t pieceCount = std::min<size_t>(pieces, count);
    for (size_t i = 0; i < pieceCount; ++i)
        heldPieces_.push_back(count / pieceCount + (i < count % pieceCount ? 1 : 0));
}

size_t ReceiveQueue::Query() {
    if (!heldPieces_.empty()) {
        readable_ += heldPieces_.front();
        heldPieces_.pop_front();
    }
    return readable_;
}

size_t ReceiveQueue::Read(uint8_t* out, size_t count) {
    size_t taken = std::min(count, readable_);
    std::copy_n(bytes_.begin(), taken, out);
    bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(taken));
    readable_ -= taken;
    return taken;
}

void ReceiveQueue::Clear() {
    bytes_.clear();
    readable_ = 0;
    heldPieces_.clear();
}

} // namespace zsim
