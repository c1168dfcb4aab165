// The bare minimum a line-driven front end must do: read a line, take one status
// reading through the programmer object, write a line. The shell benchmark's baseline
// for what zorva-cli adds on top (parsing, the rules, the reading's JSON).
#include "link/Programmer.h"
#include "resources/FpgaImage.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    TProgrammer programmer;
    if (programmer.Open(BuiltInFpgaImage().value_or(std::vector<uint8_t>{})) != TOpenStatus::Opened)
        return 3;
    std::string line;
    while (std::getline(std::cin, line)) {
        TPollStep step = programmer.Poll();
        while (step.kind == TPollStep::TKind::Waiting)
            step = programmer.Poll();
        if (step.kind != TPollStep::TKind::Reply)
            return 1;
        std::printf("{\"vdd_raw\":%d}\n", static_cast<int>(step.reply.vddRaw));
        std::fflush(stdout);
    }
    programmer.Shutdown();
    return 0;
}
