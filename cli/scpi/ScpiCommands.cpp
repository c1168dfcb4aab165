/*
 * Finds the command that a parsed unit names and runs it. RunScpiUnit walks the table of common
 * and bench commands, compares each pattern with the unit's path, then checks suffixes, parameter
 * count and control before the handler gets its TScpiCall. Answers go to the caller's list and
 * errors to the session.
 */
#include "cli/scpi/ScpiCommands.h"

#include "cli/scpi/ScpiCall.h"

namespace {

// The tree, in the documentation's order; the first match wins.
const std::vector<TScpiCommand>& Commands() {
    static const std::vector<TScpiCommand> commands = [] {
        std::vector<TScpiCommand> all = ScpiCommonCommands();
        all.insert(all.end(), ScpiBenchCommands().begin(), ScpiBenchCommands().end());
        return all;
    }();
    return commands;
}

struct TNode {
    std::string_view word;
    bool optional;
};

// Splits a pattern into words, each marked optional when it stood in brackets:
// "MEASure[:VOLTage]:VDD?" gives MEASure, VOLTage (optional) and VDD. The words are views into the
// pattern, which must outlive them.
std::vector<TNode> PatternNodes(std::string_view pattern) {
    std::vector<TNode> nodes;
    while (!pattern.empty()) {
        const bool optional = pattern.front() == '[';
        if (optional)
            pattern.remove_prefix(1);
        if (!pattern.empty() && (pattern.front() == ':' || pattern.front() == '*'))
            pattern.remove_prefix(1);
        const size_t end = pattern.find_first_of(":[]?");
        nodes.push_back({pattern.substr(0, end), optional});
        pattern.remove_prefix(end == std::string_view::npos ? pattern.size() : end);
        if (!pattern.empty() && pattern.front() == ']')
            pattern.remove_prefix(1);
        if (!pattern.empty() && pattern.front() == '?')
            pattern.remove_prefix(1);
    }
    return nodes;
}

// Recursive match with backtracking: a node either takes the word at its place or, if optional, is
// skipped. For MEAS:VDD? the VOLTage node does not fit VDD and is skipped, and the VDD node then
// matches. Path and nodes must run out together.
bool PathMatches(const std::vector<TScpiMnemonic>& path, size_t at, const std::vector<TNode>& nodes,
                 size_t node) {
    if (node == nodes.size())
        return at == path.size();
    if (at < path.size() && ScpiWordMatches(path[at].name, nodes[node].word) &&
        PathMatches(path, at + 1, nodes, node + 1))
        return true;
    return nodes[node].optional && PathMatches(path, at, nodes, node + 1);
}

bool Matches(const TScpiCommand& command, const TScpiUnit& unit) {
    const std::string_view pattern = command.pattern;
    // Compared here because PatternNodes drops the '*' and the '?'.
    if ((pattern.front() == '*') != unit.common || (pattern.back() == '?') != unit.query)
        return false;
    return PathMatches(unit.path, 0, PatternNodes(pattern), 0);
}

std::string HeaderText(const TScpiUnit& unit) {
    std::string text = unit.common ? "*" : "";
    for (const TScpiMnemonic& word : unit.path)
        text += (text.empty() || unit.common ? "" : ":") + word.name +
                (word.suffix ? std::to_string(*word.suffix) : "");
    return text + (unit.query ? "?" : "");
}

} // namespace

void RunScpiUnit(TScpiInstrument& instrument, TScpiSession& session, const TScpiUnit& unit,
                 std::vector<std::string>& answers) {
    const TScpiCommand* command = nullptr;
    for (const TScpiCommand& candidate : Commands())
        if (Matches(candidate, unit)) {
            command = &candidate;
            break;
        }
    if (!command) {
        session.Error(TScpiCode::UndefinedHeader, HeaderText(unit));
        return;
    }
    // Matching ignores number suffixes, so they are checked here: OUTP1:VDD means the same as
    // OUTP:VDD, while OUTP2:VDD is refused.
    for (const TScpiMnemonic& word : unit.path)
        if (word.suffix && *word.suffix != 1) {
            session.Error(TScpiCode::HeaderSuffixOutOfRange, HeaderText(unit));
            return;
        }
    if (unit.parameters.size() > command->maxParameters) {
        session.Error(TScpiCode::ParameterNotAllowed,
                      HeaderText(unit) + " takes " + std::to_string(command->maxParameters));
        return;
    }
    if (unit.parameters.size() < command->minParameters) {
        session.Error(TScpiCode::MissingParameter,
                      HeaderText(unit) + " needs " + std::to_string(command->minParameters));
        return;
    }
    // Control is asked for only after the counts are right, so a command refused for its form does
    // not take it.
    if (command->changes && !instrument.TakeControl(session))
        return;
    TScpiCall call{instrument, session, unit, answers};
    command->run(call);
}

std::vector<std::string> ScpiCommandList() {
    std::vector<std::string> list;
    for (const TScpiCommand& command : Commands())
        list.emplace_back(command.pattern);
    return list;
}
