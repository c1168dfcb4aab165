#include "ui/FloatFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TFormatCase {
    double value;
    int precision;
    int digits;
    const char* expected;
};

// Half away from zero on the decimal digits of the exact value, digits past the
// precision as 0, scientific form once the integer part outgrows the precision.
const TFormatCase kCases[] = {
    {0.125, 3, 2, "0.13"}, // printf would round the tie to even: 0.12
    {0.625, 3, 2, "0.63"},
    {2.375, 3, 2, "2.38"},
    {123.456, 4, 2, "123.50"},
    {static_cast<float>(3.3), 3, 2, "3.30"}, // a single-precision reading
    {3.3, 3, 2, "3.30"},
    {-3.3, 3, 2, "-3.30"},
    {-0.125, 3, 2, "-0.13"},
    {-123.456, 4, 2, "-123.50"},
    {0.0, 3, 2, "0.00"},
    {-0.001, 3, 2, "0.00"}, // rounds to zero: no sign
    {0.005, 3, 2, "0.01"},
    {0.004, 3, 2, "0.00"},
    {2.675, 3, 2, "2.67"}, // the double lies just below 2.675
    {9.999, 3, 2, "10.00"},
    {5.5, 4, 2, "5.50"},
    {20.0, 4, 2, "20.00"},
    {1234.5, 4, 2, "1235.00"},
    {12.3456, 4, 2, "12.35"},
    {999.99, 3, 2, "1E3"}, // rounding carries into a fourth integer digit
    {1000.0, 3, 2, "1E3"},
    {12345.678, 4, 2, "1.235E4"},
    {-12345.678, 4, 2, "-1.235E4"},
    {99999.0, 4, 2, "1E5"},
    {3.14159, 3, 0, "3"},
    {0.5, 3, 0, "1"},
    {1.5, 3, 4, "1.5000"},
};

TEST(UiFloatFormat, FixedFormatTable) {
    for (const TFormatCase& c : kCases)
        EXPECT_EQ(FloatToStrF(c.value, c.precision, c.digits).toStdString(), c.expected)
            << c.value << " precision " << c.precision << " digits " << c.digits;
}

TEST(UiFloatFormat, NonFiniteValuesReadable) {
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::quiet_NaN(), 3, 2), "---");
    EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::quiet_NaN(), 3, 2), "---");
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::infinity(), 3, 2), QString("∞"));
    EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::infinity(), 4, 2), QString("-∞"));
}

class UiFloatFormatLocale : public ::testing::Test {
  protected:
    void TearDown() override { QLocale::setDefault(saved_); }
    QLocale saved_;
};

TEST_F(UiFloatFormatLocale, UsesTheLocaleDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FloatToStrF(3.3, 3, 2), "3,30");
    EXPECT_EQ(FloatToStrF(-0.125, 3, 2), "-0,13");
    EXPECT_EQ(FloatToStrF(12345.678, 4, 2), "1,235E4");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(FloatToStrF(3.3, 3, 2), "3,30");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FloatToStrF(3.3, 3, 2), "3.30");
}

} // namespace
