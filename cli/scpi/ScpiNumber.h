#pragma once
// Numeric and boolean parameters: a decimal number (3.3, 3300, 1.2E3, -0.5), an optional
// unit with its multiplier (3300 mV, 3.3 V, 500 MS), or MINimum, MAXimum, DEFault. The
// value is kept as decimal digits and a power of ten, so 3.3 V is 3300 mV exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TScpiBaseUnit { None, Volt, Ampere, Second };

struct TScpiNumber {
    enum class TKind { Value, Minimum, Maximum, Default };
    TKind kind = TKind::Value;
    bool negative = false;
    uint64_t digits = 0; // the significant digits, at most 18
    int exponent = 0;    // value = digits * 10^exponent, the unit's multiplier applied
    int error = 0;       // a parameter that is no number: its code, and why
    std::string errorDetail;

    // The value in 10^-decimals of the base unit, rounded half away from zero; nothing
    // when it does not fit 32 bits.
    std::optional<int32_t> Scaled(int decimals) const;
};

TScpiNumber ParseScpiNumber(std::string_view parameter, TScpiBaseUnit unit);

// ON, OFF, 1, 0 (a number rounds to 0 or not); nothing for anything else.
std::optional<bool> ParseScpiBoolean(std::string_view parameter);
