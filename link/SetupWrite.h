#pragma once
// A setup written as a file, in the layout of docs/setups.md, for "save as": reading the
// text back gives the same setup.
#include "link/BenchEvent.h"
#include "link/Setup.h"

#include <string>

std::string SetupToml(const TSetup& setup);
// The bench as it stands, with everything else (name, note, pin names, limits, image,
// sequences) from base.
TSetup SetupOfBench(const TBenchState& state, TSetup base);
