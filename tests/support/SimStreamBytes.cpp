/*
 * Packs values into command bytes whose payload bytes carry seven bits or fewer under a set top
 * bit.
 */
#include "SimStreamBytes.h"

namespace simbytes {

Bytes Word(uint8_t a, uint8_t b, uint8_t c) {
    // Register a is lowest, so Word(0x90) gives 21 80 80 81 90: its top bit moves into the fourth
    // byte.
    uint32_t w = a | b << 8 | c << 16;
    return {0x21, uint8_t(0x80 | ((w >> 21) & 0x07)), uint8_t(0x80 | ((w >> 14) & 0x7F)),
            uint8_t(0x80 | ((w >> 7) & 0x7F)), uint8_t(0x80 | (w & 0x7F))};
}

Bytes DacSet(int channel, int code) {
    return {0x13, uint8_t(0x80 + channel * 0x20 + ((code >> 7) & 0x1F)),
            uint8_t(0x80 + (code & 0x7F))};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace simbytes
