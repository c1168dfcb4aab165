/*
 * Sets one XDG variable and HOME for each row of a table and checks the path UserFolder gives. An
 * absolute value in the variable is used as it is; otherwise a default below HOME applies, and
 * with no usable HOME the answer is an empty string. The environment belongs to the whole process,
 * so each row puts back what it changed before the next one starts.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets one variable for the test's lifetime.
class TScopedVariable {
  public:
    TScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied, as setenv may invalidate the pointer from getenv. An empty old_
        // means the variable was unset, which is kept apart from one set to an empty text.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};

struct TFolderCase {
    TUserFolder folder;
    const char* variable;
    const char* value; // nullptr: unset
    const char* home;  // nullptr: unset
    std::string expected;
};

} // namespace

TEST(UserFolders, FollowTheBaseDirectoryRules) {
    const TFolderCase cases[] = {
        {TUserFolder::State, "XDG_STATE_HOME", "/srv/state", "/home/op", "/srv/state"},
        {TUserFolder::State, "XDG_STATE_HOME", nullptr, "/home/op", "/home/op/.local/state"},
        // A relative path is to be ignored.
        {TUserFolder::State, "XDG_STATE_HOME", "state", "/home/op", "/home/op/.local/state"},
        {TUserFolder::Data, "XDG_DATA_HOME", "", "/home/op", "/home/op/.local/share"},
        {TUserFolder::Config, "XDG_CONFIG_HOME", nullptr, "/home/op", "/home/op/.config"},
        {TUserFolder::Config, "XDG_CONFIG_HOME", "/etc/op", nullptr, "/etc/op"},
        {TUserFolder::Cache, "XDG_CACHE_HOME", nullptr, "", ""},
        {TUserFolder::Cache, "XDG_CACHE_HOME", nullptr, nullptr, ""},
        {TUserFolder::Runtime, "XDG_RUNTIME_DIR", "/run/user/1000", "/home/op", "/run/user/1000"},
        // No default for the runtime folder: another user's /tmp would not do.
        {TUserFolder::Runtime, "XDG_RUNTIME_DIR", nullptr, "/home/op", ""},
    };
    for (const TFolderCase& c : cases) {
        // Both objects live for one pass of the loop and restore in reverse order at its end.
        const TScopedVariable variable(c.variable, c.value);
        const TScopedVariable home("HOME", c.home);
        EXPECT_EQ(UserFolder(c.folder), c.expected)
            << c.variable << "=" << (c.value ? c.value : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
}
