#pragma once
// Writing JSON text for reports and replies: strings escaped, numbers always with '.',
// whatever the locale, and a value that is not finite written as null.
#include <string>
#include <string_view>

std::string JsonString(std::string_view text);
// Fixed-point with the given decimals; null when not finite.
std::string JsonNumber(double value, int decimals);

// One object, members in the order they are added.
class TJsonObject {
  public:
    TJsonObject& Raw(std::string_view key, std::string_view json);
    TJsonObject& String(std::string_view key, std::string_view value);
    TJsonObject& Number(std::string_view key, double value, int decimals);
    TJsonObject& Integer(std::string_view key, long long value);
    TJsonObject& Bool(std::string_view key, bool value);
    TJsonObject& Null(std::string_view key);
    std::string Text() const { return text_ + "}"; }

  private:
    void Key(std::string_view key);

    std::string text_ = "{";
};

// Fixed-point text with '.', for any report (CSV, tables); "" when not finite.
std::string FixedText(double value, int decimals);
