/*
 * Decides whether typed text is a usable supply level, and words the refusal when it is not. The
 * form is judged before the value, so text that is no number and a number out of range get
 * different verdicts. The supply overloads only fetch the limits and the name, then go through the
 * same check and wording as the general ones.
 */
#include "link/LevelText.h"

#include "link/BenchRules.h"

#include <charconv>

namespace {

// Empty text is refused, so a sign with nothing after it is no number.
bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Takes off one sign at most: "+-5" becomes "-5", which AllDigits then refuses.
std::string_view WithoutSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
    // Passing this check also proves the text is not empty, which the call to front() below relies
    // on.
    if (!AllDigits(WithoutSign(text)))
        return std::nullopt;
    // from_chars takes a minus but not a plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string LevelRangeText(int32_t minMillivolts, int32_t maxMillivolts) {
    return std::to_string(minMillivolts) + " to " + std::to_string(maxMillivolts) + " mV";
}

TTypedLevel CheckTypedLevel(std::string_view text, int32_t minMillivolts, int32_t maxMillivolts) {
    using TVerdict = TTypedLevel::TVerdict;
    const std::string range = LevelRangeText(minMillivolts, maxMillivolts);
    // Checked apart from the parse, which returns nothing both for "4,5" and for 99999999999; only
    // the first is not a whole number.
    if (!AllDigits(WithoutSign(text)))
        return {TVerdict::NotWholeNumber, 0, "is not a whole number of mV (" + range + ")"};
    // Digits beyond 32 bits are a number too, and far out of the range.
    const std::optional<int32_t> value = ParseWholeNumber(text);
    // Both limits are themselves allowed. The empty case has to be tested first, before the value
    // is read.
    if (!value || *value < minMillivolts || *value > maxMillivolts)
        return {TVerdict::OutOfRange, 0, "is outside " + range};
    return {TVerdict::Level, *value, {}};
}

TTypedLevel CheckTypedLevel(std::string_view text, TSupply supply) {
    return CheckTypedLevel(text, SupplyMinMillivolts(supply), SupplyMaxMillivolts(supply));
}

std::string RefusedLevelText(std::string_view supplyName, std::string_view text,
                             const TTypedLevel& level) {
    const std::string name(supplyName);
    switch (level.verdict) {
    case TTypedLevel::TVerdict::Level:
        break;
    case TTypedLevel::TVerdict::OutOfRange:
        return name + " level " + std::string(text) + " mV " + level.refusal;
    // The quotes show where the typed text begins and ends, even when it is empty or has spaces.
    case TTypedLevel::TVerdict::NotWholeNumber:
        return name + " level '" + std::string(text) + "' " + level.refusal;
    }
    return {};
}

std::string SupplyLevelError(TSupply supply, std::string_view text) {
    return RefusedLevelText(supply == TSupply::Vdd ? "VDD" : "VPP", text,
                            CheckTypedLevel(text, supply));
}
