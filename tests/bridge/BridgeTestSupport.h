#pragma once
// Shared helpers of the bridge tests: the fake D2XX libraries the build makes from
// FakeD2xx.c, their scripting functions, and a fixture that gives every test a
// fresh binding and a search lock name of its own.
#include "LockHolder.h"
#include "bridge/BridgeLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// The full path of a fake library build: "plain", "prefixed", "nostop",
// "nodriver_plain", "nodriver_prefixed", "novidpid_plain", "novidpid_prefixed".
std::string FakePath(const std::string& variant);

// The fake's identity number of each build (its FAKE_ID).
int FakeIdentity(const std::string& variant);

// Whether the dynamic loader has this library loaded right now (RTLD_NOLOAD).
bool IsLoaded(const std::string& pathOrName);

inline constexpr DWORD kProgrammerId = 0xA600A003u;

// The fake's scripting functions, looked up in the copy the binding loaded.
struct TFakeControl {
    int (*identity)() = nullptr;
    void (*reset)() = nullptr;
    int (*addDevice)(DWORD id, const char* serial, int serialBytes, int openFails,
                     int infoFails) = nullptr;
    void (*setListFails)(int fails) = nullptr;
    void (*setQueued)(DWORD count) = nullptr;
    void (*setOpenHook)(void (*hook)(int)) = nullptr;
    std::size_t (*logCount)() = nullptr;
    const char* (*logEntry)(std::size_t index) = nullptr;
    int (*openCount)() = nullptr;

    int Add(DWORD id, const char* serial) const { return addDevice(id, serial, -1, 0, 0); }
    std::vector<std::string> Log() const;
};

// Fills control from the loaded library at path; false when it is not loaded.
bool FakeControlOf(const std::string& path, TFakeControl& control);

class BridgeFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Loads a fake build through LoadBridgeLibraryFrom and resets its script.
    void LoadFake(const std::string& variant);

    TFakeControl fake;
    std::string lockName;
};

// Milliseconds since start on the monotonic clock.
long ElapsedMs(std::chrono::steady_clock::time_point start);


