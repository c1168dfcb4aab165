// docs/scpi.md's command tree is the command tree: every command the server knows is in
// its table, and every row of the table is a command the server knows.
#include "cli/scpi/ScpiCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> DocumentedCommands() {
    std::ifstream file(ZORVA_DOCS_DIR "/scpi.md");
    EXPECT_TRUE(file.good()) << ZORVA_DOCS_DIR "/scpi.md";
    std::vector<std::string> commands;
    bool inTree = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("## ", 0) == 0)
            inTree = line == "## The command tree";
        if (inTree && line.rfind("| `", 0) == 0)
            commands.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return commands;
}

TEST(ScpiDocs, TheTableListsEveryCommandInTheOrderOfTheTree) {
    EXPECT_EQ(DocumentedCommands(), ScpiCommandList());
}

} // namespace
