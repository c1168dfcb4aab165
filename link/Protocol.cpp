/*
 * Packs a register number and its payload into a five-byte word write.
 */
#include "link/Protocol.h"

void EncodeWord(uint8_t a, uint8_t b, uint8_t c, uint8_t out[5]) {
    // The 24 bits split as 3+7+7+7, so the first operand carries only three: PowerWord(5) makes
    // 0x000594, sent as 21 80 80 8B 94.
    const uint32_t word = a + b * 256u + c * 65536u;
    out[0] = opWordWrite;
    out[1] = static_cast<uint8_t>(0x80 | ((word >> 21) & 0x07));
    out[2] = static_cast<uint8_t>(0x80 | ((word >> 14) & 0x7F));
    out[3] = static_cast<uint8_t>(0x80 | ((word >> 7) & 0x7F));
    out[4] = static_cast<uint8_t>(0x80 | (word & 0x7F));
}

TBytes5 Word(uint8_t a, uint8_t b, uint8_t c) {
    TBytes5 bytes{};
    EncodeWord(a, b, c, bytes.data());
    return bytes;
}

TBytes5 PowerWord(uint8_t payload) {
    return Word(rwPower, payload);
}

TBytes5 LedWord(int itemIndex) {
    return Word(rwLed, kLedSelect, static_cast<uint8_t>(0x80 + itemIndex));
}
