/*
 * Runs sigrok-cli through the shell and turns its text or binary output into values a test can
 * compare. Each query builds its command from Input, passes it to Run and picks the wanted lines
 * out of the result. The row, byte and CSV value queries return nothing when the command fails, so
 * a caller sees failure and absence of data alike; SigrokShow reports the status separately.
 */
#include "SigrokJudge.h"

#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Makes one shell word of any text. A single quote closes the quoting, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of the command (standard error dropped), and whether it ended with 0.
std::pair<std::string, bool> Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {output, false};
    char buffer[65536];
    // Appending by length keeps zero bytes, which the binary output may contain.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // The exit code means something only after a normal exit, so a command killed by a signal
    // counts as failed. A missing sigrok-cli also fails, as the shell then exits with 127.
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

std::string Input(const std::string& path, const std::string& inputFormat) {
    return "sigrok-cli " + (inputFormat.empty() ? std::string() : "-I " + inputFormat + " ") +
           "-i " + Quoted(path);
}

// A final newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TSigrokShow SigrokShow(const std::string& path, const std::string& inputFormat) {
    TSigrokShow show;
    const auto [output, ok] = Run(Input(path, inputFormat) + " --show");
    show.ran = ok;
    show.output = output;
    // Parsed even after a failure; fields whose line is absent keep their defaults, such as -1 for
    // the sample count. The offsets 12 and 20 below are the lengths of the matched prefixes.
    for (const std::string& line : Lines(output)) {
        if (line.rfind("Samplerate: ", 0) == 0)
            show.samplerate = std::atoll(line.c_str() + 12);
        else if (line.rfind("Logic sample count: ", 0) == 0)
            show.logicSamples = std::atoll(line.c_str() + 20);
        else if (line.rfind("- ", 0) == 0 && line.find(": ") != std::string::npos) {
            // Splitting at the last separator keeps a name that itself contains one whole. For "-
            // D0: logic" the colon is at 4, giving "D0" and "logic".
            const size_t colon = line.rfind(": ");
            show.channels.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
        }
    }
    return show;
}

std::vector<std::string> SigrokLogicRows(const std::string& path, const std::string& channels,
                                         const std::string& inputFormat) {
    const auto [output, ok] = Run(Input(path, inputFormat) + " -C " + Quoted(channels) + " -O csv");
    std::vector<std::string> rows;
    if (!ok)
        return rows;
    // Data rows begin with a logic level; headings and notes are dropped by their first character.
    for (const std::string& line : Lines(output))
        if (!line.empty() && (line[0] == '0' || line[0] == '1'))
            rows.push_back(line);
    return rows;
}

std::vector<double> SigrokAnalogValues(const std::string& path, const std::string& channel) {
    const auto [output, ok] = Run(Input(path, {}) + " -C " + Quoted(channel) + " -O csv");
    std::vector<double> values;
    if (!ok)
        return values;
    // Only lines that are a number, whole: the unit's heading and the notes are not.
    for (const std::string& line : Lines(output)) {
        if (line.empty() || line[0] == ';')
            continue;
        char* end = nullptr;
        const double value = std::strtod(line.c_str(), &end);
        // The first test rejects text with no number at its start, the second a number followed by
        // anything else, such as "1.5 V".
        if (end != line.c_str() && *end == '\0')
            values.push_back(value);
    }
    return values;
}

std::vector<uint8_t> SigrokLogicBytes(const std::string& path, size_t bytes) {
    const auto [output, ok] = Run(Input(path, {}) + " -O binary");
    // Output longer than asked is normal, because analog text may follow the samples; shorter
    // output yields nothing rather than a partial result.
    if (!ok || output.size() < bytes)
        return {};
    return std::vector<uint8_t>(output.begin(),
                                output.begin() + static_cast<std::ptrdiff_t>(bytes));
}

std::vector<double> SigrokAnalogTwoDecimals(const std::string& path, const std::string& channel) {
    // sigrok-cli 0.7.2 ends -O analog with status 1 (a failed assertion in its cleanup,
    // after all the output): the values are taken whatever the status, and counted.
    const std::string output = Run(Input(path, {}) + " -O analog").first;
    std::vector<double> values;
    // With the separator included, channel "A1" does not also match lines of "A10". The conversion
    // stops at the end of the number, so a unit after it does no harm.
    const std::string prefix = channel + ": ";
    for (const std::string& line : Lines(output))
        if (line.rfind(prefix, 0) == 0)
            values.push_back(std::strtod(line.c_str() + prefix.size(), nullptr));
    return values;
}
