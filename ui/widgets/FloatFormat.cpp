#include "ui/widgets/FloatFormat.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// The classic formatter works on 18 significant decimal digits of the value.
constexpr int kDecimalDigits = 18;

struct TDecimal {
    std::string digits; // significant digits, no trailing zeros; empty for zero
    int exponent = 0;   // digits before the decimal point (may be 0 or negative)
};

// to_chars, unlike printf, ignores the C library's locale: its point is always '.'.
TDecimal ToDecimal(double magnitude) {
    TDecimal d;
    if (magnitude == 0)
        return d;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, kDecimalDigits - 1);
    const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    // The exponent's own '+' is not part of from_chars' grammar.
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
    ++d.exponent;
    return d;
}

// Keeps `keep` digits, rounding half away from zero on the next digit.
void RoundTo(TDecimal& d, int keep) {
    if (keep < 0 || d.digits.empty()) {
        d.digits.clear();
        return;
    }
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // All nines carried over: one more integer digit (the zeros go below).
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

char DigitAt(const TDecimal& d, int position) {
    return position >= 0 && position < static_cast<int>(d.digits.size()) ? d.digits[position] : '0';
}

} // namespace

QString FloatToStrF(double value, int precision, int digits) {
    if (std::isnan(value))
        return QStringLiteral("---");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");

    precision = std::clamp(precision, 1, kDecimalDigits);
    digits = std::clamp(digits, 0, kDecimalDigits);
    TDecimal d = ToDecimal(std::fabs(value));
    RoundTo(d, std::min(precision, d.exponent + digits));
    if (d.digits.empty())
        d.exponent = 0;

    const QString separator = QLocale().decimalPoint();
    std::string text;
    if (!d.digits.empty() && std::signbit(value))
        text += '-';
    if (d.exponent > precision) {
        text += d.digits[0];
        if (d.digits.size() > 1)
            text += '.' + d.digits.substr(1);
        text += 'E' + std::to_string(d.exponent - 1);
        return QString::fromStdString(text).replace(u'.', separator);
    }
    if (d.exponent <= 0)
        text += '0';
    for (int i = 0; i < d.exponent; ++i)
        text += DigitAt(d, i);
    QString result = QString::fromStdString(text);
    if (digits > 0) {
        std::string decimals;
        for (int i = 0; i < digits; ++i)
            decimals += DigitAt(d, d.exponent + i);
        result += separator + QString::fromStdString(decimals);
    }
    return result;
}
