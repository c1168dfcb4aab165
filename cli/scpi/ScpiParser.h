#pragma once
// One line a client sends, as the units it holds: ';' separates them, a header is short
// or long mnemonics joined by ':' (either case), '?' makes it a query, parameters follow
// after white space, separated by ','. A unit whose header does not start with ':' or '*'
// continues the path of the unit before it ("SOUR:VDD:LEV 3.3;STAT ON"). Pure: no
// command is looked up or run here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kScpiMnemonicMaxLength = 12;

struct TScpiMnemonic {
    std::string name;          // upper case, without its numeric suffix
    std::optional<int> suffix; // "OUTP2": 2
    bool operator==(const TScpiMnemonic&) const = default;
};

struct TScpiUnit {
    bool common = false;             // "*IDN?"
    std::vector<TScpiMnemonic> path; // the whole path, after the one before it
    bool query = false;
    std::vector<std::string> parameters; // trimmed; a string keeps its quotes
    int error = 0;                       // a unit that cannot be run: its code, and why
    std::string errorDetail;
};

std::vector<TScpiUnit> ParseScpiLine(std::string_view line);

// Whether a typed word names a mnemonic given as its long form with the short form in
// upper case ("VOLTage"): either form, in either case.
bool ScpiWordMatches(std::string_view typed, std::string_view pattern);
// A quoted parameter's text ("'a''b'" is a'b); nothing when it is not quoted.
std::optional<std::string> ScpiStringParameter(std::string_view parameter);
