/*
 * Advances a running CRC-32 one byte at a time through a table built at compile time.
 */
#include "Crc32.h"

#include <array>

namespace zsim {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

// State carries over between calls, so feeding "ab" then "c" equals feeding "abc".
void Crc32::Update(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        state_ = kTable[(state_ ^ data[i]) & 0xFF] ^ (state_ >> 8);
}

} // namespace zsim
