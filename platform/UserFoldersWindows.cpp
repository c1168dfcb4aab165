#include "platform/UserFolders.h"

#include <cstdlib>

// Windows keeps what roams with the user (data, settings) under APPDATA and what stays on
// this machine (state, cache) under LOCALAPPDATA; there is no runtime folder.

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The variable that names the folder; nullptr for none.
const char* VariableOf(TUserFolder folder) {
    switch (folder) {
    case TUserFolder::Data:
    case TUserFolder::Config:
        return "APPDATA";
    case TUserFolder::State:
    case TUserFolder::Cache:
        return "LOCALAPPDATA";
    case TUserFolder::Runtime:
        break;
    }
    return nullptr;
}

} // namespace

std::string UserFolder(TUserFolder folder) {
    const char* variable = VariableOf(folder);
    return variable ? Environment(variable) : "";
}

std::string UserFolderMissing(TUserFolder folder) {
    const char* variable = VariableOf(folder);
    return variable ? std::string("%") + variable + "% is not set"
                    : "Windows has no runtime folder";
}
