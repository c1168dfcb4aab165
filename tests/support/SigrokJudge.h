#pragma once
// What Debian's sigrok-cli reads from a recording file: the tool we did not write is the
// judge of the files we write. Each call runs sigrok-cli once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TSigrokShow {
    bool ran = false;                                          // sigrok-cli ended with status 0
    int64_t samplerate = 0;                                    // "Samplerate: N"
    std::vector<std::pair<std::string, std::string>> channels; // name, "logic" or "analog"
    int64_t logicSamples = -1;                                 // "Logic sample count: N"
    std::string output;                                        // all of it, for a failure's message
};

// inputFormat empty: sigrok-cli decides (a session file); "vcd" for a VCD.
TSigrokShow SigrokShow(const std::string& path, const std::string& inputFormat = {});
// The rows of `-O csv` for the logic channels named (comma-separated): "0,1,0".
std::vector<std::string> SigrokLogicRows(const std::string& path, const std::string& channels,
                                         const std::string& inputFormat = {});
// A session file's logic samples as `-O binary` writes them: unitsize bytes each, every
// chunk in order (sigrok-cli prints the analog values after them, as text: not taken).
std::vector<uint8_t> SigrokLogicBytes(const std::string& path, size_t bytes);
// One analog channel's values through `-O csv`, exact. sigrok-cli 0.7.2 mixes up several
// analog channels in one CSV, so each is asked for alone, and its CSV drops samples of a
// file of several chunks: only for a file of one chunk.
std::vector<double> SigrokAnalogValues(const std::string& path, const std::string& channel);
// One analog channel's values as `-O analog` prints them: two decimals, any file.
std::vector<double> SigrokAnalogTwoDecimals(const std::string& path, const std::string& channel);
