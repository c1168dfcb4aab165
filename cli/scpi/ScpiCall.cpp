/*
 * Turns parameter text into checked values, and values into answer text, for the handlers of the
 * command tree. The parameter functions share one contract: a good parameter gives its value, a
 * bad one queues one error on the session and gives nothing. A handler can therefore stop at an
 * empty result without reporting anything itself.
 */
#include "cli/scpi/ScpiCall.h"

#include "cli/scpi/ScpiErrors.h"
#include "cli/scpi/ScpiNumber.h"
#include "link/LevelText.h"

#include <cmath>
#include <cstdio>

std::string ScpiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string ScpiThousandths(int32_t thousandths) {
    const int64_t mv = thousandths;
    // The sign is printed apart because -50 / 1000 is 0 and would lose it: -50 gives "-0.050". The
    // 64-bit copy lets the lowest int32_t be negated without overflow.
    const int64_t magnitude = mv < 0 ? -mv : mv;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", mv < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 1000),
                  static_cast<long long>(magnitude % 1000));
    return text;
}

std::string ScpiMeasured(double value, int decimals) {
    // Infinities take this way too, not only NaN.
    if (!std::isfinite(value))
        return "9.91E+37";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* ScpiSupplyName(TSupply supply) {
    return supply == TSupply::Vdd ? "VDD" : "VPP";
}

std::optional<int32_t> ScpiLevelParameter(TScpiCall& call, TSupply supply,
                                          const std::string& text) {
    const TScpiNumber number = ParseScpiNumber(text, TScpiBaseUnit::Volt);
    if (number.error) {
        call.Fail(number.error, number.errorDetail);
        return std::nullopt;
    }
    switch (number.kind) {
    case TScpiNumber::TKind::Minimum:
        return SupplyMinMillivolts(supply);
    // MAX follows the instrument's limits when it has any, otherwise the supply's own maximum.
    case TScpiNumber::TKind::Maximum:
        return call.instrument.Limits() ? call.instrument.Limits()->HighestMillivolts(supply)
                                        : SupplyMaxMillivolts(supply);
    case TScpiNumber::TKind::Default:
        return supply == TSupply::Vdd ? kVddStartMillivolts : kVppStartMillivolts;
    case TScpiNumber::TKind::Value:
        break;
    }
    // Three decimal places turn volts into millivolts, so 3.3 becomes 3300; an empty result is
    // reported as out of range.
    const std::optional<int32_t> millivolts = number.Scaled(3);
    if (!millivolts)
        call.Fail(TScpiCode::DataOutOfRange,
                  std::string(ScpiSupplyName(supply)) + " level " + text + " is outside " +
                      LevelRangeText(SupplyMinMillivolts(supply), SupplyMaxMillivolts(supply)));
    return millivolts;
}

std::optional<bool> ScpiBooleanParameter(TScpiCall& call, size_t i) {
    const std::optional<bool> on = ParseScpiBoolean(call.Parameter(i));
    if (!on)
        call.Fail(TScpiCode::IllegalCharacterData, "'" + call.Parameter(i) + "': ON, OFF, 1 or 0");
    return on;
}

std::optional<int> ScpiPinParameter(TScpiCall& call, bool allowAll) {
    const std::string& text = call.Parameter(0);
    if (allowAll && ScpiWordMatches(text, "ALL"))
        return -1;
    // Exactly one character: a longer word other than ALL is never a pin.
    if (text.size() == 1)
        if (const std::optional<int> pin = PinIndex(text[0]))
            return pin;
    call.Fail(TScpiCode::IllegalCharacterData,
              "'" + text + "' is no pin (D, C, I, L, P, R, S, T" + (allowAll ? " or ALL)" : ")"));
    return std::nullopt;
}

std::string ScpiChoiceWord(const TScpiChoices& choices, int code) {
    for (const TScpiChoice& choice : choices)
        if (choice.code == code)
            return ScpiUpper(choice.pattern);
    // A code that is not in the list is answered as the first choice.
    return ScpiUpper(choices[0].pattern);
}

std::optional<uint8_t> ScpiChoiceParameter(TScpiCall& call, size_t i, const TScpiChoices& choices) {
    for (const TScpiChoice& choice : choices)
        if (ScpiWordMatches(call.Parameter(i), choice.pattern))
            return choice.code;
    // The error names the accepted words in their long form, such as NONE, YELLOW, RED.
    std::string words;
    for (const TScpiChoice& choice : choices)
        words += (words.empty() ? "" : ", ") + ScpiUpper(choice.pattern);
    call.Fail(TScpiCode::IllegalCharacterData, "'" + call.Parameter(i) + "': " + words);
    return std::nullopt;
}
