#include "ui/widgets/FloatFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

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

// The program runs with the C library's locale taken from the environment (the
// application object sets it), so formatting must not depend on it: only Qt's locale
// gives the separator, and the digits stay ASCII as in the classic formatter.
class UiFloatFormatCLocale : public UiFloatFormatLocale {
  protected:
    void SetUp() override { savedCLocale_ = std::setlocale(LC_ALL, nullptr); }
    void TearDown() override {
        std::setlocale(LC_ALL, savedCLocale_.c_str());
        UiFloatFormatLocale::TearDown();
    }
    std::string savedCLocale_;
};

TEST_F(UiFloatFormatCLocale, OneSeparatorWhateverTheCLibraryUses) {
    struct TLocaleCase {
        const char* cLocale;
        QLocale qtLocale;
        const char* reading; // 1.2 at precision 3
        const char* current; // -123.456 at precision 4
        const char* large;   // 12345.678 at precision 4
    };
    const QLocale pashto(QLocale::Pashto, QLocale::Afghanistan);
    const TLocaleCase cases[] = {
        {"C", QLocale::c(), "1.20", "-123.50", "1.235E4"},
        {"de_DE.UTF-8", QLocale::c(), "1.20", "-123.50", "1.235E4"},
        {"ps_AF.UTF-8", QLocale::c(), "1.20", "-123.50", "1.235E4"},
        {"de_DE.UTF-8", QLocale(QLocale::German, QLocale::Germany), "1,20", "-123,50", "1,235E4"},
        {"C", QLocale(QLocale::German, QLocale::Germany), "1,20", "-123,50", "1,235E4"},
        // Qt itself would write Extended Arabic-Indic digits here ("۱٫۲۰").
        {"ps_AF.UTF-8", pashto, "1\u066B20", "-123\u066B50", "1\u066B235E4"},
        {"de_DE.UTF-8", pashto, "1\u066B20", "-123\u066B50", "1\u066B235E4"},
    };
    for (const TLocaleCase& c : cases) {
        const std::string where = std::string(c.cLocale) + " / " + c.qtLocale.name().toStdString();
        // A missing locale fails the test: tools/install-deps.sh generates them.
        ASSERT_NE(std::setlocale(LC_ALL, c.cLocale), nullptr) << c.cLocale << " is not generated";
        QLocale::setDefault(c.qtLocale);
        EXPECT_EQ(FloatToStrF(1.2, 3, 2).toStdString(), c.reading) << where;
        EXPECT_EQ(FloatToStrF(-123.456, 4, 2).toStdString(), c.current) << where;
        EXPECT_EQ(FloatToStrF(12345.678, 4, 2).toStdString(), c.large) << where;
    }
}

TEST_F(UiFloatFormatCLocale, TableHoldsUnderAGermanCLibrary) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not generated";
    for (const TFormatCase& c : kCases)
        EXPECT_EQ(FloatToStrF(c.value, c.precision, c.digits).toStdString(), c.expected)
            << c.value << " precision " << c.precision << " digits " << c.digits;
}

} // namespace
