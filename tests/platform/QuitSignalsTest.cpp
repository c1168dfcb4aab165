// The quit signals: a write blocked on a reader that stopped reading returns when one
// comes, as does one that was about to start; the output's blocking mode comes back
// with the default handlers; a sleep ends at once.
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Standard output on the write end of a pipe that nobody reads, full to the brim.
class StalledStdout {
  public:
    StalledStdout() {
        saved_ = dup(STDOUT_FILENO);
        if (pipe(pipe_) != 0)
            return;
        dup2(pipe_[1], STDOUT_FILENO);
        const int flags = fcntl(STDOUT_FILENO, F_GETFL);
        fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
        const std::vector<char> chunk(4096, 'x');
        while (write(STDOUT_FILENO, chunk.data(), chunk.size()) > 0) {
        }
        fcntl(STDOUT_FILENO, F_SETFL, flags);
    }
    ~StalledStdout() {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(pipe_[0]);
        close(pipe_[1]);
    }
    // Lets a write that is still blocked go on.
    void Drain() {
        fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        while (read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
    }

  private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
};

TEST(QuitSignals, WriteToAStalledReaderReturnsWhenOneComes) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(InstallQuitSignals());
        StalledStdout stdout_;
        const int blockingFlags = fcntl(STDOUT_FILENO, F_GETFL);
        const pthread_t writer = pthread_self();
        std::atomic<bool> returned{false};
        // The signal goes to the writing thread until its write returns: whether it comes
        // before the write or while it blocks, the write must not wait on. Past the
        // deadline the pipe is drained, so a failing test ends.
        std::thread signaller([&] {
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (!returned.load() && Clock::now() < deadline) {
                pthread_kill(writer, number);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!returned.load())
                stdout_.Drain();
        });
        const char line[] = "a line nobody reads\n";
        const ssize_t n = write(STDOUT_FILENO, line, sizeof line - 1);
        const int error = errno;
        returned.store(true);
        signaller.join();
        EXPECT_EQ(n, -1) << "the write waited for the reader";
        EXPECT_TRUE(error == EINTR || error == EAGAIN) << error;
        EXPECT_TRUE(QuitSignalRaised());
        EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK, 0) << "the next write would block";
        RemoveQuitSignals();
        EXPECT_EQ(fcntl(STDOUT_FILENO, F_GETFL), blockingFlags) << "the blocking mode is back";
        EXPECT_FALSE(QuitSignalRaised()) << "a quit is forgotten with the handlers";
    }
}

TEST(QuitSignals, NamesTheFirstSignalAndEndsASleep) {
    ASSERT_TRUE(InstallQuitSignals());
    EXPECT_STREQ(QuitSignalName(), "");
    EXPECT_TRUE(SleepUnlessQuit(1));
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    EXPECT_STREQ(QuitSignalName(), "SIGHUP");
    const auto start = Clock::now();
    EXPECT_FALSE(SleepUnlessQuit(20000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    char byte = 0;
    EXPECT_EQ(read(QuitSignalFd(), &byte, 1), 1) << "the pipe tells a poll(2)";
    RemoveQuitSignals();
}

} // namespace
