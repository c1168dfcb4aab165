// The FT_Open wrapper and the search against the search lock, with real processes.
#include "bridge/DeviceSearch.h"

#include "BridgeTestSupport.h"

#include "platform/SearchLock.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The handle the fake is expected to give for index 0. It is only compared here, never
// dereferenced, so any distinct value would do.
const FT_HANDLE kDevice0 = reinterpret_cast<FT_HANDLE>(uintptr_t{0xD0000});

class BridgeOpenLock : public BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        LoadFake("plain");
        // As the first device added, the programmer gets index 0, which the tests open and the
        // search must report.
        fake.Add(kProgrammerId, "A6041234");
    }
};

class SearchUnderLock : public BridgeOpenLock {
  protected:
    // Searches for the programmer; true when it found the one device at index 0.
    bool SearchFindsTheProgrammer() {
        int32_t found = -1;
        TFTIndexes serials;
        SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, &found, serials);
        // A6041234 must come back as 0x041234, the six hex digits after "A6". Comparing the whole
        // list also fails a search that reports a device twice.
        return found == 0 && serials == TFTIndexes{0x041234};
    }
};

// Runs body in a forked child whose open-file limit lets no new descriptor be made,
// so the search lock cannot be opened; the child's exit code is body's result.
template <typename Body> int InChildWithoutFileDescriptors(Body body) {
    // The child works on its own copy of the fixture and the fake, so the lowered limit and
    // everything body changes end with it. Only the exit code reaches the parent.
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        // Only the soft limit drops. Descriptors already open go on working, but a new one is
        // refused.
        limit.rlim_cur = 0;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(100);
        // _exit leaves without running exit handlers or flushing the parent's copied output
        // buffers. Body's codes must fit in 0 to 255 and keep clear of 100 and 200, which have
        // their own meaning here.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

} // namespace

TEST_F(BridgeOpenLock, WaitsAboutOneSecondForAHeldLockAndOpensAnyway) {
    const pid_t holder = StartLockHolder(lockName, -1);
    ASSERT_GT(holder, 0);
    // Starts at -1 so that an open that traces nothing fails the check for 1000 ms below.
    long tracedAtMs = -1;
    const auto start = Clock::now();
    SetTraceObserver([&](std::string_view) { tracedAtMs = ElapsedMs(start); });
    FT_HANDLE handle = nullptr;
    const FT_STATUS status = bridge::FT_Open(0, &handle);
    // Taken before the holder is stopped, so the time to end that process is not counted.
    const long elapsed = ElapsedMs(start);
    StopProcess(holder);

    EXPECT_EQ(status, FT_OK);
    EXPECT_EQ(handle, kDevice0);
    EXPECT_GE(elapsed, 1000);
    // The slack above one second allows for a busy machine, yet a second full wait would still
    // fail.
    EXPECT_LT(elapsed, 1800);
    EXPECT_GE(tracedAtMs, 1000) << "the trace line comes after the wait";
    EXPECT_EQ(fake.Log(), std::vector<std::string>{"FT_Open 0"});
}

TEST_F(BridgeOpenLock, ReleasesTheLockItTook) {
    FT_HANDLE handle = nullptr;
    const auto start = Clock::now();
    EXPECT_EQ(bridge::FT_Open(0, &handle), FT_OK);
    EXPECT_LT(ElapsedMs(start), 500);
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0));
}

TEST_F(BridgeOpenLock, LockThatCannotBeOpenedGivesThreeWithoutTraceOrCall) {
    // An assertion that failed in the child would not fail the parent's test, so each check
    // returns its own number and the first mismatch decides the result.
    const int result = InChildWithoutFileDescriptors([this] {
        int traces = 0;
        SetTraceObserver([&](std::string_view) { ++traces; });
        const std::size_t callsBefore = fake.logCount();
        // A recognisable value, to show that the refused open leaves the caller's handle as it
        // was.
        auto handle = reinterpret_cast<FT_HANDLE>(uintptr_t{0x1234});
        const FT_STATUS status = bridge::FT_Open(0, &handle);
        if (status != FT_DEVICE_NOT_OPENED)
            return 1;
        if (handle != reinterpret_cast<FT_HANDLE>(uintptr_t{0x1234}))
            return 2;
        if (traces != 0)
            return 3;
        if (fake.logCount() != callsBefore)
            return 4;
        return 0;
    });
    EXPECT_EQ(result, 0) << "1 status, 2 handle touched, 3 traced, 4 FT_Open called, "
                            "100 setrlimit failed";
}

