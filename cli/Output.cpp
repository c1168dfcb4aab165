/*
 * Writes whole lines to standard output and standard error and keeps the first failure of standard
 * output for the exit code. WriteLine and Tell share WriteAll, which repeats partial writes until
 * the text is out and tells a reader that left from a failed write and from one given up for a
 * quit signal. Only WriteLine records a failure.
 */
#include "cli/Output.h"

#include "cli/StandardStreams.h"
#include "link/QuitSignals.h"

#include <cerrno>
#include <cstring>

namespace {

enum class TWritten { All, ReaderGone, Failed, Abandoned };

std::string gFailure;

TWritten WriteAll(int fd, std::string_view text, int& error) {
    // A regular file gets no part of a line: where the line starts, to cut it off again.
    const int64_t start = StreamOffset(fd);
    size_t done = 0;
    while (done < text.size()) {
        const long n = WriteToStream(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A write that takes nothing sets no errno, so it is reported as a full device.
        error = n < 0 ? errno : ENOSPC;
        // A quit signal leaves the output non-blocking: the next try cannot block.
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // Asked only when the write would block: a reader that keeps up still gets its line
            // after the signal.
            if (QuitSignalCame())
                return TWritten::Abandoned;
            WaitUntilWritable(fd);
            continue;
        }
        if (done > 0 && start >= 0)
            CutStreamBack(fd, start);
        return error == EPIPE ? TWritten::ReaderGone : TWritten::Failed;
    }
    return TWritten::All;
}

} // namespace

bool WriteLine(std::string_view line) {
    int error = 0;
    const TWritten written = WriteAll(kStandardOutput, std::string(line) + "\n", error);
    if (written == TWritten::Failed && gFailure.empty())
        gFailure = std::string("standard output: ") + std::strerror(error);
    return written == TWritten::All;
}

const std::string& OutputFailure() {
    return gFailure;
}

std::string InterruptedText() {
    return std::string("interrupted by ") + QuitSignalThatCame();
}

void Tell(std::string_view line) {
    int error = 0;
    (void)WriteAll(kStandardError, "zorva-cli: " + std::string(line) + "\n", error);
}
