#pragma once
// What the environment asks of every programmer: the outside world around it, a
// fault report to raise, and the faults of its board.
#include "Environment.h"
#include "Programmer.h"

namespace zsim {

void SetUpBoard(Programmer& programmer, const Settings& settings);

} // namespace zsim
