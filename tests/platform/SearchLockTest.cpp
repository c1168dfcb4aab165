#include "platform/SearchLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string UniqueLockName() {
    return "zorva-test-lock-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A child process that takes the lock, tells the parent through a pipe, then
// holds it until killed.
pid_t StartHolder(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        TSearchLock lock(name);
        const char taken = lock.Wait(1000) ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    (void)!read(ready[0], &taken, 1);
    close(ready[0]);
    return taken == 'y' ? child : -1;
}

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

TEST(SearchLock, BoundedWaitRunsOutWhileAnotherProcessHoldsIt) {
    const std::string name = UniqueLockName();
    const pid_t holder = StartHolder(name);
    ASSERT_GT(holder, 0);

    TSearchLock lock(name);
    ASSERT_TRUE(lock.IsOpen());
    const auto start = Clock::now();
    EXPECT_FALSE(lock.Wait(300));
    EXPECT_GE(ElapsedMs(start), 300);
    EXPECT_LT(ElapsedMs(start), 2000);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

TEST(SearchLock, HolderKilledWithSigkillFreesTheLockAtOnce) {
    const std::string name = UniqueLockName();
    const pid_t holder = StartHolder(name);
    ASSERT_GT(holder, 0);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    TSearchLock lock(name);
    const auto start = Clock::now();
    EXPECT_TRUE(lock.Wait(5000));
    EXPECT_LT(ElapsedMs(start), 100);
    lock.Release();
}

TEST(SearchLock, HolderReentersWithoutWaitingAndLastReleaseFreesIt) {
    const std::string name = UniqueLockName();
    TSearchLock outer(name);
    ASSERT_TRUE(outer.Wait(1000));
    {
        TSearchLock inner(name);
        const auto start = Clock::now();
        EXPECT_TRUE(inner.Wait(1000));
        EXPECT_LT(ElapsedMs(start), 50);
        inner.Release();
    }
    // Still held by the outer take: another process cannot get it.
    const pid_t contender = fork();
    if (contender == 0) {
        TSearchLock lock(name);
        _exit(lock.Wait(100) ? 1 : 0);
    }
    int status = 0;
    waitpid(contender, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock was free while the outer take held it";

    outer.Release();
    const pid_t second = fork();
    if (second == 0) {
        TSearchLock lock(name);
        _exit(lock.Wait(100) ? 0 : 1);
    }
    waitpid(second, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock stayed taken after the last release";
}

TEST(SearchLock, ClosingAReferenceGivesBackItsTakes) {
    const std::string name = UniqueLockName();
    {
        TSearchLock lock(name);
        ASSERT_TRUE(lock.Wait(100));
    }
    TSearchLock again(name);
    EXPECT_TRUE(again.Wait(0));
    again.Release();
}
