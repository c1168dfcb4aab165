#pragma once
// The setups opened last, newest first, one path a line in a file of the tester's
// config folder, so that the next start can offer the last one.
#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t kRecentSetupCount = 5;

// TesterConfigFolder()/recent-setups; empty when there is no config folder.
std::string RecentSetupsFile();

class TRecentSetups {
  public:
    // An empty file name keeps the list in memory only.
    explicit TRecentSetups(std::string file);

    // Newest first, at most kRecentSetupCount, as the file stood when last read or written.
    const std::vector<std::string>& Paths() const { return paths_; }
    // To the front (moved there when already listed) and written at once; false when the
    // file could not be written.
    bool Add(std::string path);

  private:
    std::string file_;
    std::vector<std::string> paths_;
};
