/*
 * Turns one line of text into a blank, a command or an error text, without touching a programmer
 * or keeping anything between calls. ParseShellLine checks the length, splits the line into words
 * and chooses a helper or a branch by the lower-cased first word. The word count is checked before
 * further words are indexed, and then the values, so a command that comes out is complete for its
 * kind. The level, pull and colour words in the usage and help texts come from the same tables the
 * typed words are looked up in, so a changed table changes both.
 */
#include "cli/ShellCommand.h"

#include "link/BenchRules.h"
#include "link/LevelText.h"
#include "link/OperatorTexts.h"

#include <array>
#include <charconv>
#include <climits>
#include <vector>

namespace {

// The words are views into the caller's line and must not outlive it. A carriage return counts as
// a blank, so lines ending in CR LF parse like those ending in LF. In " vdd on" the words start at
// 1 and 5; no blank follows the second, so it takes the rest and ends the loop.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos)
            break;
        const size_t end = line.find_first_of(" \t\r", start);
        words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

// Only A to Z change, whatever the locale; other bytes pass through as they are.
std::string Lower(std::string_view word) {
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of end and fails. A number too large for long long comes back as an
// error, not as a wrapped value. A minus sign is accepted, so the caller has to check for
// negatives.
bool ParseNumber(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && ptr == end;
}

TShellLine Error(std::string text) {
    return {false, std::nullopt, std::move(text)};
}

TShellLine Command(TShellCommand command) {
    return {false, command, {}};
}

// Looks for on or off first; any other word has to be a level. The supply is filled in before that
// choice because both kinds of command need it.
TShellLine Supply(TSupply supply, const std::vector<std::string_view>& words) {
    const char* name = supply == TSupply::Vdd ? "vdd" : "vpp";
    const std::string usage = std::string("usage: ") + name + " on|off|LEVEL_MV";
    if (words.size() != 2)
        return Error(usage);
    TShellCommand command;
    command.supply = supply;
    const std::string word = Lower(words[1]);
    if (word == "on" || word == "off") {
        command.kind = TShellCommand::TKind::SupplySwitch;
        command.on = word == "on";
        return Command(command);
    }
    std::string_view digits = words[1];
    // The suffix is looked for in a lower-cased copy but cut from the typed text, so "3300mV"
    // leaves "3300".
    if (Lower(digits).ends_with("mv"))
        digits.remove_suffix(2);
    const TTypedLevel level = CheckTypedLevel(digits, supply);
    if (level.verdict == TTypedLevel::TVerdict::NotWholeNumber)
        return Error(usage + " (a level is whole millivolts, such as 3300)");
    if (!level.IsLevel())
        return Error(SupplyLevelError(supply, digits));
    command.kind = TShellCommand::TKind::SupplyLevel;
    command.millivolts = level.millivolts;
    return Command(command);
}

// A longer word is refused, not cut to its first letter, so "DC" is no pin.
std::optional<int> Pin(std::string_view word) {
    if (word.size() != 1)
        return std::nullopt;
    return PinIndex(word[0]);
}

TShellLine PinError(std::string_view word) {
    return Error("unknown pin '" + std::string(word) + "' (pins: D C I L P R S T)");
}

using TChoiceNames = std::array<TChoiceName, 3>;

// "z|0|1", "none down up": a setting's words as a command takes them.
std::string ChoiceWords(const TChoiceNames& names, const char* between) {
    std::string words;
    for (const TChoiceName& name : names)
        words += (words.empty() ? "" : between) + std::string(name.word);
    return words;
}

// "pin D|C|I|L|P|R|S|T z|0|1"
std::string PinCommandWords(const char* verb, const TChoiceNames& names) {
    return std::string(verb) + " D|C|I|L|P|R|S|T " + ChoiceWords(names, "|");
}

std::string LedCommandWords() {
    return "led " + ChoiceWords(kLedNames, "|");
}

// "pin X LEVEL" and "pull X PULL": a pin, then one of three words.
TShellLine PinSetting(const std::vector<std::string_view>& words, TShellCommand::TKind kind,
                      const TChoiceNames& names, const char* what) {
    const char* verb = kind == TShellCommand::TKind::Pin ? "pin" : "pull";
    if (words.size() != 3)
        return Error("usage: " + PinCommandWords(verb, names));
    const std::optional<int> pin = Pin(words[1]);
    if (!pin)
        return PinError(words[1]);
    const std::optional<uint8_t> code = ChoiceByWord(names, words[2]);
    if (!code)
        return Error("unknown " + std::string(what) + " '" + std::string(words[2]) + "' (" +
                     what + "s: " + ChoiceWords(names, " ") + ")");
    TShellCommand command;
    command.kind = kind;
    // The kind decides which of the two codes is written below. The other keeps its default 0, and
    // TShellLines::Execute reads only the one that belongs to the kind.
    command.pin = *pin;
    (kind == TShellCommand::TKind::Pin ? command.drive : command.pull) = *code;
    return Command(command);
}

TShellLine Led(const std::vector<std::string_view>& words) {
    if (words.size() != 2)
        return Error("usage: " + LedCommandWords());
    // "off" for the LED that is out, as people say it.
    const std::optional<uint8_t> colour =
        Lower(words[1]) == "off" ? std::optional<uint8_t>(0) : ChoiceByWord(kLedNames, words[1]);
    if (!colour)
        return Error("unknown colour '" + std::string(words[1]) + "' (" + LedCommandWords() + ")");
    TShellCommand command;
    command.kind = TShellCommand::TKind::Led;
    command.led = *colour;
    return Command(command);
}

// "100ms", "2s", "100 ms", "100" (milliseconds).
TShellLine Wait(const std::vector<std::string_view>& words) {
    const std::string usage = "usage: wait N[ms|s], such as wait 100ms";
    if (words.size() < 2 || words.size() > 3)
        return Error(usage);
    // A unit typed as a word of its own is joined on again, so "100 ms" and "100ms" are read
    // alike.
    std::string text = Lower(words[1]);
    if (words.size() == 3)
        text += Lower(words[2]);
    long long factor = 1;
    // "ms" has to be tried first: "100ms" also ends in "s", and cutting that alone would leave
    // "100m", which is no number. A unit with no digits leaves an empty text, which ParseNumber
    // refuses.
    if (text.ends_with("ms")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with("s")) {
        text.resize(text.size() - 1);
        factor = 1000;
    }
    long long value = 0;
    // Dividing the limit, not multiplying the value, keeps the product below from overflowing. In
    // seconds at most 3600 passes, and 3600 * 1000 = 3,600,000 fits waitMs; "2s" becomes 2000.
    if (!ParseNumber(text, value) || value < 0 || value > kMaxShellWaitMs / factor)
        return Error(usage + ", at most " + std::to_string(kMaxShellWaitMs / 1000) + " s");
    TShellCommand command;
    command.kind = TShellCommand::TKind::Wait;
    command.waitMs = static_cast<uint32_t>(value * factor);
    return Command(command);
}

// The error shows the name passed in, not the word typed, so "exit now" is answered with "quit
// takes nothing more".
TShellLine Simple(TShellCommand::TKind kind, const std::vector<std::string_view>& words,
                  const char* name) {
    if (words.size() != 1)
        return Error(std::string(name) + " takes nothing more");
    TShellCommand command;
    command.kind = kind;
    return Command(command);
}

} // namespace

TShellLine ParseShellLine(std::string_view line) {
    // A line of exactly 1024 characters still passes. A longer one is refused whole, before any
    // word of it is looked at.
    if (line.size() > kMaxShellLineLength)
        return Error("line longer than " + std::to_string(kMaxShellLineLength) + " characters");
    const std::vector<std::string_view> words = Words(line);
    // The empty list is tested first, since a line of blanks has no words[0]. Only a '#' that
    // begins the first word makes a comment; later it is a word like any other, so "vdd on # x"
    // gets the usage error.
    if (words.empty() || words[0].front() == '#')
        return {true, std::nullopt, {}};
    const std::string verb = Lower(words[0]);
    using TKind = TShellCommand::TKind;
    if (verb == "vdd")
        return Supply(TSupply::Vdd, words);
    if (verb == "vpp")
        return Supply(TSupply::Vpp, words);
    if (verb == "pin")
        return PinSetting(words, TKind::Pin, kPinLevelNames, "level");
    if (verb == "pull")
        return PinSetting(words, TKind::Pull, kPullNames, "pull");
    if (verb == "led")
        return Led(words);
    if (verb == "wait")
        return Wait(words);
    if (verb == "status")
        return Simple(TKind::Status, words, "status");
    if (verb == "help")
        return Simple(TKind::Help, words, "help");
    if (verb == "quit" || verb == "exit")
        return Simple(TKind::Quit, words, "quit");
    if (verb == "reconnect")
        return Simple(TKind::Reconnect, words, "reconnect");
    if (verb == "power") {
        if (words.size() != 2 || (Lower(words[1]) != "up" && Lower(words[1]) != "down"))
            return Error("usage: power up | power down");
        TShellCommand command;
        // The check above let only two words through, so whatever is not "up" here is "down".
        command.kind = Lower(words[1]) == "up" ? TKind::PowerUp : TKind::PowerDown;
        return Command(command);
    }
    if (verb == "setup") {
        if (words.size() != 2 || Lower(words[1]) != "show")
            return Error("usage: setup show");
        TShellCommand command;
        command.kind = TKind::SetupShow;
        return Command(command);
    }
    if (verb == "selftest") {
        // "selftest" alone is let through with confirmed false, and TShellLines::SelfTest then
        // answers that a confirmation is needed. A second word other than --yes is a usage error.
        if (words.size() > 2 || (words.size() == 2 && Lower(words[1]) != "--yes"))
            return Error("usage: selftest --yes");
        TShellCommand command;
        command.kind = TKind::SelfTest;
        command.confirmed = words.size() == 2;
        return Command(command);
    }
    std::string shown(words[0]);
    return Error("unknown command '" + shown +
                 "' (commands: vdd, vpp, pin, pull, led, status, wait, selftest, power, setup, help, "
                 "quit)");
}

std::string ShellHelpText() {
    return "vdd on|off|MV; vpp on|off|MV; " + PinCommandWords("pin", kPinLevelNames) + "; " +
           PinCommandWords("pull", kPullNames) + "; " + LedCommandWords() +
           "; status; wait N[ms|s]; selftest --yes; power up|down; setup show; reconnect; help; quit";
}
