#pragma once
// The user's base folders. On POSIX systems by the XDG base directory rules: the variable
// when it holds an absolute path (a relative one counts as not set), else its default
// under HOME. On Windows APPDATA (data, config) and LOCALAPPDATA (state, cache).
#include <string>

enum class TUserFolder {
    Data,    // XDG_DATA_HOME, ~/.local/share
    Config,  // XDG_CONFIG_HOME, ~/.config
    State,   // XDG_STATE_HOME, ~/.local/state
    Cache,   // XDG_CACHE_HOME, ~/.cache
    Runtime, // XDG_RUNTIME_DIR, no default
};

// Empty when the environment gives none.
std::string UserFolder(TUserFolder folder);
// Why UserFolder(folder) is empty, naming what the environment lacks: "neither
// XDG_STATE_HOME nor HOME is set", "%LOCALAPPDATA% is not set".
std::string UserFolderMissing(TUserFolder folder);
