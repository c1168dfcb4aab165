/*
 * Checks the FPGA image built into the program against the file it comes from, byte for byte. When
 * the build embeds a placeholder, it also checks the placeholder's own structure: a leading
 * marker, its total length and a closing CRC-32. Both tests fetch the image through EmbeddedImage,
 * where a missing image turns into an empty one.
 */
#include "resources/FpgaImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> EmbeddedImage() {
    return BuiltInFpgaImage().value_or(std::vector<uint8_t>{});
}

// Reads little-endian, top byte first: 44 04 02 00 gives 0x00020444, which is 132,164. The caller
// must make sure that four bytes exist at the offset.
uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[offset + static_cast<size_t>(i)];
    return value;
}

// Bitwise CRC-32 as IEEE 802.3 defines it.
uint32_t Crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

TEST(LinkFpgaImage, EmbeddedBytesAreTheImageFile) {
    std::ifstream source(ZORVA_IMAGE_FILE, std::ios::binary);
    ASSERT_TRUE(source) << ZORVA_IMAGE_FILE;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(source),
                                    std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> image = EmbeddedImage();
    // Without this, an empty file and a missing image would compare equal.
    EXPECT_GT(image.size(), 0u);
    EXPECT_TRUE(image == file);
}

TEST(LinkFpgaImage, PlaceholderIsVerifiable) {
    if (!ZORVA_PLACEHOLDER_IMAGE)
        GTEST_SKIP() << "a real image is embedded";
    const char check[] = "123456789";
    // Proves the CRC helper on the standard check string first; the length 9 leaves out the
    // terminating zero.
    ASSERT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    const std::vector<uint8_t> image = EmbeddedImage();
    // Stops here on a wrong size, because the reads below would run past a shorter image.
    ASSERT_EQ(image.size(), 132'164u);
    EXPECT_EQ(std::memcmp(image.data(), "ZRVAFPGA", 8), 0);
    EXPECT_EQ(Uint32At(image, 8), 132'164u);
    EXPECT_EQ(Uint32At(image, image.size() - 4), Crc32(image.data(), image.size() - 4));
}

} // namespace
