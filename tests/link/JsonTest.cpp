// JSON text: every character that must be escaped is, the text is valid UTF-8 whatever
// bytes went in, objects keep their order, and numbers never take the locale's separator.
#include "link/FixedText.h"
#include "link/Json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

TEST(Json, StringsEscapeWhatJsonRequires) {
    struct TCase {
        std::string text;
        const char* json;
    };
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
        EXPECT_EQ(JsonText(c.text), c.json) << c.text;
}

// Bytes that are not UTF-8 (a stray byte, a cut sequence, an overlong form, a surrogate)
// each become U+FFFD, and the text around them stays as it was.
TEST(Json, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    struct TCase {
        std::string text;
        std::string json;
    };
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    const TCase cases[] = {
        {"frob\xff", "\"frob" + r + "\""},
        {"\xc3", "\"" + r + "\""},
        {"a\xc3(b", "\"a" + r + "(b\""},
        {"\xc0\xaf", "\"" + r + r + "\""},
        {"\xed\xa0\x80!", "\"" + r + r + r + "!\""},
        {"ok \xe2\x82\xac", "\"ok \xe2\x82\xac\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JsonText(c.text), c.json);
    EXPECT_EQ(JsonText(TJson{{"error", "unknown command 'frob\xff'"}}),
              "{\"error\":\"unknown command 'frob" + r + "'\"}");
}

TEST(Json, ObjectsKeepTheirOrder) {
    EXPECT_EQ(JsonText(TJson::object()), "{}");
    const TJson json{{"ok", false},       {"error", "unknown pin 'Q'"}, {"n", -12},
                     {"v", JsonDecimal(3.3, 3)}, {"none", nullptr},    {"inner", {{"x", true}}},
                     {"quo\"te", ""}};
    EXPECT_EQ(JsonText(json), R"({"ok":false,"error":"unknown pin 'Q'","n":-12,"v":3.3,"none":null,)"
                              R"("inner":{"x":true},"quo\"te":""})");
}

// The digits the CSV shows, without the zeros that JSON does not keep; a whole number
// where there are no decimals; null for what is not a number.
TEST(Json, DecimalsAsTheReportsRoundThemAndNeverNan) {
    struct TCase {
        double value;
        int decimals;
        const char* json;
    };
    const TCase cases[] = {
        {2.0, 2, "2.0"},        {0.1236, 3, "0.124"}, {1.7071, 3, "1.707"},
        {-1.5, 0, "-2"},        {1.0, 0, "1"},        {3.2999999, 3, "3.3"},
        {12.0051, 2, "12.01"},   {0.0, 3, "0.0"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
        {std::numeric_limits<double>::infinity(), 2, "null"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JsonText(JsonDecimal(c.value, c.decimals)), c.json) << c.value;
    EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 2), "");
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated (tools/install-deps.sh makes it)";
    const std::string underComma = JsonText(JsonDecimal(1234.5, 1));
    const std::string fixedUnderComma = FixedText(1234.5, 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underComma, "1234.5");
    EXPECT_EQ(fixedUnderComma, "1234.5");
}

} // namespace
