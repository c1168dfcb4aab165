/*
 * Checks which bridge library file gets loaded on Windows and that bytes written through it arrive
 * unchanged in the simulator. Each test starts with no library loaded and a reset simulator, and
 * loads the library itself. The write test then depends on order: load, name the device IDs, open,
 * write, and read the simulator's trace back.
 */
#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BridgeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        UnloadBridgeLibrary();
        zsim_unset_environment();
        zsim_reset();
        SetSearchLockName("zorva-test-bridge-windows");
    }
    void TearDown() override { UnloadBridgeLibrary(); }
};

TEST_F(BridgeWindows, LoadsFtd2xxDllFirst) {
    ASSERT_TRUE(LoadBridgeLibrary());
    EXPECT_EQ(BridgeBackendName(), "D2XX (ftd2xx.dll)");
    EXPECT_EQ(BridgeBackendSearchOrder(),
              "D2XX (ftd2xx.dll, lin_ftd2xx.dll), else nothing (libftdi1 is not used on Windows)");
}

TEST_F(BridgeWindows, SecondFileOnlyWhenTheFirstCannotBeLoaded) {
    struct TCase {
        const char* primary;
        bool loads;
        const char* name;
    };
    const std::vector<TCase> cases = {
        {"no_such_library_here.dll", true, "D2XX (lin_ftd2xx.dll)"},
        // Loads, but exports no D2XX entry point: the second file is not tried.
        {"kernel32.dll", false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.primary);
        // The second file is the same in both cases, so the outcome depends on how the first one
        // fails.
        EXPECT_EQ(LoadBridgeLibraryFrom(c.primary, "lin_ftd2xx.dll"), c.loads);
        EXPECT_EQ(BridgeLibraryLoaded(), c.loads);
        EXPECT_EQ(BridgeBackendName(), c.name);
        // Without this, the next case would start with the library of this one still loaded.
        UnloadBridgeLibrary();
    }
}

TEST_F(BridgeWindows, WritesReachTheSimulatorByteForByte) {
    ASSERT_TRUE(LoadBridgeLibrary());
    // The simulated programmer has the product's own IDs, listed once they are named.
    EXPECT_EQ(BridgeDeviceCount(), 0u);
    ASSERT_EQ(bridge::FT_SetVIDPID(0xA600, 0xA003), FT_OK);
    EXPECT_EQ(BridgeDeviceCount(), 1u);
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(bridge::FT_Open(0, &handle), FT_OK);
    // Drops what opening the device has recorded, so the write below must be event 0 and the only
    // one.
    zsim_clear_trace();
    const std::vector<uint8_t> bytes = {0x80, 0x01, 0x03, 0x82, 0x00, 0x80, 0x87};
    DWORD written = 0;
    ASSERT_EQ(bridge::FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
    EXPECT_EQ(written, bytes.size());
    ASSERT_EQ(zsim_event_count(), 1u);
    EXPECT_STREQ(zsim_event_name(0), "FT_Write");
    std::vector<uint8_t> seen(64);
    // The call fills the 64-byte buffer before resize runs, and its return value then cuts the
    // buffer to the recorded length, 7 here.
    seen.resize(zsim_event_bytes(0, seen.data(), seen.size()));
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(bridge::FT_Close(handle), FT_OK);
}

} // namespace
