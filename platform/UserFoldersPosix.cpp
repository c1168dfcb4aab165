/*
 * Finds a base folder from one rule per kind: the variable's absolute path first, else the default
 * under HOME. UserFolderMissing uses the same rule, so its message names the variables that were
 * tried. Only the environment is read; whether the folder exists is not checked.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace {

std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A relative value such as "cache" gives the same empty result as an unset variable.
    return value && value[0] == '/' ? value : "";
}

struct TFolderRule {
    const char* variable;
    const char* underHome; // nullptr: no default
};

TFolderRule RuleOf(TUserFolder folder) {
    switch (folder) {
    case TUserFolder::Data:
        return {"XDG_DATA_HOME", "/.local/share"};
    case TUserFolder::Config:
        return {"XDG_CONFIG_HOME", "/.config"};
    case TUserFolder::State:
        return {"XDG_STATE_HOME", "/.local/state"};
    case TUserFolder::Cache:
        return {"XDG_CACHE_HOME", "/.cache"};
    case TUserFolder::Runtime:
        break;
    }
    return {"XDG_RUNTIME_DIR", nullptr};
}

} // namespace

std::string UserFolder(TUserFolder folder) {
    const TFolderRule rule = RuleOf(folder);
    if (std::string value = AbsoluteFromEnvironment(rule.variable); !value.empty())
        return value;
    if (!rule.underHome)
        return {};
    const char* home = std::getenv("HOME");
    // HOME "/home/u" gives "/home/u/.cache" for Cache. An empty HOME counts as unset, else the
    // folder would land at the root.
    return home && home[0] ? std::string(home) + rule.underHome : "";
}

std::string UserFolderMissing(TUserFolder folder) {
    const TFolderRule rule = RuleOf(folder);
    return rule.underHome ? std::string("neither ") + rule.variable + " nor HOME is set"
                          : std::string(rule.variable) + " is not set";
}
