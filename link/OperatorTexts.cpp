/*
 * Turns codes, bench state and self-test results into the sentences shown to an operator. The
 * functions keep no state: each builds its text from its arguments and from constants. The choice
 * tables serve both directions, from a code to its name and from a typed word back to its code.
 * SettingWords picks the wording by the kind of setting and passes on to the function for that
 * kind. The self-test texts are put together from shared pieces, so the question and the refusal
 * give the same warning, and the summary and the verdict the same details.
 */
#include "link/OperatorTexts.h"

#include "link/StatusRead.h"
#include "link/StatusReply.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* SupplyName(TSupply supply) {
    return supply == TSupply::Vdd ? "VDD" : "VPP";
}

std::string PinWords(int pin, const char* what) {
    // The remainder wraps an index past the last pin round to the first letters: kPinCount itself
    // gets the letter of pin 0.
    return std::string("pin ") + kPinLetters[static_cast<size_t>(pin) % kPinCount] + " " + what;
}

const TChoiceName& NameOf(const std::array<TChoiceName, 3>& names, int code) {
    for (const TChoiceName& name : names)
        if (name.code == code)
            return name;
    // The first row doubles as the answer for an unknown code, so reordering a table changes more
    // than the order of a list.
    return names.front();
}

// Changes ASCII letters only and does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "fault report 0x86"
std::string FaultReportName(uint8_t faultCode) {
    // The longest text, with two hex digits, takes 17 characters and the terminator. A code below
    // 0x10 prints as one digit, such as 0x6.
    char text[24];
    std::snprintf(text, sizeof text, "fault report 0x%X", faultCode);
    return text;
}

// "5.5 V", "20 V": the highest level the self-test sets.
std::string HighestLevelText(const std::array<int32_t, 5>& levels) {
    // Searches for the maximum, so the levels may stand in any order. 5500 divided by 1000.0
    // prints as 5.5, and %g drops the zeros from 20.000.
    const int32_t highest = *std::max_element(levels.begin(), levels.end());
    char text[24];
    std::snprintf(text, sizeof text, "%g V", highest / 1000.0);
    return text;
}

std::string SelfTestDanger() {
    return "The self-test switches VDD up to " + HighestLevelText(kSelfTestVddMillivolts) +
           " and VPP up to " + HighestLevelText(kSelfTestVppMillivolts) + " and drives every pin.";
}

constexpr const char* kSelfTestPrecaution =
    "Make sure that NOTHING is connected to the programmer's target socket.";

// "pull-up D, drive C (stopped: ...)": what failed and why it ended early.
std::string SelfTestDetail(const TSelfTestResult& result) {
    // Brings its own leading colon or space, so it can follow the outcome word directly; it stays
    // empty when no check failed and there is no reason to add.
    std::string detail;
    for (const std::string& name : result.FailedChecks())
        detail += (detail.empty() ? ": " : ", ") + name;
    // A cancelled run gets no reason, since the outcome word already says why it ended.
    if (!result.stopReason.empty() && !result.cancelled)
        detail += " (stopped: " + result.stopReason + ")";
    return detail;
}

// Passed is asked first, so the cancelled flag counts only for a run that did not pass. The words
// must stay plain lowercase letters, because SelfTestVerdict capitalises them by arithmetic.
const char* SelfTestOutcome(const TSelfTestResult& result) {
    if (result.Passed())
        return "passed";
    return result.cancelled ? "cancelled" : "failed";
}

} // namespace

const char* OpenFailureText(TOpenStatus status) {
    switch (status) {
    case TOpenStatus::Opened:
        break;
    case TOpenStatus::NoLibrary:
        return "Cannot load ftd2xx.dll library";
    case TOpenStatus::SeveralProgrammers:
        return "Connect only one ZORVA programmer!";
    case TOpenStatus::NotFound:
        return "OpenDevice: Open failed";
    case TOpenStatus::ConfigurationFailed:
        return "OpenDevice: ZORVA configuration failed";
    case TOpenStatus::ResetFailed:
        return "OpenDevice: ZORVA communication error";
    }
    return "";
}

std::string HeldByAnotherProgramText(const std::string& serial) {
    return serial + " is held by another program (the tester window, or another zorva-cli): "
                    "close it there first";
}

// The write, queue and read failures share one message here; LinkFailureReason tells them apart.
const char* LinkFailureText(TLinkFailure failure) {
    return failure == TLinkFailure::NotOpen ? kNotOpenedText : kCommunicationErrorText;
}

const char* LinkFailureReason(TLinkFailure failure) {
    switch (failure) {
    case TLinkFailure::WriteFailed:
        return "communication error: a write to the programmer failed";
    case TLinkFailure::QueueFailed:
        return "communication error: the receive queue could not be queried";
    case TLinkFailure::ReadFailed:
        return "communication error: a read failed or came back short";
    case TLinkFailure::NotOpen:
        break;
    }
    return "no programmer open";
}

// Built from the deadline constant, so the message follows when that changes.
std::string NoStatusReplyText() {
    return "no status reply within " + std::to_string(kStatusReadDeadlineMs) + " ms";
}

const TChoiceName& PinLevelName(uint8_t drive) {
    return NameOf(kPinLevelNames, drive);
}

const TChoiceName& PullName(uint8_t pull) {
    return NameOf(kPullNames, pull);
}

