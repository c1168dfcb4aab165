// JSON text: every character that must be escaped is, the rest is copied as it is, and
// numbers never take the locale's separator.
#include "link/JsonText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

TEST(JsonText, StringsEscapeWhatJsonRequires) {
    struct TCase {
        std::string text;
        const char* json;
    };
    // The explicit length 7 keeps the zero byte inside the string; built from the literal alone it
    // would end at "nul". 0x7F is not a control character that JSON wants escaped, so it passes
    // unchanged, as do the UTF-8 bytes.
    const TCase cases[] = {
        {"", R"("")"},
        {"plain text 123", R"("plain text 123")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"Grüße", "\"Grüße\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonText, ObjectsKeepTheirOrder) {
    EXPECT_EQ(TJsonObject().Text(), "{}");
    // Raw inserts finished JSON without quotes, which is how objects nest. Number keeps its
    // trailing zeros, so 3.3 with 3 decimals is 3.300, and keys are escaped like values.
    EXPECT_EQ(TJsonObject()
                  .Bool("ok", false)
                  .String("error", "unknown pin 'Q'")
                  .Integer("n", -12)
                  .Number("v", 3.3, 3)
                  .Null("none")
                  .Raw("inner", TJsonObject().Bool("x", true).Text())
                  .String("quo\"te", "")
                  .Text(),
              R"({"ok":false,"error":"unknown pin 'Q'","n":-12,"v":3.300,"none":null,)"
              R"("inner":{"x":true},"quo\"te":""})");
}

TEST(JsonText, NumbersAreFixedPointAndNeverNan) {
    EXPECT_EQ(JsonNumber(2.0, 2), "2.00");
    EXPECT_EQ(JsonNumber(0.1236, 3), "0.124");
    EXPECT_EQ(JsonNumber(-1.5, 0), "-2");
    // JSON has no spelling for NaN or infinity, so both become null, while FixedText gives an
    // empty text for NaN.
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN(), 2), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity(), 2), "null");
    EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 2), "");
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated (tools/install-deps.sh makes it)";
    const std::string underComma = JsonNumber(1234.5, 1);
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // do not inherit the decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underComma, "1234.5");
}

} // namespace
