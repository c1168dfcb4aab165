/*
 * Tries the named lock between real processes, because a process that already holds it gets it
 * again without waiting. Helper processes or forked children play the other side and report
 * through an exit status or a pipe, while the parent times its own waits on a steady clock. Takes
 * are counted: the lock is free to others once each Wait that succeeded has been matched by a
 * Release, the TSearchLock has gone, or the process has died. The last test also ends a wait
 * through the quit signals.
 */
#include "platform/SearchLock.h"

#include "LockHolder.h"
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string UniqueLockName() {
    // The process id keeps parallel runs apart and the test's name keeps tests apart. A forked
    // child would get another id, so the children use the name the parent made before the fork.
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
    // Reaping the child makes sure it is really gone, its open files closed, before the timing
    // starts.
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
        // A second object on the same name in the same process: its take adds to the outer one,
        // and its Release takes off only its own.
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
        // The status is 1 if the child got the lock, which would be the failure here; the second
        // child below reports the other way round. _exit keeps the child from running the test
        // program's exit handlers and flushing its copy of the output buffers.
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
    // A wait of 0 is a single try, so the take left by the closed object must be gone by now.
    EXPECT_TRUE(again.Wait(0));
    again.Release();
}

// Any name is a lock, a '/' in it too (a parameterised test's name has one).
TEST(SearchLock, NamesWithSlashesAndPercentSignsAreLocksOfTheirOwn) {
    // Replacing only '/' by %2F would turn this name and the one tried below into the same file
    // name, both ending in %2Fa%2Fb; the '%' has to be told apart as well.
    const std::string name = UniqueLockName() + "/a%2Fb";
    TSearchLock lock(name);
    ASSERT_TRUE(lock.IsOpen()) << lock.Path();
    ASSERT_TRUE(lock.Wait(0));
    EXPECT_FALSE(OtherProcessObtainsLock(name, 50));
    EXPECT_TRUE(OtherProcessObtainsLock(UniqueLockName() + "%2Fa/b", 50)) << "another name";
    lock.Release();
    EXPECT_TRUE(OtherProcessObtainsLock(name, 50));
}

// A user who may not use the programmers (here: nobody, with no groups) runs the same
// code and tries the lock file itself: neither takes the lock from its owner.
TEST(SearchLock, AnotherUserCannotHoldItAgainstItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    const std::string name = UniqueLockName();
    TSearchLock owner(name);
    ASSERT_TRUE(owner.IsOpen());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(report[0]);
        const gid_t nogroup = 65534;
        // The order matters: after setuid the process is no longer root and could change neither
        // its groups nor its group id.
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0)
            _exit(100);
        TSearchLock lock(name);
        const bool taken = lock.Wait(200);
        const int fd = open(owner.Path().c_str(), O_RDONLY);
        const char result[2] = {taken ? 'y' : 'n', fd >= 0 ? 'y' : 'n'};
        (void)!write(report[1], result, 2);
        // The child stays alive with whatever it managed to open or lock, so the owner's Wait
        // below is tried against it and not after it has gone.
        for (;;)
            pause();
    }
    // With the parent's write end closed, a child that exits early makes the read return 0 and the
    // test fail, where it would otherwise block forever.
    close(report[1]);
    char result[2] = {};
    ASSERT_EQ(read(report[0], result, 2), 2);
    close(report[0]);
    EXPECT_EQ(result[0], 'n') << "the other user took the lock";
    EXPECT_EQ(result[1], 'n') << "the other user opened the lock file " << owner.Path();
    EXPECT_TRUE(owner.Wait(100)) << "the owner was kept out";
    owner.Release();
    StopProcess(other);
}

// A long wait is told once, naming the file waited for; a quit signal during the wait
// ends it at once, without the lock.
TEST(SearchLock, LongWaitIsToldAndAQuitSignalEndsIt) {
    const std::string name = UniqueLockName();
    const pid_t holder = StartLockHolder(name, -1);
    ASSERT_GT(holder, 0);
    // Must come before the wait: without the handlers, the SIGTERM raised in the notice would end
    // the test program.
    ASSERT_TRUE(InstallQuitSignals());
    TSearchLock lock(name);
    std::vector<std::string> told;
    Clock::time_point toldAt;
    SetSearchLockWaitNotice([&](const std::string& path) {
        told.push_back(path);
        toldAt = Clock::now();
        std::raise(SIGTERM);
    });
    const auto start = Clock::now();
    EXPECT_FALSE(lock.Wait(20000));
    const auto end = Clock::now();
    // The notice refers to this test's local variables, so it is taken away before they go. The
    // checks come after the whole cleanup.
    SetSearchLockWaitNotice(nullptr);
    RemoveQuitSignals();
    StopProcess(holder);

    EXPECT_EQ(told, std::vector<std::string>{lock.Path()});
    EXPECT_GE(toldAt - start, std::chrono::milliseconds(kSearchLockNoticeMs));
    EXPECT_LT(end - toldAt, std::chrono::milliseconds(5000)) << "the wait went on after the quit";
}
