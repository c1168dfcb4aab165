// The operator's words, each spelled once for every front end.
#include "link/OperatorTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whole texts are compared, so changing a single character, even punctuation, needs a matching
// change here.
TEST(OperatorTexts, MessagesKeepTheirSpellingToTheLetter) {
    EXPECT_STREQ(kCommunicationErrorText, "Communication error!");
    EXPECT_STREQ(kNotOpenedText, "Programmer not opened (configured)!");
    struct TCase {
        TOpenStatus status;
        const char* text;
    };
    // Opened is no failure and has an empty text, so a caller can show the result without a
    // special case.
    const TCase cases[] = {
        {TOpenStatus::Opened, ""},
        {TOpenStatus::NoLibrary, "Cannot load ftd2xx.dll library"},
        {TOpenStatus::SeveralProgrammers, "Connect only one ZORVA programmer!"},
        {TOpenStatus::NotFound, "OpenDevice: Open failed"},
        {TOpenStatus::ConfigurationFailed, "OpenDevice: ZORVA configuration failed"},
        {TOpenStatus::ResetFailed, "OpenDevice: ZORVA communication error"},
    };
    for (const TCase& c : cases)
        EXPECT_STREQ(OpenFailureText(c.status), c.text);
    EXPECT_STREQ(LinkFailureText(TLinkFailure::NotOpen), kNotOpenedText);
    // The three transfer failures share one message; a link that was never opened has its own.
    for (const TLinkFailure failure :
         {TLinkFailure::WriteFailed, TLinkFailure::QueueFailed, TLinkFailure::ReadFailed})
        EXPECT_STREQ(LinkFailureText(failure), kCommunicationErrorText);
    EXPECT_EQ(NoStatusReplyText(), "no status reply within 500 ms");
}

