#pragma once
// A supply level as an operator types it, judged by the one rule every front end
// applies: an optional sign and ASCII digits, nothing else (no separator, no space,
// no unit), within the supply's range. A level that breaks it is refused, never
// brought into the range: a stray digit after 5000 must not become 20000 mV.
#include "link/Programmer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TTypedLevel {
    enum class TVerdict { Level, NotWholeNumber, OutOfRange };
    TVerdict verdict = TVerdict::NotWholeNumber;
    int32_t millivolts = 0; // the level, when it is one
    // Why it is refused, to follow the text: "is outside 1800 to 5500 mV".
    std::string refusal;
    bool IsLevel() const { return verdict == TVerdict::Level; }
};

// A whole number: an optional sign, then ASCII digits only; nothing when the text is
// not one or does not fit 32 bits.
std::optional<int32_t> ParseWholeNumber(std::string_view text);
// "1800 to 5500 mV".
std::string LevelRangeText(int32_t minMillivolts, int32_t maxMillivolts);
TTypedLevel CheckTypedLevel(std::string_view text, int32_t minMillivolts, int32_t maxMillivolts);
TTypedLevel CheckTypedLevel(std::string_view text, TSupply supply);
// What a refused level is told as: "VDD level 9000 mV is outside 1800 to 5500 mV",
// "VDD level '4,5' is not a whole number of mV (1800 to 5500 mV)"; empty for a level.
std::string RefusedLevelText(std::string_view supplyName, std::string_view text,
                             const TTypedLevel& level);
// The same for a supply's own range, with its name.
std::string SupplyLevelError(TSupply supply, std::string_view text);