TEST_F(SearchUnderLock, LockThatCannotBeOpenedFindsNothingAndOpensNothing) {
    const int result = InChildWithoutFileDescriptors([this] {
        // Every output starts with a value that a search would not leave by chance. The found
        // index and the serials must be cleared, while the summary must keep all four fields.
        TFTSearch summary{7, "kept", 5, 4};
        int32_t found = 3;
        TFTIndexes serials{1, 2};
        serials.reserve(8); // no allocation is needed to empty it
        SearchDevices(0xA600, 0xA003, "A604????", -1, &summary, &found, serials);
        if (!serials.empty() || found != -1)
            return 1;
        if (summary.DeviceId != 7 || summary.Mask != "kept" || summary.DeviceCount != 5 ||
            summary.MatchCount != 4)
            return 2;
        if (fake.logCount() != 0)
            return 3;
        return 0;
    });
    EXPECT_EQ(result, 0) << "1 found something, 2 summary changed, 3 called the library";
}

namespace {
// Called by the fake inside FT_Open: whether another process could take the lock
// while the search enumerates.
std::string gHookLockName;
// -1 means the hook never ran, 0 that the lock was held, 1 that the other process got it. Each
// open overwrites it, so the last open's answer is the one tested.
int gOtherObtainedDuringOpen = -1;
void CheckLockFromAnotherProcess(int) {
    gOtherObtainedDuringOpen = OtherProcessObtainsLock(gHookLockName, 0) ? 1 : 0;
}
} // namespace

TEST_F(SearchUnderLock, OpensInsideTheSearchDoNotWaitAndTheLockIsHeldThroughout) {
    for (int i = 0; i < 5; ++i)
        fake.Add(0x04036014, "FT000000");
    gHookLockName = lockName;
    gOtherObtainedDuringOpen = -1;
    fake.setOpenHook(CheckLockFromAnotherProcess);
    const auto start = Clock::now();
    EXPECT_TRUE(SearchFindsTheProgrammer());
    // Six opens that each waited their full second would take six seconds.
    EXPECT_LT(ElapsedMs(start), 800);
    EXPECT_EQ(gOtherObtainedDuringOpen, 0) << "another process took the lock mid-search";
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0));
}

TEST_F(SearchUnderLock, WaitsForALockHeldBrieflyAndThenSearches) {
    const pid_t holder = StartLockHolder(lockName, 300);
    ASSERT_GT(holder, 0);
    const auto start = Clock::now();
    const bool found = SearchFindsTheProgrammer();
    const long elapsed = ElapsedMs(start);
    StopProcess(holder);
    EXPECT_TRUE(found);
    // Less than the 300 ms hold, because part of that time may pass before the clock is started.
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 3000);
}

TEST_F(SearchUnderLock, AHolderKilledWithSigkillFreesTheLockAtOnce) {
    const pid_t holder = StartLockHolder(lockName, -1);
    ASSERT_GT(holder, 0);
    StopProcess(holder);
    const auto start = Clock::now();
    EXPECT_TRUE(SearchFindsTheProgrammer());
    EXPECT_LT(ElapsedMs(start), 500);
}

TEST_F(SearchUnderLock, NeverReturnsHoldingTheLock) {
    EXPECT_TRUE(SearchFindsTheProgrammer());
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0)) << "after a search that found one";

    fake.reset();
    TFTIndexes serials;
    SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, nullptr, serials);
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0)) << "after a search of no devices";

    // One device fails its open and the other its info, so both failure paths run and neither
    // serial may be listed.
    fake.addDevice(kProgrammerId, "A6041234", -1, 1, 0);
    fake.addDevice(kProgrammerId, "A6045678", -1, 0, 1);
    SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, nullptr, serials);
    EXPECT_TRUE(serials.empty());
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0)) << "after failed opens and infos";

    fake.setListFails(1);
    SearchDevices(0xA600, 0xA003, "A604????", -1, nullptr, nullptr, serials);
    EXPECT_TRUE(OtherProcessObtainsLock(lockName, 0)) << "after a failed count";
}

TEST_F(SearchUnderLock, TheRealLockNameIsTheDefault) {
    // No search or open follows, so the real lock is not taken by this test. The literal pins the
    // name, because processes exclude one another only while they use the same one.
    SetSearchLockName(kSearchLockName);
    EXPECT_EQ(SearchLockName(), "FTDI_TULM_SEARCH");
}
