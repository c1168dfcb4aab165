/*
 * Ties a test to one chosen build of the fake library. A variant name becomes a file path, the
 * bridge loads that file, and the control functions are then looked up in the copy already in the
 * process, so a test scripts the same globals that the bridge's calls reach. The fixture unloads
 * the bridge library and clears the trace observer both before and after a test, and gives each
 * test its own search lock name.
 */
#include "BridgeTestSupport.h"

#include "platform/SearchLock.h"

#include <csignal>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

std::string FakePath(const std::string& variant) {
    return std::string(ZORVA_FAKE_D2XX_DIR) + "/libfake_d2xx_" + variant + ".so";
}

int FakeIdentity(const std::string& variant) {
    if (variant == "plain")
        return 1;
    if (variant == "prefixed")
        return 2;
    if (variant == "nostop")
        return 3;
    if (variant == "nodriver_plain")
        return 4;
    if (variant == "nodriver_prefixed")
        return 5;
    if (variant == "novidpid_plain")
        return 6;
    if (variant == "novidpid_prefixed")
        return 7;
    // Zero is the answer for a name not in the list, so LoadFake's identity check cannot match any
    // of the numbers above by accident.
    return 0;
}

bool IsLoaded(const std::string& pathOrName) {
    // RTLD_NOLOAD loads nothing, but a hit still adds a reference. The dlclose below gives it
    // back; otherwise the check itself would keep the library in the process.
    void* handle = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

std::vector<std::string> TFakeControl::Log() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < logCount(); ++i)
        lines.emplace_back(logEntry(i));
    return lines;
}

namespace {
template <typename F> void Find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
}
} // namespace

bool FakeControlOf(const std::string& path, TFakeControl& control) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    Find(library, "fake_identity", control.identity);
    Find(library, "fake_reset", control.reset);
    Find(library, "fake_add_device", control.addDevice);
    Find(library, "fake_set_list_fails", control.setListFails);
    Find(library, "fake_set_queued", control.setQueued);
    Find(library, "fake_set_open_hook", control.setOpenHook);
    Find(library, "fake_log_count", control.logCount);
    Find(library, "fake_log_entry", control.logEntry);
    Find(library, "fake_open_count", control.openCount);
    // The binding's own reference keeps the library (and these addresses) alive.
    dlclose(library);
    // dlsym leaves a null pointer for a name it does not find, so one absent function makes the
    // whole lookup fail, although control is partly filled by then.
    return control.identity && control.reset && control.addDevice && control.setListFails &&
           control.setQueued && control.setOpenHook && control.logCount && control.logEntry &&
           control.openCount;
}

void BridgeFixture::SetUp() {
    UnloadBridgeLibrary();
    SetTraceObserver({});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs that run side by side apart; the suite and test names do
    // the same within one process.
    lockName = "zorva-bridge-test-" + std::to_string(getpid()) + "-" + info->test_suite_name() +
               "." + info->name();
    SetSearchLockName(lockName);
}

void BridgeFixture::TearDown() {
    SetTraceObserver({});
    UnloadBridgeLibrary();
    SetSearchLockName(kSearchLockName);
}

void BridgeFixture::LoadFake(const std::string& variant) {
    const std::string path = FakePath(variant);
    ASSERT_TRUE(LoadBridgeLibraryFrom(path.c_str(), nullptr)) << path;
    ASSERT_TRUE(FakeControlOf(path, fake)) << path;
    ASSERT_EQ(fake.identity(), FakeIdentity(variant));
    // A library that stayed in memory would still hold the devices and log of an earlier test.
    fake.reset();
}

long ElapsedMs(std::chrono::steady_clock::time_point start) {
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

