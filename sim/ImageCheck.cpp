#include "ImageCheck.h"

#include <cstring>

namespace zsim {
namespace {
constexpr char kMagic[] = "ZRVAFPGA";
constexpr size_t kMagicLength = 8;
} // namespace

void ImageCheck::Feed(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        FeedByte(data[i]);
}

void ImageCheck::FeedByte(uint8_t byte) {
    // The header is always inside the checksummed part: a valid image is longer
    // than header and trailer together, and a shorter one fails anyway.
    if (received_ < kHeaderLength) {
        header_[received_] = byte;
        crc_.Update(&byte, 1);
    } else if (received_ + kTrailerLength < StatedLength()) {
        crc_.Update(&byte, 1);
    } else if (received_ < StatedLength()) {
        trailer_[received_ + kTrailerLength - StatedLength()] = byte;
    }
    if (received_ <= StatedLength())
        ++received_; // counting stops one past the stated length: that is already too long
}

uint32_t ImageCheck::StatedLength() const {
    if (received_ < kHeaderLength)
        return UINT32_MAX;
    return uint32_t(header_[8]) | uint32_t(header_[9]) << 8 | uint32_t(header_[10]) << 16 |
           uint32_t(header_[11]) << 24;
}

bool ImageCheck::Intact() const {
    if (received_ < kHeaderLength + kTrailerLength || received_ != StatedLength())
        return false;
    if (std::memcmp(header_.data(), kMagic, kMagicLength) != 0)
        return false;
    uint32_t stored = uint32_t(trailer_[0]) | uint32_t(trailer_[1]) << 8 |
                      uint32_t(trailer_[2]) << 16 | uint32_t(trailer_[3]) << 24;
    return stored == crc_.Value();
}

} // namespace zsim
