// A program built for a backend runs on it: a D2XX library on this machine's library
// path would otherwise serve the libftdi build unnoticed, since the bridge prefers it.
#include "Backend.h"

#include "bridge/BridgeLibrary.h"

#include <gtest/gtest.h>

#include <string>

TEST(TestBackend, BridgeRunsOnTheBackendThisProgramIsBuiltFor) {
    UnloadBridgeLibrary();
    ASSERT_TRUE(LoadBridgeLibrary());
    const std::string name = BridgeBackendName();
    UnloadBridgeLibrary();
    EXPECT_TRUE(name.starts_with(BridgeBackendKind())) << name;
    EXPECT_EQ(name, ExpectedBridgeBackendName());
}
