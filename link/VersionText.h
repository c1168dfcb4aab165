#pragma once
// What --version answers, the same way in every program of the tester: its name and
// version, the bridge libraries it would use in their order (none is loaded to tell),
// and the FPGA image it would give the programmer, a line each, without a last newline.
#include <string>

std::string VersionText(const std::string& program, const std::string& imageWords);
