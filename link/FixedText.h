#pragma once
// Fixed-point text with '.', for any report (CSV, tables), whatever the locale.
#include <string>

// "" when the value is not finite.
std::string FixedText(double value, int decimals);
