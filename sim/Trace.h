#pragma once
// The record of every call into a simulator library: in memory for tests, and one
// line per call in a file for runs of the real program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zsim {

struct TraceEvent {
    const char* name; // a string literal: stays valid
    uint32_t status;
    std::vector<uint8_t> bytes;
    int device = -1; // its place in the device table, when the call was about one
};

class Trace {
  public:
    // Bounds for long runs; calls beyond them still reach the file.
    static constexpr size_t kMaxEvents = 1 << 20;
    static constexpr size_t kMaxBytes = 256u << 20;
    // The record in memory is for tests that read it. Where this many calls have gone
    // by and nobody has read any (a run of the real program, a demo), nothing more is
    // kept, so a long run's memory stays flat; the file still gets every call. About
    // five minutes of the tester's polling.
    static constexpr size_t kMaxUnreadEvents = 10000;

    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace() { CloseFile(); }

    // Appends to the file; an empty path writes no file. A file that cannot be opened
    // for writing is reported on standard error, with its name and the reason.
    void OpenFile(const std::string& path);
    bool ToFile() const { return file_ != nullptr; }
    void Record(const char* name, uint32_t status, const uint8_t* bytes, size_t count,
                int device = -1);
    // "name arguments -> status results", the empty parts left out.
    void WriteCall(const char* name, const std::string& arguments, const std::string& status,
                   const std::string& results);

    // Reading the record keeps it going from then on (up to the bounds).
    size_t Count() const {
        read_ = true;
        return events_.size();
    }
    const TraceEvent& At(size_t index) const {
        read_ = true;
        return events_[index];
    }
    void Clear();

  private:
    void CloseFile();

    std::vector<TraceEvent> events_;
    size_t storedBytes_ = 0;
    mutable bool read_ = false; // by anyone in this process, ever
    std::FILE* file_ = nullptr;
};

// Bytes as upper-case hex pairs separated by blanks; after the first 32, only how
// many more there are.
std::string FormatBytes(const uint8_t* bytes, size_t count);

} // namespace zsim
