#pragma once
// Fixed-point display of readings, following the classic toolkit's fixed format:
//  - the value is rounded to at most `precision` significant digits and at most
//    `digits` decimals, half away from zero on its decimal digits (0.125 -> "0.13",
//    where printf would give "0.12");
//  - exactly `digits` decimals follow, digits past the precision written as 0
//    (123.456 at precision 4 -> "123.50");
//  - at least one digit before the separator; a leading '-' when the shown value is
//    not zero;
//  - when the integer part has more digits than the precision, the short scientific
//    form instead: the significant digits, trailing zeros dropped, then 'E' and the
//    exponent (12345.6 at precision 4 -> "1.235E4");
//  - the separator is the decimal separator of Qt's default locale (the user's, unless
//    changed), whatever the C library's locale; the digits are always ASCII, as the
//    classic formatter writes them.
// A value that is not a number reads "---"; infinities read "∞" and "-∞".
#include <QString>

QString FloatToStrF(double value, int precision, int digits);
