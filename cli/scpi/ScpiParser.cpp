/*
 * Turns one line into units in stages: the whole line is checked for unprintable bytes, cut at ';'
 * outside quotes, and each piece that is not blank is scanned left to right, header first, then
 * parameters. The two scans share one cursor and write straight into the unit they fill. The path
 * of the last good unit that is not a common command is carried from piece to piece. A failure is
 * recorded in its unit, so the pieces after it are still scanned.
 */
#include "cli/scpi/ScpiParser.h"

#include "cli/scpi/ScpiErrors.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The units of a line: split at each ';' outside quotes. Nothing for an unclosed quote.
std::optional<std::vector<std::string_view>> SplitUnits(std::string_view line) {
    std::vector<std::string_view> units;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside a string the other kind of quote is plain text, so "it's;on" stays in one piece.
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            units.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    if (quote)
        return std::nullopt;
    units.push_back(line.substr(start));
    return units;
}

// Refers to the caller's unit and text, which must outlive it. Header runs before Parameters,
// which starts wherever the header left the cursor. A step that fails records its error and
// returns false.
struct THeaderScan {
    TScpiUnit& unit;
    std::string_view text;
    size_t at = 0;

    bool Fail(int code, std::string detail) {
        unit.error = code;
        unit.errorDetail = std::move(detail);
        return false;
    }

    bool Mnemonic(TScpiMnemonic& out) {
        const size_t start = at;
        if (at >= text.size() || !IsLetter(text[at]))
            return Fail(TScpiCode::SyntaxError, "a mnemonic must start with a letter");
        while (at < text.size() && (IsLetter(text[at]) || IsDigit(text[at]) || text[at] == '_'))
            ++at;
        std::string_view word = text.substr(start, at - start);
        // Walks back over the trailing digits alone: "A1B2" gives the name "A1B" and the suffix 2.
        // The first character is a letter, so the name is not empty.
        size_t digits = word.size();
        while (digits > 0 && IsDigit(word[digits - 1]))
            --digits;
        if (digits < word.size()) {
            const std::string_view suffix = word.substr(digits);
            // Nine digits give at most 999999999, which fits a 32-bit int, so std::stoi cannot
            // throw. Leading zeros count towards the nine.
            if (suffix.size() > 9)
                return Fail(TScpiCode::HeaderSuffixOutOfRange, std::string(word));
            out.suffix = std::stoi(std::string(suffix));
        }
        word = word.substr(0, digits);
        if (word.size() > kScpiMnemonicMaxLength)
            return Fail(TScpiCode::MnemonicTooLong, std::string(word));
        for (const char c : word)
            out.name += Upper(c);
        return true;
    }

    bool Header(const std::vector<TScpiMnemonic>& before) {
        if (at < text.size() && text[at] == '*') {
            ++at;
            unit.common = true;
            TScpiMnemonic word;
            if (!Mnemonic(word))
                return false;
            unit.path.push_back(std::move(word));
        } else {
            // A relative header takes over all but the last mnemonic of the path before it: after
            // SOUR:VDD:LEV, STAT becomes SOUR:VDD:STAT. With no path yet it starts at the root,
            // like an absolute one.
            const bool absolute = at < text.size() && text[at] == ':';
            if (absolute)
                ++at;
            else if (!before.empty())
                unit.path.assign(before.begin(), before.end() - 1);
            for (;;) {
                TScpiMnemonic word;
                if (!Mnemonic(word))
                    return false;
                unit.path.push_back(std::move(word));
                if (at >= text.size() || text[at] != ':')
                    break;
                ++at;
            }
        }
        if (at < text.size() && text[at] == '?') {
            unit.query = true;
            ++at;
        }
        return true;
    }

    bool Parameters() {
        const std::string_view rest = text.substr(at);
        if (Trim(rest).empty())
            return true;
        if (!IsSpace(rest.front()))
            return Fail(TScpiCode::InvalidSeparator,
                        "a header ends at a space, not '" + std::string(1, rest.front()) + "'");
        char quote = 0;
        size_t start = 0;
        for (size_t i = 0; i <= rest.size(); ++i) {
            // One step past the end reads as a comma, which closes the last parameter like the
            // others. This relies on SplitUnits having refused unclosed quotes, since an open
            // string would swallow that comma.
            const char c = i < rest.size() ? rest[i] : ',';
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (c != ',')
                continue;
            const std::string_view parameter = Trim(rest.substr(start, i - start));
            // "1,,2" and "1," both fail here; the parameters stored before the empty one stay in
            // the unit.
            if (parameter.empty())
                return Fail(TScpiCode::SyntaxError, "an empty parameter");
            unit.parameters.emplace_back(parameter);
            start = i + 1;
        }
        return true;
    }
};

bool PrintableLine(std::string_view line) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise compare as
    // negative.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') ||
            static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

} // namespace

std::vector<TScpiUnit> ParseScpiLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<TScpiUnit> units;
    if (!PrintableLine(line)) {
        units.push_back({});
        units.back().error = TScpiCode::InvalidCharacter;
        units.back().errorDetail = "only printable ASCII is understood";
        return units;
    }
    const std::optional<std::vector<std::string_view>> pieces = SplitUnits(line);
    if (!pieces) {
        units.push_back({});
        units.back().error = TScpiCode::SyntaxError;
        units.back().errorDetail = "a string is not closed";
        return units;
    }
    std::vector<TScpiMnemonic> path;
    for (const std::string_view piece : *pieces) {
        const std::string_view text = Trim(piece);
        if (text.empty())
            continue;
        TScpiUnit unit;
        THeaderScan scan{unit, text};
        // A common command or a failed unit leaves the path alone, so in "SOUR:VDD:LEV
        // 3.3;*OPC?;STAT ON" the last header still becomes SOUR:VDD:STAT.
        if (scan.Header(path) && scan.Parameters() && !unit.common)
            path = unit.path;
        units.push_back(std::move(unit));
    }
    return units;
}

bool ScpiWordMatches(std::string_view typed, std::string_view pattern) {
    // The short form ends before the first lower-case letter: "VOLTage" accepts "volt" and
    // "voltage" but not "volta".
    size_t shortLength = 0;
    while (shortLength < pattern.size() &&
           !(pattern[shortLength] >= 'a' && pattern[shortLength] <= 'z'))
        ++shortLength;
    const auto same = [&typed](std::string_view form) {
        if (typed.size() != form.size())
            return false;
        for (size_t i = 0; i < form.size(); ++i)
            if (Upper(typed[i]) != Upper(form[i]))
                return false;
        return true;
    };
    return same(pattern.substr(0, shortLength)) || same(pattern);
}

std::optional<std::string> ScpiStringParameter(std::string_view parameter) {
    if (parameter.size() < 2 || (parameter.front() != '"' && parameter.front() != '\'') ||
        parameter.back() != parameter.front())
        return std::nullopt;
    const char quote = parameter.front();
    std::string text;
    for (size_t i = 1; i + 1 < parameter.size(); ++i) {
        if (parameter[i] == quote) {
            // A quote inside must be followed by its double before the closing quote. In 'a''b'
            // the quote at index 2 pairs with index 3 and one is kept; in ''' the next quote is
            // the closing one, so there is no text to give.
            if (i + 2 >= parameter.size() || parameter[i + 1] != quote)
                return std::nullopt;
            ++i;
        }
        text += parameter[i];
    }
    return text;
}
