#pragma once
// The tester's own folders (".../zorva-tester") in the user's base folders; empty when the
// environment gives none. Both programs share them.
#include <string>

std::string TesterStateFolder();   // the event log
std::string TesterConfigFolder();  // what the window remembers between starts
std::string TesterRuntimeFolder(); // this login's slots; empty without XDG_RUNTIME_DIR
