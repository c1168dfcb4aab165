#pragma once
// JSON for reports and replies, through nlohmann's library: objects keep the order their
// members are added in, numbers never take the locale's separator, and the text is
// always valid UTF-8, whatever bytes a string held (an invalid byte becomes U+FFFD).
#include <nlohmann/json.hpp>

#include <string>

using TJson = nlohmann::ordered_json;

// One line of JSON text.
std::string JsonText(const TJson& json);
// A measured value to so many decimals (a whole number for none); null when not finite.
TJson JsonDecimal(double value, int decimals);
