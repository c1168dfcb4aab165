/*
 * Checks the search lock, file replacement, shared libraries and the local time offset against the
 * real system. The lock tests need a second process: ZORVA_LOCK_HOLDER prints "held" once it has
 * the lock and keeps it until its input ends, so reading that line first fixes the order between
 * the two. LockName puts the test and the process id into each name, so that tests and runs do not
 * meet on one lock.
 */
#include "platform/LocalTime.h"
#include "platform/ReplaceFile.h"
#include "platform/SearchLock.h"
#include "platform/SharedLibrary.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace {

std::string LockName(const char* test) {
    return std::string("zorva-test-") + test + "-" + std::to_string(GetCurrentProcessId());
}

std::string Holder(const std::string& name, uint32_t waitMs) {
    return std::string(ZORVA_LOCK_HOLDER) + " " + name + " " + std::to_string(waitMs);
}

TEST(SearchLockWindows, BoundedWaitRunsOutWhileAnotherProcessHoldsIt) {
    const std::string name = LockName("bounded");
    TChildProcess holder(Holder(name, 5000));
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "held");
    TSearchLock lock(name);
    ASSERT_TRUE(lock.IsOpen());
    EXPECT_FALSE(lock.Wait(100));
    // The end of its input lets the holder release the lock and exit with 0, so the next wait can
    // succeed.
    EXPECT_EQ(holder.CloseInputAndWait(), 0u);
    EXPECT_TRUE(lock.Wait(1000));
    lock.Release();
}

TEST(SearchLockWindows, HolderKilledFreesTheLockAtOnce) {
    const std::string name = LockName("killed");
    TChildProcess holder(Holder(name, 5000));
    ASSERT_EQ(holder.ReadLine(), "held");
    // Kill returns only after the process has ended without releasing, so the wait below may use a
    // timeout of 0.
    holder.Kill();
    TSearchLock lock(name);
    EXPECT_TRUE(lock.Wait(0));
    lock.Release();
}

TEST(SearchLockWindows, HolderReentersWithoutWaitingAndLastReleaseFreesIt) {
    const std::string name = LockName("reenter");
    TSearchLock outer(name);
    TSearchLock inner(name);
    ASSERT_TRUE(outer.Wait(0));
    ASSERT_TRUE(inner.Wait(0));
    // Two takes less one release leave the lock held once, so the contender has to run out of its
    // 50 ms and exit with 1.
    inner.Release();
    {
        TChildProcess contender(Holder(name, 50));
        EXPECT_EQ(contender.CloseInputAndWait(), 1u) << "taken while still held once";
    }
    outer.Release();
    TChildProcess second(Holder(name, 1000));
    EXPECT_EQ(second.ReadLine(), "held");
    EXPECT_EQ(second.CloseInputAndWait(), 0u);
}

TEST(SearchLockWindows, ClosingAReferenceGivesBackItsTakes) {
    const std::string name = LockName("closing");
    {
        // Taken twice and never released: the destructor has to give back both, since this process
        // lives on and its end cannot free the lock.
        TSearchLock lock(name);
        ASSERT_TRUE(lock.Wait(0));
        ASSERT_TRUE(lock.Wait(0));
    }
    TChildProcess other(Holder(name, 1000));
    EXPECT_EQ(other.ReadLine(), "held");
    EXPECT_EQ(other.CloseInputAndWait(), 0u);
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ReplaceFileWindows, NewAndExistingFilesGetTheWholeText) {
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string path = std::string(folder) + LockName("replace") + ".txt";
    struct TCase {
        std::string text;
    };
    // The empty text must leave nothing of the first one behind, and the "\r\n" must come back
    // unchanged.
    for (const TCase& c : {TCase{"first\r\nsecond"}, TCase{""}, TCase{std::string(70'000, 'x')}}) {
        EXPECT_EQ(ReplaceFileWith(path, c.text), "");
        EXPECT_EQ(Contents(path), c.text);
    }
    DeleteFileA(path.c_str());
}

TEST(ReplaceFileWindows, MissingFolderIsTheSystemsReason) {
    const std::string reason = ReplaceFileWith("Z:\\no such folder\\x\\file.txt", "text");
    EXPECT_NE(reason, "");
}

TEST(SharedLibraryWindows, LoadsFindsAndReleases) {
    void* library = LoadSharedLibrary("kernel32.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(FindExport(library, "GetCurrentProcessId"), nullptr);
    EXPECT_EQ(FindExport(library, "NoSuchExport"), nullptr);
    ReleaseSharedLibrary(library);
    EXPECT_EQ(LoadSharedLibrary("no_such_library_here.dll"), nullptr);
}

TEST(LocalTimeWindows, OffsetFollowsTheTimeZone) {
    struct TCase {
        const char* zone;
        int32_t offset;
    };
    // In TZ the sign counts westwards: "XYZ-2" is two hours east of UTC, 2 * 3600 = 7200, and
    // "XYZ+5" is five hours west, -18000.
    for (const TCase& c : {TCase{"XYZ-2", 7200}, TCase{"XYZ+5", -18000}, TCase{"UTC0", 0}}) {
        SCOPED_TRACE(c.zone);
        ASSERT_EQ(_putenv_s("TZ", c.zone), 0);
        _tzset();
        EXPECT_EQ(UtcOffsetSecondsAt(1'700'000'000), c.offset);
    }
    // An empty value removes TZ, so later tests in this process do not run in the last case's
    // zone.
    _putenv_s("TZ", "");
    _tzset();
}

} // namespace
