#include "resources/FpgaImage.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray EmbeddedImage() {
    const auto image = BuiltInFpgaImage();
    return image ? QByteArray(reinterpret_cast<const char*>(image->data()),
                              static_cast<qsizetype>(image->size()))
                 : QByteArray();
}

uint32_t Uint32At(const QByteArray& bytes, qsizetype offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

// Bitwise CRC-32 as IEEE 802.3 defines it.
uint32_t Crc32(const char* data, qsizetype length) {
    uint32_t crc = 0xFFFFFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// The image library registers the image itself; the test does not.
TEST(LinkFpgaImage, EmbeddedBytesAreTheImageFile) {
    QFile source(QStringLiteral(ZORVA_IMAGE_FILE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << ZORVA_IMAGE_FILE;
    const QByteArray image = EmbeddedImage();
    EXPECT_GT(image.size(), 0);
    EXPECT_TRUE(image == source.readAll());
}

TEST(LinkFpgaImage, PlaceholderIsVerifiable) {
    if (!ZORVA_PLACEHOLDER_IMAGE)
        GTEST_SKIP() << "a real image is embedded";
    ASSERT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    const QByteArray image = EmbeddedImage();
    ASSERT_EQ(image.size(), 132'164);
    EXPECT_EQ(std::memcmp(image.constData(), "ZRVAFPGA", 8), 0);
    EXPECT_EQ(Uint32At(image, 8), 132'164u);
    EXPECT_EQ(Uint32At(image, image.size() - 4), Crc32(image.constData(), image.size() - 4));
}

} // namespace