TEST(OperatorTexts, ChoicesHaveOneNameEach) {
    struct TCase {
        std::string words;
        std::string expected;
    };
    // Pins are given by index and shown by letter, so 0 is D and 7 is T. An LED value without a
    // name falls back to its number, as 7 does. A supply that is off leaves out its millivolts,
    // and an empty reason or last argument adds neither a colon nor a trailing blank. The fault
    // report keeps its hexadecimal value next to the fault names, while the cleared text has the
    // value alone.
    const TCase cases[] = {
        {PinLevelWords(0, kDriveZ), "pin D not driven (Z)"},
        {PinLevelWords(4, kDriveLow), "pin P driven to 0"},
        {PinLevelWords(7, kDriveHigh), "pin T driven to 1"},
        {PinPullWords(1, kPullNone), "pin C no pull"},
        {PinPullWords(2, kPullDown), "pin I pull-down"},
        {PinPullWords(3, kPullUp), "pin L pull-up"},
        {LedWords(0), "LED none"},
        {LedWords(1), "LED yellow"},
        {LedWords(2), "LED red"},
        {LedWords(7), "LED 7"},
        {SupplySwitchWords(TSupply::Vdd, true, 3000, false), "VDD on at 3000 mV"},
        {SupplySwitchWords(TSupply::Vpp, false, 5000, true), "VPP switched off"},
        {SupplyLevelWords(TSupply::Vpp, 12000), "VPP 12000 mV"},
        {WavesWords(true), "waves started"},
        {FaultReportWords(0xA6), "fault report 0xA6: VDD overvoltage, VDD overcurrent, VPP overcurrent"},
        {FaultClearedWords(0x84), "fault report 0x84 cleared"},
        {ClosedWords(""), "connection closed"},
        {ClosedWords("Reload"), "connection closed: Reload"},
        {ReleasedEverythingWords("window closed"),
         "window closed: every pin released, VDD and VPP off, the programmer reset"},
        {ConnectedWords("A6041234", "libftdi1 1.5", ""), "connected: A6041234 via libftdi1 1.5"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.words, c.expected);

    EXPECT_STREQ(PinLevelName(kDriveHigh).word, "1");
    EXPECT_STREQ(PullName(kPullDown).word, "down");
    EXPECT_STREQ(LedName(2).word, "red");
    // Lookup ignores upper and lower case but needs the whole word: "yellowish" does not match
    // yellow, and an empty word matches nothing rather than the first entry.
    EXPECT_EQ(ChoiceByWord(kPinLevelNames, "Z"), kDriveZ);
    EXPECT_EQ(ChoiceByWord(kPullNames, "UP"), kPullUp);
    EXPECT_EQ(ChoiceByWord(kLedNames, "Yellow"), 1);
    EXPECT_EQ(ChoiceByWord(kLedNames, "yellowish"), std::nullopt);
    EXPECT_EQ(ChoiceByWord(kPullNames, ""), std::nullopt);
}

TEST(OperatorTexts, SelfTestIsAskedAndSummedUpOneWay) {
    // The question and the refusal carry the same two warning sentences. The question separates
    // them with blank lines for a dialog, the refusal puts them on one line and names the option
    // that the caller passes in.
    EXPECT_EQ(SelfTestQuestion(),
              "The self-test switches VDD up to 5.5 V and VPP up to 20 V and drives every pin.\n\n"
              "Make sure that NOTHING is connected to the programmer's target socket.\n\n"
              "Run the self-test?");
    EXPECT_EQ(SelfTestNeedsConfirmation("--yes"),
              "The self-test switches VDD up to 5.5 V and VPP up to 20 V and drives every pin. "
              "Make sure that NOTHING is connected to the programmer's target socket. Confirm with "
              "--yes.");

    // Only the name and the verdict matter to the texts, so the other fields get fixed fillers.
    const auto check = [](std::string name, TVerdict verdict) {
        return TSelfTestCheck{std::move(name), "level", 1, 1, 1, verdict, {}};
    };
    struct TCase {
        TSelfTestResult result;
        const char* summary;
        const char* verdict;
    };
    // Only checks with the verdict Fail are listed, in their order and joined by commas; NotRun is
    // never named. A stop reason follows in brackets, and on its own it is enough for a failure:
    // with one check not run and a broken link, the text has no list but still says failed. The
    // flag after the checks marks a cancelled run, which outranks this and leaves the reason out.
    const TCase cases[] = {
        {{{check("pull-up D", TVerdict::Pass)}, false, ""}, "self-test passed", "Self-test PASSED"},
        {{{check("pull-up D", TVerdict::Fail), check("drive C", TVerdict::Fail)}, false, ""},
         "self-test failed: pull-up D, drive C", "Self-test FAILED: pull-up D, drive C"},
        {{{check("bring-up", TVerdict::Fail)}, false, "no status reply within 500 ms"},
         "self-test failed: bring-up (stopped: no status reply within 500 ms)",
         "Self-test FAILED: bring-up (stopped: no status reply within 500 ms)"},
        {{{check("pull-up D", TVerdict::NotRun)}, false, "the link to the programmer failed"},
         "self-test failed (stopped: the link to the programmer failed)",
         "Self-test FAILED (stopped: the link to the programmer failed)"},
        {{{check("pull-up D", TVerdict::NotRun)}, true, "cancelled"}, "self-test cancelled",
         "Self-test CANCELLED"},
    };
    for (const TCase& c : cases) {
        // Both texts come from the same result and must agree on outcome and details; they differ
        // just in the opening words.
        EXPECT_EQ(SelfTestSummary(c.result), c.summary);
        EXPECT_EQ(SelfTestVerdict(c.result), c.verdict);
    }
}

TEST(OperatorTexts, VersionIsTheProjects) {
    EXPECT_STREQ(TesterVersion(), ZORVA_VERSION);
    // Checks the length alone: four digits, two, two and two hyphens make 10.
    EXPECT_EQ(std::string(TesterBuildDate()).size(), 10u) << "YYYY-MM-DD";
}

} // namespace
