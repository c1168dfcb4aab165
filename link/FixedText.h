#pragma once
// Fixed-point text with '.', for any report (CSV, tables), whatever the locale.
#include <cstdint>
#include <string>

// "" when the value is not finite.
std::string FixedText(double value, int decimals);
// A CRC-32 as reports and setups write it: "2144DF1C".
std::string Crc32Text(uint32_t crc32);
