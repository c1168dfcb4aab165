#pragma once
// The words an operator reads, once for every front end. Where a text appears (a message
// box, a label, standard error, the event log) is each front end's choice; what it says
// is said here. The messages operators and their scripts know already keep their spelling
// to the letter.
#include "link/BenchEvent.h"
#include "link/BenchRules.h"
#include "link/Programmer.h"
#include "link/SelfTester.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Messages.
inline constexpr const char* kCommunicationErrorText = "Communication error!";
inline constexpr const char* kNotOpenedText = "Programmer not opened (configured)!";
// The message for an open that did not bring a programmer up; empty for Opened.
const char* OpenFailureText(TOpenStatus status);
// The message for a failure of the link: not opened, or a communication error.
const char* LinkFailureText(TLinkFailure failure);
// Why a failure closed the connection, for the event log ("communication error: a write
// to the programmer failed").
const char* LinkFailureReason(TLinkFailure failure);
// "no status reply within 500 ms"
std::string NoStatusReplyText();
inline constexpr const char* kStopWavesFirstText = "Stop the waves before the self-test.";

// The names of a setting's choices: the word a command takes and prints ("z"), and the
// words of the event log ("not driven (Z)"). The window's lists are in its layout.
struct TChoiceName {
    uint8_t code;
    const char* word;
    const char* words;
};
// By drive code, pull code and LED colour, in the order a window lists them.
inline constexpr std::array<TChoiceName, 3> kPinLevelNames{{
    {kDriveZ, "z", "not driven (Z)"},
    {kDriveLow, "0", "driven to 0"},
    {kDriveHigh, "1", "driven to 1"},
}};
inline constexpr std::array<TChoiceName, 3> kPullNames{{
    {kPullNone, "none", "no pull"},
    {kPullDown, "down", "pull-down"},
    {kPullUp, "up", "pull-up"},
}};
inline constexpr std::array<TChoiceName, 3> kLedNames{{
    {0, "none", "none"},
    {1, "yellow", "yellow"},
    {2, "red", "red"},
}};
// The name of a code (the first, Z or none, for a code that has none).
const TChoiceName& PinLevelName(uint8_t drive);
const TChoiceName& PullName(uint8_t pull);
const TChoiceName& LedName(int colour);
// The code a word names, in either case; nothing for a word that names none.
std::optional<uint8_t> ChoiceByWord(const std::array<TChoiceName, 3>& names, std::string_view word);

// A setting as the event log words it. By the operator: "VDD on at 3000 mV", "VPP 12000 mV",
// "pin D driven to 1", "pin C pull-up", "LED red", "waves started". By the bench itself a
// supply is "switched": "VPP switched off".
std::string SupplySwitchWords(TSupply supply, bool on, int32_t millivolts, bool byBench);
std::string SupplyLevelWords(TSupply supply, int32_t millivolts);
std::string PinLevelWords(int pin, uint8_t drive);
std::string PinPullWords(int pin, uint8_t pull);
std::string LedWords(int colour);
std::string WavesWords(bool on);
// A setting as it stands in the state, in those words.
std::string SettingWords(const TBenchState& state, TBenchSetting setting, bool byBench);
// "fault report 0x86: VDD overcurrent, VPP overcurrent"
std::string FaultReportWords(uint8_t faultCode);
// "fault report 0x86 cleared"
std::string FaultClearedWords(uint8_t faultCode);
// "programmer reset", or "programmer reset: window closed".
std::string ProgrammerResetWords(const std::string& why);
// "connected: A6041234 via D2XX (libftd2xx.so), FPGA image built in, CRC-32 ..." (the
// image's words when there are any).
std::string ConnectedWords(const std::string& serial, const std::string& backend,
                           const std::string& image);
// "window closed: every pin released, VDD and VPP off, the programmer reset": what a
// release of everything (a shutdown, the release before a reopen) did, and why.
std::string ReleasedEverythingWords(const std::string& why);
// "connection closed", or "connection closed: Reload".
std::string ClosedWords(const std::string& why);

// The self-test's warning, as a window asks it ("...Run the self-test?") and as a command
// refuses to run without its confirmation ("... Confirm with --yes.").
std::string SelfTestQuestion();
std::string SelfTestNeedsConfirmation(const std::string& howToConfirm);
// The summary line every front end gives: "self-test passed", "self-test cancelled",
// "self-test failed: pull-up D, drive C (stopped: no status reply within 500 ms)".
std::string SelfTestSummary(const TSelfTestResult& result);
// The same as a verdict to show large: "Self-test PASSED", "Self-test FAILED: pull-up D".
std::string SelfTestVerdict(const TSelfTestResult& result);

// The tester's version, and the date it was built (the configure step's date, or
// SOURCE_DATE_EPOCH's for a reproducible build).
const char* TesterVersion();
const char* TesterBuildDate();
