#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), computed incrementally.
#include <cstddef>
#include <cstdint>

namespace zsim {

class Crc32 {
  public:
    void Update(const uint8_t* data, size_t count);
    uint32_t Value() const { return state_ ^ 0xFFFFFFFFu; }

  private:
    uint32_t state_ = 0xFFFFFFFFu;
};

} // namespace zsim
