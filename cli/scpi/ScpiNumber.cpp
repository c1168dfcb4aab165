/*
 * Parses the numeric and boolean parameters of commands without floating point. A number is held
 * as up to 18 significant digits with a power of ten, and its unit only shifts that power, so "3.3
 * V" and "3300 MV" end up equal. The caller names the base unit it accepts, checks the error and
 * the keyword kind, then asks Scaled for an integer with the decimals it needs. Range limits are
 * left to the caller.
 */
#include "cli/scpi/ScpiNumber.h"

#include "cli/scpi/ScpiErrors.h"
#include "cli/scpi/ScpiParser.h"

#include <array>

namespace {

// 18 digits fit easily in 64 bits, so building up the digits can't overflow.
constexpr int kMaxDigits = 18;

struct TUnitSuffix {
    TScpiBaseUnit unit;
    const char* suffix; // upper case
    int exponent;
};

// SCPI's multipliers read "M" as milli: 3300 MV is 3.3 V.
constexpr std::array<TUnitSuffix, 10> kSuffixes{{
    {TScpiBaseUnit::Volt, "V", 0},
    {TScpiBaseUnit::Volt, "MV", -3},
    {TScpiBaseUnit::Volt, "UV", -6},
    {TScpiBaseUnit::Volt, "KV", 3},
    {TScpiBaseUnit::Ampere, "A", 0},
    {TScpiBaseUnit::Ampere, "MA", -3},
    {TScpiBaseUnit::Ampere, "UA", -6},
    {TScpiBaseUnit::Second, "S", 0},
    {TScpiBaseUnit::Second, "MS", -3},
    {TScpiBaseUnit::Second, "US", -6},
}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

TScpiNumber Failed(int code, std::string detail) {
    TScpiNumber number;
    number.error = code;
    number.errorDetail = std::move(detail);
    return number;
}

std::string UpperText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

// Keywords are tried first and return with no digits set, so callers must look at kind before
// using the value. A failure returns a fresh number holding just the code and detail.
TScpiNumber ParseScpiNumber(std::string_view text, TScpiBaseUnit unit) {
    const std::string typed(text);
    for (const auto& [pattern, kind] : {std::pair{"MINimum", TScpiNumber::TKind::Minimum},
                                        std::pair{"MAXimum", TScpiNumber::TKind::Maximum},
                                        std::pair{"DEFault", TScpiNumber::TKind::Default}})
        if (ScpiWordMatches(text, pattern)) {
            TScpiNumber number;
            number.kind = kind;
            return number;
        }
    TScpiNumber number;
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        number.negative = text[at++] == '-';
    int significant = 0;
    bool anyDigit = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        anyDigit = true;
        // Leading zeros don't use up precision, but after the point they still move the exponent:
        // 0.0033 becomes 33 with exponent -4.
        if (number.digits == 0 && c == '0') {
            if (point)
                --number.exponent;
            continue;
        }
        if (significant < kMaxDigits) {
            number.digits = number.digits * 10 + static_cast<uint64_t>(c - '0');
            ++significant;
            if (point)
                --number.exponent;
        } else if (!point) {
            ++number.exponent; // digits past the precision kept still count their place
        }
    }
    // Catches an empty text, a lone sign or a lone point, as well as words that are not keywords.
    if (!anyDigit)
        return Failed(TScpiCode::DataTypeError, "'" + typed + "' is not a number");
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        int exponent = 0;
        bool exponentDigit = false;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            exponentDigit = true;
            // Stops growing at four digits, so a long exponent can't overflow the int; values that
            // large are far outside what Scaled can return anyway.
            if (exponent < 1000)
                exponent = exponent * 10 + (text[at] - '0');
        }
        if (!exponentDigit)
            return Failed(TScpiCode::NumericDataError, "'" + typed + "' has no exponent digits");
        number.exponent += negativeExponent ? -exponent : exponent;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const std::string suffix = UpperText(text.substr(at));
    if (suffix.empty())
        return number;
    // A second point ends the digit loop, so "1.2.3" arrives here with ".3" left over.
    if (!(suffix.front() >= 'A' && suffix.front() <= 'Z'))
        return Failed(TScpiCode::NumericDataError, "'" + typed + "' is not a number");
    if (unit == TScpiBaseUnit::None)
        return Failed(TScpiCode::SuffixNotAllowed, "'" + typed + "' takes no unit");
    for (const TUnitSuffix& known : kSuffixes)
        if (known.unit == unit && suffix == known.suffix) {
            number.exponent += known.exponent;
            return number;
        }
    return Failed(TScpiCode::InvalidSuffix,
                  "'" + std::string(text.substr(at)) + "' is not a unit here");
}

// Returns the value times ten to the decimals, rounded, or nothing when it doesn't fit in 32 bits.
// For 3.3 (33, exponent -1) and 3 decimals the power is 2, giving 3300.
std::optional<int32_t> TScpiNumber::Scaled(int decimals) const {
    if (digits == 0)
        return 0;
    int power = exponent + decimals;
    uint64_t value = digits;
    if (power < 0) {
        // The digits stay below 10^18, so anything smaller than this rounds to zero; 10^19 is also
        // the largest power of ten a uint64_t holds.
        if (power < -19)
            return 0;
        uint64_t divisor = 1;
        for (int i = 0; i < -power; ++i)
            divisor *= 10;
        // Halves round away from zero, as the sign is applied later: 25 with power -1 gives 3, and
        // -2.5 gives -3.
        value = value / divisor + (value % divisor >= (divisor + 1) / 2 ? 1 : 0);
    } else {
        for (; power > 0; --power) {
            // Checked before each multiplication, so the product stays far below the 64-bit limit
            // however large the exponent is.
            if (value > INT32_MAX)
                return std::nullopt;
            value *= 10;
        }
    }
    // The negative side reaches one further, to -2147483648; negating in 64 bits keeps that value
    // from overflowing.
    if (value > (negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX}))
        return std::nullopt;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                    : static_cast<int32_t>(value);
}

std::optional<bool> ParseScpiBoolean(std::string_view text) {
    if (ScpiWordMatches(text, "ON"))
        return true;
    if (ScpiWordMatches(text, "OFF"))
        return false;
    const TScpiNumber number = ParseScpiNumber(text, TScpiBaseUnit::None);
    if (number.error || number.kind != TScpiNumber::TKind::Value)
        return std::nullopt;
    const std::optional<int32_t> rounded = number.Scaled(0);
    // Rounds before testing, so 0.4 is off and 0.5 is on. A number too large for Scaled is
    // certainly not zero, hence on.
    return rounded ? std::optional<bool>(*rounded != 0) : std::optional<bool>(true);
}
