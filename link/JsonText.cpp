#include "link/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// to_chars ignores the locale, unlike printf.
std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string JsonNumber(double value, int decimals) {
    return std::isfinite(value) ? FixedText(value, decimals) : "null";
}

TJsonObject& TJsonObject::Raw(std::string_view key, std::string_view json) {
    if (text_.size() > 1)
        text_ += ',';
    text_ += JsonString(key);
    text_ += ':';
    text_ += json;
    return *this;
}

TJsonObject& TJsonObject::String(std::string_view key, std::string_view value) {
    return Raw(key, JsonString(value));
}

TJsonObject& TJsonObject::Number(std::string_view key, double value, int decimals) {
    return Raw(key, JsonNumber(value, decimals));
}

TJsonObject& TJsonObject::Integer(std::string_view key, long long value) {
    return Raw(key, std::to_string(value));
}

TJsonObject& TJsonObject::Bool(std::string_view key, bool value) {
    return Raw(key, value ? "true" : "false");
}

TJsonObject& TJsonObject::Null(std::string_view key) {
    return Raw(key, "null");
}
