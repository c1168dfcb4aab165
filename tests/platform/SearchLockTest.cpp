#include "platform/SearchLock.h"

#include "LockHolder.h"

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

long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

TEST(SearchLock, BoundedWaitRunsOutWhileAnotherProcessHoldsIt) {
    const std::string name = UniqueLockName();
    const pid_t holder = StartLockHolder(name, -1);
    ASSERT_GT(holder, 0);

    TSearchLock lock(name);
    ASSERT_TRUE(lock.IsOpen());
    const auto start = Clock::now();
    EXPECT_FALSE(lock.Wait(300));
    EXPECT_GE(ElapsedMs(start), 300);
    EXPECT_LT(ElapsedMs(start), 2000);

    StopProcess(holder);
}

TEST(SearchLock, HolderKilledWithSigkillFreesTheLockAtOnce) {
    const std::string name = UniqueLockName();
    const pid_t holder = StartLockHolder(name, -1);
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
