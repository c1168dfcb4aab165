/*
 * Formats decimals and CRC-32 values as text for reports.
 */
#include "link/FixedText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

// to_chars ignores the locale, unlike printf.
std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string Crc32Text(uint32_t crc32) {
    // Eight digits and the terminator; short values are padded with zeros, so 0x1F gives
    // "0000001F".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc32);
    return text;
}
