// Writes the placeholder FPGA configuration image: "ZRVAFPGA", the total length as
// uint32 little-endian, deterministic filler, and the CRC-32 of everything before it,
// little-endian. Its size matches the real image's, so the loader's chunking is the same.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kImageLength = 132164;
constexpr char kMagic[] = "ZRVAFPGA";
constexpr size_t kMagicLength = sizeof kMagic - 1;

void PutUint32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// CRC-32 as in IEEE 802.3 (reflected polynomial 0xEDB88320).
uint32_t Crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> PlaceholderImage() {
    std::vector<uint8_t> image(kImageLength);
    std::memcpy(image.data(), kMagic, kMagicLength);
    PutUint32(image.data() + kMagicLength, kImageLength);
    // xorshift32: the same filler on every build.
    uint32_t state = 0x2545F491u;
    for (size_t i = kMagicLength + 4; i < kImageLength - 4; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = static_cast<uint8_t>(state);
    }
    PutUint32(image.data() + kImageLength - 4, Crc32(image.data(), kImageLength - 4));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> image = PlaceholderImage();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
