#pragma once
// Two writers' lines in an event log and its rotated files (events.log.1, .2, ...): every
// rotated file exactly full, every line in some file, one rotation per crossing of the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline void ExpectEveryLineOnceRotated(const std::string& path, int linesEach, int limit,
                                       int lineBytes) {
    const auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int lines = 0;
    int files = 0;
    for (int n = 1; std::filesystem::exists(path + "." + std::to_string(n)); ++n) {
        const std::string rotated = read(path + "." + std::to_string(n));
        EXPECT_EQ(rotated.size(), static_cast<size_t>(limit)) << "events.log." << n;
        lines += static_cast<int>(std::count(rotated.begin(), rotated.end(), '\n'));
        ++files;
    }
    const std::string current = read(path);
    lines += static_cast<int>(std::count(current.begin(), current.end(), '\n'));
    EXPECT_EQ(lines, 2 * linesEach) << "every line of both, in some file";
    EXPECT_EQ(files, 2 * linesEach * lineBytes / limit - 1) << "one rotation per crossing";
}
