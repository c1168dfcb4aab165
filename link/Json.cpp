#include "link/Json.h"

#include "link/FixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string JsonText(const TJson& json) {
    return json.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

// The digits a CSV row or a table shows, so every output of one value agrees.
TJson JsonDecimal(double value, int decimals) {
    if (!std::isfinite(value))
        return nullptr;
    const std::string text = FixedText(value, std::max(decimals, 0));
    const char* end = text.data() + text.size();
    long long whole = 0;
    if (decimals <= 0 && std::from_chars(text.data(), end, whole).ec == std::errc{})
        return whole;
    double rounded = 0;
    std::from_chars(text.data(), end, rounded);
    return rounded;
}
