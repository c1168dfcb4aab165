/*
 * Puts the tester's folder name under a base folder of the user, without creating anything here.
 */
#include "link/TesterFolders.h"

#include "platform/UserFolders.h"

namespace {

std::string TesterFolderIn(TUserFolder folder) {
    const std::string base = UserFolder(folder);
    // Joined to an empty base, the name would become a folder at the root.
    return base.empty() ? "" : base + "/zorva-tester";
}

} // namespace

std::string TesterStateFolder() { return TesterFolderIn(TUserFolder::State); }
std::string TesterConfigFolder() { return TesterFolderIn(TUserFolder::Config); }
std::string TesterRuntimeFolder() { return TesterFolderIn(TUserFolder::Runtime); }
