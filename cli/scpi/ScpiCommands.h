#pragma once
// The instrument's command tree (docs/scpi.md): each command's header pattern, whether it
// is a query, whether it changes the bench (and so needs control of it), and what it does
// through the bench object.
#include "cli/scpi/ScpiInstrument.h"
#include "cli/scpi/ScpiParser.h"

#include <string>
#include <vector>

// Runs one unit; a query's answer is appended to answers, a fault goes to the session's
// error queue.
void RunScpiUnit(TScpiInstrument& instrument, TScpiSession& session, const TScpiUnit& unit,
                 std::vector<std::string>& answers);

// "SOURce:VDD[:LEVel]", "*IDN?": every command of the tree, as the documentation lists it.
std::vector<std::string> ScpiCommandList();
