/*
 * Records calls in two independent ways: as bounded events in memory and as text lines in an
 * optional file. Clear empties the events but leaves the file open.
 */
#include "Trace.h"

#include <cerrno>
#include <cstring>

namespace zsim {

// A trace that silently goes nowhere would look like a tester that made no calls.
void Trace::OpenFile(const std::string& path) {
    // Done before the path check, so an empty path ends file tracing.
    CloseFile();
    if (path.empty())
        return;
    // Binary: the same lines, byte for byte, on every system.
    file_ = std::fopen(path.c_str(), "ab");
    // file_ stays null after a failure, which makes WriteCall do nothing.
    if (!file_)
        std::fprintf(stderr, "zorva-sim: cannot write the trace file \"%s\": %s\n", path.c_str(),
                     std::strerror(errno));
}

void Trace::CloseFile() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void Trace::Record(const char* name, uint32_t status, const uint8_t* bytes, size_t count,
                   int device) {
    // An event over a limit is dropped whole. The unread limit applies only while read_ is false.
    if (events_.size() >= kMaxEvents || storedBytes_ + count > kMaxBytes ||
        (!read_ && events_.size() >= kMaxUnreadEvents))
        return;
    TraceEvent event{name, status, {}, device};
    if (bytes)
        event.bytes.assign(bytes, bytes + count);
    // Adds what was copied, so an event without bytes costs nothing here.
    storedBytes_ += event.bytes.size();
    events_.push_back(std::move(event));
}

void Trace::WriteCall(const char* name, const std::string& arguments, const std::string& status,
                      const std::string& results) {
    if (!file_)
        return;
    std::string line = name;
    if (!arguments.empty())
        line += ' ' + arguments;
    line += " -> " + status;
    if (!results.empty())
        line += ' ' + results;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed per line, so finished lines survive if the process ends abruptly.
    std::fflush(file_);
}

void Trace::Clear() {
    events_.clear();
    storedBytes_ = 0;
}

// 0x0A, 0xFF gives "0A FF"; 40 bytes show the first 32, then " ... (40 bytes)".
std::string FormatBytes(const uint8_t* bytes, size_t count) {
    static constexpr size_t kShown = 32;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count && i < kShown; ++i) {
        if (i > 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    if (count > kShown)
        text += " ... (" + std::to_string(count) + " bytes)";
    return text;
}

} // namespace zsim
