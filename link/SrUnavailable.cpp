// Builds without libzip (the Windows one: Debian has no mingw build of it) cannot write
// or read session files; VCD and CSV recordings are unaffected. Each call says so.
#include "link/RecordingReader.h"
#include "link/SrWriter.h"

namespace {

constexpr const char* kNoSessionFiles =
    "this build cannot write or read .sr session files (VCD and CSV work)";

} // namespace

TSrWriter::~TSrWriter() = default;

bool TSrWriter::Open(const std::string& path, const TRecordingChannels&, int64_t,
                     const TSrOptions&) {
    path_ = path;
    return Fail(kNoSessionFiles);
}

bool TSrWriter::Add(const TRecordingSample&) {
    return false;
}

bool TSrWriter::AddEvent(const TRecordingEvent&) {
    return false;
}

bool TSrWriter::Checkpoint() {
    return false;
}

bool TSrWriter::Close() {
    return false;
}

bool TSrWriter::Fail(const std::string& what) {
    error_ = path_ + ": " + what;
    open_ = false;
    return false;
}

std::string ReadSrRecording(const std::string& path, const TRecordingSink&) {
    return path + ": " + kNoSessionFiles;
}
