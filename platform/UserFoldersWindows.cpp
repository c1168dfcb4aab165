#include "platform/UserFolders.h"

#include <cstdlib>

// Windows keeps what roams with the user (data, settings) under APPDATA and what stays on
// this machine (state, cache) under LOCALAPPDATA; there is no runtime folder.

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string UserFolder(TUserFolder folder) {
    switch (folder) {
    case TUserFolder::Data:
    case TUserFolder::Config:
        return Environment("APPDATA");
    case TUserFolder::State:
    case TUserFolder::Cache:
        return Environment("LOCALAPPDATA");
    case TUserFolder::Runtime:
        break;
    }
    return {};
}
