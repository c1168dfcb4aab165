#pragma once
// A supply level given as text, read by one rule wherever an operator or a script types
// one: whole millivolts (an optional sign and ASCII digits, read the same in every
// locale) within the supply's range. A number too long for any integer is simply out of
// range, like any other level past the end.
#include "link/Programmer.h"

#include <cstdint>
#include <string>
#include <string_view>

struct TSupplyLevelText {
    enum class TKind { Level, NotANumber, OutOfRange };
    TKind kind = TKind::NotANumber;
    int32_t millivolts = 0; // when kind is Level
    std::string error;      // when OutOfRange: "VDD level 9000 mV is outside 1800..5500 mV"
};

TSupplyLevelText ReadSupplyLevel(TSupply supply, std::string_view text);
// "VDD level 9000 mV is outside 1800..5500 mV", for a level as it was written.
std::string SupplyOutOfRangeText(TSupply supply, std::string_view level);
