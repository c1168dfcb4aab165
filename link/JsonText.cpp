/*
 * Assembles JSON by appending to one string. The typed adders turn their value into text and hand
 * it to Raw, while String escapes straight into the object's buffer; both ways start in Key, which
 * writes the comma and the escaped name. The closing brace is added only to the copy that Text
 * returns, so members can still follow.
 */
#include "link/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Runs of plain characters are copied whole; only quotes, backslashes and control
// characters are escaped.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative
        // and count as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // For a"b the quote at index 1 copies a, then plain becomes 2 and the tail after the loop
        // copies b.
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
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
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        }
    }
    // After an escaped last character plain equals the size, which substr accepts and answers with
    // an empty view.
    out.append(text.substr(plain));
    out += '"';
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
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
    // Tested here because FixedText gives "" for such a value, which would leave a member without
    // one.
    return std::isfinite(value) ? FixedText(value, decimals) : "null";
}

void TJsonObject::Key(std::string_view key) {
    // The text starts as a lone brace, so a longer one already holds a member.
    if (text_.size() > 1)
        text_ += ',';
    AppendJsonString(text_, key);
    text_ += ':';
}

// The value goes in as it stands, so it must be complete JSON already; a key added twice appears
// twice.
TJsonObject& TJsonObject::Raw(std::string_view key, std::string_view json) {
    Key(key);
    text_ += json;
    return *this;
}

TJsonObject& TJsonObject::String(std::string_view key, std::string_view value) {
    Key(key);
    AppendJsonString(text_, value);
    return *this;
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
