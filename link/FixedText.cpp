#include "link/FixedText.h"

#include <charconv>
#include <cmath>

// to_chars ignores the locale, unlike printf.
std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}