const TChoiceName& LedName(int colour) {
    return NameOf(kLedNames, colour);
}

std::optional<uint8_t> ChoiceByWord(const std::array<TChoiceName, 3>& names, std::string_view word) {
    for (const TChoiceName& name : names) {
        const std::string_view candidate = name.word;
        // The equal lengths keep std::equal inside the candidate and stop "dow" from matching
        // "down". Only the typed side is lowered, so the words in the tables must be lowercase.
        if (candidate.size() == word.size() &&
            std::equal(word.begin(), word.end(), candidate.begin(),
                       [](char a, char b) { return Lower(a) == b; }))
            return name.code;
    }
    return std::nullopt;
}

std::string SupplySwitchWords(TSupply supply, bool on, int32_t millivolts, bool byBench) {
    // With byBench set this gives "VDD switched on at 3000 mV", without it "VDD on at 3000 mV"; a
    // supply going off is told without its level.
    std::string words = std::string(SupplyName(supply)) + (byBench ? " switched" : "");
    if (!on)
        return words + " off";
    return words + " on at " + std::to_string(millivolts) + " mV";
}

std::string SupplyLevelWords(TSupply supply, int32_t millivolts) {
    return std::string(SupplyName(supply)) + " " + std::to_string(millivolts) + " mV";
}

std::string PinLevelWords(int pin, uint8_t drive) {
    return PinWords(pin, PinLevelName(drive).words);
}

std::string PinPullWords(int pin, uint8_t pull) {
    return PinWords(pin, PullName(pull).words);
}

std::string LedWords(int colour) {
    // Checked before the lookup, which would call an unknown colour "none"; colour 7 is told as
    // "LED 7" instead. The test holds as long as the codes run from 0 without gaps.
    if (colour < 0 || colour >= static_cast<int>(kLedNames.size()))
        return "LED " + std::to_string(colour);
    return std::string("LED ") + LedName(colour).words;
}

std::string WavesWords(bool on) {
    return on ? "waves started" : "waves stopped";
}

// The setting says only which item is meant, and its value is read from the state. To report a
// change, call this once the state holds the new value.
std::string SettingWords(const TBenchState& state, TBenchSetting setting, bool byBench) {
    using TKind = TBenchSetting::TKind;
    const TBenchSettings& s = state.settings;
    switch (setting.kind) {
    case TKind::VddOn:
        return SupplySwitchWords(TSupply::Vdd, s.vddOn, s.vddMillivolts, byBench);
    case TKind::VppOn:
        return SupplySwitchWords(TSupply::Vpp, s.vppOn, s.vppMillivolts, byBench);
    case TKind::VddLevel:
        return SupplyLevelWords(TSupply::Vdd, s.vddMillivolts);
    case TKind::VppLevel:
        return SupplyLevelWords(TSupply::Vpp, s.vppMillivolts);
    case TKind::PinLevel:
        // The pin indexes the state directly here, before PinWords can wrap it, so it must be a
        // valid pin for both pin kinds.
        return PinLevelWords(setting.pin, s.pins[setting.pin].drive);
    case TKind::PinPull:
        return PinPullWords(setting.pin, s.pins[setting.pin].pull);
    case TKind::Led:
        return LedWords(state.led);
    case TKind::Waves:
        break;
    }
    return WavesWords(state.waves);
}

std::string FaultReportWords(uint8_t faultCode) {
    std::string names;
    for (const std::string& name : FaultBitNames(faultCode))
        names += (names.empty() ? "" : ", ") + name;
    return FaultReportName(faultCode) + ": " + names;
}

std::string FaultClearedWords(uint8_t faultCode) {
    return FaultReportName(faultCode) + " cleared";
}

std::string ProgrammerResetWords(const std::string& why) {
    return why.empty() ? "programmer reset" : "programmer reset: " + why;
}

std::string ConnectedWords(const std::string& serial, const std::string& backend,
                           const std::string& image) {
    std::string words = "connected: " + serial + " via " + backend;
    if (!image.empty())
        words += ", FPGA image " + image;
    return words;
}

// The reason opens the sentence, so unlike in ProgrammerResetWords and ClosedWords it is not
// optional.
std::string ReleasedEverythingWords(const std::string& why) {
    return why + ": every pin released, VDD and VPP off, the programmer reset";
}

std::string ClosedWords(const std::string& why) {
    return why.empty() ? "connection closed" : "connection closed: " + why;
}

std::string SelfTestQuestion() {
    return SelfTestDanger() + "\n\n" + kSelfTestPrecaution + "\n\nRun the self-test?";
}

std::string SelfTestNeedsConfirmation(const std::string& howToConfirm) {
    return SelfTestDanger() + " " + kSelfTestPrecaution + " Confirm with " + howToConfirm + ".";
}

std::string SelfTestSummary(const TSelfTestResult& result) {
    return std::string("self-test ") + SelfTestOutcome(result) + SelfTestDetail(result);
}

std::string SelfTestVerdict(const TSelfTestResult& result) {
    std::string outcome = SelfTestOutcome(result);
    // Shifts each letter by the distance between 'a' and 'A', so "passed" becomes "PASSED". It
    // runs before the detail is appended, so the names of the checks keep their case.
    for (char& c : outcome)
        c = static_cast<char>(c - 'a' + 'A');
    return "Self-test " + outcome + SelfTestDetail(result);
}
