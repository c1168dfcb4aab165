// The instrument port's lines, numbers and error queue, without a bench: what a line is
// split into, how a typed number becomes a value in a unit, and how the queue keeps and
// loses errors.
#include "cli/scpi/ScpiParser.h"
#include "cli/scpi/ScpiErrors.h"
#include "cli/scpi/ScpiNumber.h"

#include <gtest/gtest.h>

namespace {

// A unit as text: "SOUR:VDD:LEV?(MIN)" or "!-113"; units joined by " | ".
std::string Shown(const std::vector<TScpiUnit>& units) {
    // Units are joined with " | " only once something has been written, so a line that yields no
    // units comes out as the empty string, which the rows for "" and ";;*CLS;" depend on.
    std::string shown;
    for (const TScpiUnit& unit : units) {
        if (!shown.empty())
            shown += " | ";
        // A unit in error is shown by its code alone, and its path and parameters are left out.
        // The "!" stands in front of the code's own minus sign, as in "!-113".
        if (unit.error) {
            shown += "!" + std::to_string(unit.error);
            continue;
        }
        // The star comes from the flag, since the parser keeps it out of the name in the path.
        std::string header = unit.common ? "*" : "";
        // A suffix is printed when it is present, whatever its value, so OUTP2 and OUTP stay
        // distinguishable. The colon goes between nodes only, which is why the first one gets
        // none.
        for (size_t i = 0; i < unit.path.size(); ++i)
            header += (i && !unit.common ? ":" : "") + unit.path[i].name +
                      (unit.path[i].suffix ? std::to_string(*unit.path[i].suffix) : "");
        shown += header + (unit.query ? "?" : "");
        if (!unit.parameters.empty()) {
            shown += "(";
            for (size_t i = 0; i < unit.parameters.size(); ++i)
                shown += (i ? "," : "") + unit.parameters[i];
            shown += ")";
        }
    }
    return shown;
}

// One line as typed and the text Shown() must give for everything it was split into, errors
// included.
struct TLineCase {
    const char* line;
    const char* units;
};

TEST(ScpiParser, SplitsLinesIntoUnitsWithTheirPathsAndParameters) {
    // A unit without a leading colon replaces the last node of the path before it: after
    // SOUR:VDD:LEV, "STAT ON" becomes SOUR:VDD:STAT. A leading colon starts again at the root, and
    // a common command such as *OPC? leaves the path alone, so the VPP after it is still OUTP:VPP.
    // Names are put in upper case but not shortened. An error stays within its unit: in
    // "BAD,;*CLS" the *CLS is still parsed. "3 3" passes as one parameter, because judging values
    // is not the parser's job.
    const TLineCase cases[] = {
        {"*IDN?", "*IDN?"},
        {"*idn?", "*IDN?"},
        {"SOUR:VDD:LEV 3.3", "SOUR:VDD:LEV(3.3)"},
        {":source:vdd 3300 mV", "SOURCE:VDD(3300 mV)"},
        {"  SOUR:VDD?  MIN ", "SOUR:VDD?(MIN)"},
        {"SOUR:VDD:LEV 3.3;STAT ON", "SOUR:VDD:LEV(3.3) | SOUR:VDD:STAT(ON)"},
        {"SOUR:VDD 3.3;:OUTP:VDD ON", "SOUR:VDD(3.3) | OUTP:VDD(ON)"},
        {"OUTP:VDD ON;*OPC?;VPP OFF", "OUTP:VDD(ON) | *OPC? | OUTP:VPP(OFF)"},
        {"PIN:LEV D,1", "PIN:LEV(D,1)"},
        {"PIN:LEV  D , Z ", "PIN:LEV(D,Z)"},
        {"OUTP2:VDD ON", "OUTP2:VDD(ON)"},
        {"SYST:ERR?\r", "SYST:ERR?"},
        {"X \"a;b\",'c''d'", "X(\"a;b\",'c''d')"},
        {";;*CLS;", "*CLS"},
        {"", ""},
        {"SOUR:VDD,3", "!-103"},
        {"SOUR::VDD 3", "!-102"},
        {"SOUR:VDD 3,", "!-102"},
        {"1SOUR", "!-102"},
        {"X \"open", "!-102"},
        {"SOUR:VDD\x01 3", "!-101"},
        {"SOUR:VDD \xC3\xA9", "!-101"},
        {"ABCDEFGHIJKLM?", "!-112"},
        {"OUTP1234567890:VDD ON", "!-114"},
        {"SOUR:VDD 3 3;*RST", "SOUR:VDD(3 3) | *RST"},
        {"BAD,;*CLS", "!-103 | *CLS"},
    };
    for (const TLineCase& c : cases)
        EXPECT_EQ(Shown(ParseScpiLine(c.line)), c.units) << c.line;
}

// The capitals of a pattern are its short form and the whole word its long form. Nothing in
// between fits, so SOURC fails although it begins like SOURce, and an empty word fits no pattern
// here.
TEST(ScpiParser, MatchesEitherFormOfAMnemonicInEitherCase) {
    const struct {
        const char* typed;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"SOUR", "SOURce", true},   {"source", "SOURce", true}, {"SoUrCe", "SOURce", true},
        {"SOURC", "SOURce", false}, {"SOU", "SOURce", false},   {"LED", "LED", true},
        {"MIN", "MINimum", true},   {"MINI", "MINimum", false}, {"", "MINimum", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScpiWordMatches(c.typed, c.pattern), c.matches) << c.typed << " / " << c.pattern;
}

// A doubled quote inside the string stands for one, and a single one of the same kind makes the
// text invalid. An empty quoted string is a value, which callers must keep apart from the nullopt
// given for text that is not a quoted string.
TEST(ScpiParser, ReadsQuotedStrings) {
    EXPECT_EQ(ScpiStringParameter("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(ScpiStringParameter("'x;y'"), "x;y");
    EXPECT_EQ(ScpiStringParameter("''"), "");
    EXPECT_EQ(ScpiStringParameter("abc"), std::nullopt);
    EXPECT_EQ(ScpiStringParameter("\"a\"b\""), std::nullopt);
}

struct TNumberCase {
    const char* text;
    TScpiBaseUnit unit;
    // Decimal places kept in the scaled integer: with 3, volts become millivolts and 3.3 gives
    // 3300.
    int decimals;
    // Empty with an error of 0 means the text is a good number whose scaled value does not fit in
    // 32 bits.
    std::optional<int32_t> scaled; // when it is a value
    int error;
};

// The rows at the edges show why the conversion has to be exact. 3.3005 V is 3300.5 mV and rounds
// up to 3301, although a binary double cannot hold 3.3005 exactly. 2147483.647 V is the largest
// int32_t in millivolts, and one millivolt more has no scaled value. Too small a number is no
// error and becomes 0.
TEST(ScpiNumber, ConvertsNumbersAndUnitsExactly) {
    using U = TScpiBaseUnit;
    const std::optional<int32_t> none;
    const TNumberCase cases[] = {
        {"3.3", U::Volt, 3, 3300, 0},
        {"3300 mV", U::Volt, 3, 3300, 0},
        {"3300mv", U::Volt, 3, 3300, 0},
        {"3.3V", U::Volt, 3, 3300, 0},
        {"0.0033 kV", U::Volt, 3, 3300, 0},
        {"3300000 uV", U::Volt, 3, 3300, 0},
        {"+1.2E1", U::Volt, 3, 12000, 0},
        {"12e+0", U::Volt, 3, 12000, 0},
        {"33E-1", U::Volt, 3, 3300, 0},
        {".5", U::Volt, 3, 500, 0},
        {"-1.8", U::Volt, 3, -1800, 0},
        {"3.3004", U::Volt, 3, 3300, 0},
        {"3.3005", U::Volt, 3, 3301, 0},
        {"0000003.300000000000000000001", U::Volt, 3, 3300, 0},
        {"1E30", U::Volt, 3, none, 0},
        {"2147483.647", U::Volt, 3, 2147483647, 0},
        {"2147483.648", U::Volt, 3, none, 0},
        {"1E-30", U::Volt, 3, 0, 0},
        {"250 ms", U::Second, 3, 250, 0},
        {"2.5 S", U::Second, 3, 2500, 0},
        {"12 mA", U::Ampere, 3, 12, 0},
        {"3.3 A", U::Volt, 3, none, TScpiCode::InvalidSuffix},
        {"3.3 V", U::None, 0, none, TScpiCode::SuffixNotAllowed},
        {"3.3.3", U::Volt, 3, none, TScpiCode::NumericDataError},
        {"1E", U::Volt, 3, none, TScpiCode::NumericDataError},
        {"V", U::Volt, 3, none, TScpiCode::DataTypeError},
        {"", U::Volt, 3, none, TScpiCode::DataTypeError},
        {"\"3\"", U::Volt, 3, none, TScpiCode::DataTypeError},
    };
    for (const TNumberCase& c : cases) {
        const TScpiNumber number = ParseScpiNumber(c.text, c.unit);
        EXPECT_EQ(number.error, c.error) << c.text;
        // For a text in error only the code is compared, so the scaled column of those rows is not
        // checked.
        if (c.error == 0) {
            EXPECT_EQ(number.kind, TScpiNumber::TKind::Value) << c.text;
            EXPECT_EQ(number.Scaled(c.decimals), c.scaled) << c.text;
        }
    }
}

// Keywords follow the same rule as mnemonics, short or long form in either case. MAXI is neither
// and is reported as a wrong data type, not as a malformed number.
TEST(ScpiNumber, ReadsTheKeywordsAndBooleans) {
    EXPECT_EQ(ParseScpiNumber("MIN", TScpiBaseUnit::Volt).kind, TScpiNumber::TKind::Minimum);
    EXPECT_EQ(ParseScpiNumber("maximum", TScpiBaseUnit::Volt).kind, TScpiNumber::TKind::Maximum);
    EXPECT_EQ(ParseScpiNumber("Def", TScpiBaseUnit::Volt).kind, TScpiNumber::TKind::Default);
    EXPECT_EQ(ParseScpiNumber("MAXI", TScpiBaseUnit::Volt).error, TScpiCode::DataTypeError);
    // A number counts as true when it rounds to something other than zero, so 0.4 is false and 0.6
    // is true. A unit makes it invalid, as does any word but ON and OFF among these rows.
    const struct {
        const char* text;
        std::optional<bool> value;
    } booleans[] = {{"ON", true},       {"on", true},         {"OFF", false}, {"1", true},
                    {"0", false},       {"0.4", false},       {"0.6", true},  {"YES", std::nullopt},
                    {"", std::nullopt}, {"1 V", std::nullopt}};
    for (const auto& c : booleans)
        EXPECT_EQ(ParseScpiBoolean(c.text), c.value) << c.text;
}

TEST(ScpiErrors, TheQueueKeepsOrderAndEndsInOverflowWhenFull) {
    TScpiErrorQueue queue;
    // Popping an empty queue is allowed and gives the "No error" entry, so a client can read until
    // it sees code 0.
    EXPECT_EQ(ScpiErrorReply(queue.Pop()), "0,\"No error\"");
    queue.Push(TScpiCode::DataOutOfRange, "VDD level 9000 mV is outside 1800 to 5500 mV");
    queue.Push(TScpiCode::UndefinedHeader, "FOO");
    EXPECT_EQ(ScpiErrorReply(queue.Pop()),
              "-222,\"Data out of range;VDD level 9000 mV is outside 1800 to 5500 mV\"");
    EXPECT_EQ(ScpiErrorReply(queue.Pop()), "-113,\"Undefined header;FOO\"");
    EXPECT_TRUE(queue.Empty());
    // More errors than the queue holds, each numbered in its detail so that the ones kept can be
    // told from the ones lost.
    for (int i = 0; i < 40; ++i)
        queue.Push(TScpiCode::CommandError, std::to_string(i));
    EXPECT_EQ(queue.Size(), TScpiErrorQueue::kCapacity);
    // The loop stops one short of the capacity because the last place holds the overflow entry.
    // The oldest errors survive and the later ones are dropped: with a capacity of 16, errors 0 to
    // 14 are read back and 15 to 39 are gone.
    for (size_t i = 0; i + 1 < TScpiErrorQueue::kCapacity; ++i)
        EXPECT_EQ(ScpiErrorReply(queue.Pop()), "-100,\"Command error;" + std::to_string(i) + "\"");
    EXPECT_EQ(ScpiErrorReply(queue.Pop()), "-350,\"Queue overflow\"");
    EXPECT_EQ(ScpiErrorReply(queue.Pop()), "0,\"No error\"");
}

TEST(ScpiErrors, RepliesAreOneLineWithQuotesDoubled) {
    // The line break in the detail becomes a space, since a raw one would end the reply early and
    // leave the client reading the rest as another answer.
    EXPECT_EQ(ScpiErrorReply({TScpiCode::FaultReport, "a \"b\"\nc"}),
              "201,\"Programmer fault report;a \"\"b\"\" c\"");
    // A code without a text of its own falls back to a general one, and an empty detail adds no
    // semicolon.
    EXPECT_EQ(ScpiErrorReply({-999, ""}), "-999,\"Device-specific error\"");
    // The hundreds of a negative code decide its class, with both ends of the -100 range checked.
    // Positive codes are the device's own, and 0 belongs to no class.
    const struct {
        int code;
        TScpiErrorClass cls;
    } classes[] = {{-100, TScpiErrorClass::Command},
                   {-199, TScpiErrorClass::Command},
                   {-222, TScpiErrorClass::Execution},
                   {-350, TScpiErrorClass::DeviceSpecific},
                   {201, TScpiErrorClass::DeviceSpecific},
                   {-410, TScpiErrorClass::Query},
                   {0, TScpiErrorClass::None}};
    for (const auto& c : classes)
        EXPECT_EQ(ScpiErrorClassOf(c.code), c.cls) << c.code;
}

} // namespace
