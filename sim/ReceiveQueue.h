#pragma once
// The bridge's receive queue. Bytes of a reply that is to arrive in pieces are
// held back and revealed one piece per queue query.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zsim {

class ReceiveQueue {
  public:
    // What a host that never reads can pile up; later bytes are lost, as they
    // would be once a real bridge's buffers are full.
    static constexpr size_t kCapacity = 64 * 1024;

    // The next non-empty reply arrives over that many queries.
    void SplitNextReply(unsigned pieces) { splitPieces_ = pieces; }
    void AppendReply(const std::vector<uint8_t>& reply);
    void AppendStray(const uint8_t* bytes, size_t count) { Append(bytes, count, 1); }

    // Reveals the next held piece, if any; returns the bytes a read can take.
    size_t Query();
    size_t Read(uint8_t* out, size_t count);
    void Clear();

    size_t Readable() const { return readable_; }
    size_t Total() const { return bytes_.size(); }

  private:
    void Append(const uint8_t* bytes, size_t count, unsigned pieces);

    std::deque<uint8_t> bytes_;
    size_t readable_ = 0;
    std::deque<size_t> heldPieces_;
    unsigned splitPieces_ = 0;
};

} // namespace zsim
