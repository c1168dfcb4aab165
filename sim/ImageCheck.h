#pragma once
// Verifies a configuration image as it streams in, in constant memory. The image
// format: "ZRVAFPGA", its total length (uint32 little-endian), filler, and a
// CRC-32 of everything before it (little-endian) in the last four bytes.
#include "Crc32.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zsim {

class ImageCheck {
  public:
    void Feed(const uint8_t* data, size_t count);
    // True only when exactly the stated length arrived and magic and CRC are right.
    bool Intact() const;

  private:
    static constexpr size_t kHeaderLength = 12;
    static constexpr size_t kTrailerLength = 4;

    uint32_t StatedLength() const;
    void FeedByte(uint8_t byte);

    uint64_t received_ = 0;
    std::array<uint8_t, kHeaderLength> header_{};
    std::array<uint8_t, kTrailerLength> trailer_{};
    Crc32 crc_;
};

} // namespace zsim
