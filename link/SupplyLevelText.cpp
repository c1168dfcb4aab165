/*
 * Checks the shape of the text first and its value second, so that text which is no number and a
 * number past the limits get different answers. Only the second carries an error text.
 */
#include "link/SupplyLevelText.h"

#include "link/BenchRules.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string SupplyOutOfRangeText(TSupply supply, std::string_view level) {
    return std::string(supply == TSupply::Vdd ? "VDD" : "VPP") + " level " + std::string(level) +
           " mV is outside " + std::to_string(SupplyMinMillivolts(supply)) + ".." +
           std::to_string(SupplyMaxMillivolts(supply)) + " mV";
}

TSupplyLevelText ReadSupplyLevel(TSupply supply, std::string_view text) {
    using TKind = TSupplyLevelText::TKind;
    const std::string_view digits =
        !text.empty() && (text.front() == '-' || text.front() == '+') ? text.substr(1) : text;
    // Empty text, a lone sign and "+-5" all stop here, so text.front() below has a character to
    // read.
    if (!IsDigits(digits))
        return {TKind::NotANumber, 0, {}};
    int32_t value = 0;
    // from_chars takes a '-' but not a '+'.
    const std::string_view number = text.front() == '+' ? digits : text;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number too long for int32_t sets error and lands here as well. The message quotes the text
    // as typed, a '+' included.
    if (error != std::errc{} || end != number.data() + number.size() ||
        !SupplyLevelInRange(supply, value))
        return {TKind::OutOfRange, 0, SupplyOutOfRangeText(supply, text)};
    return {TKind::Level, value, {}};
}
