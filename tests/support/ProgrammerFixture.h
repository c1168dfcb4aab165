#pragma once
// The programmer object opened on the simulator, with a sink that records what it heard:
// the fixture of every test of the link layer against the simulator.
#include "SimCommon.h"
#include "bridge/BridgeLibrary.h"
#include "link/Programmer.h"
#include "resources/FpgaImage.h"

#include <gtest/gtest.h>

#include <vector>

struct TRecordingSink : TLinkFailureSink {
    void LinkFailed(TLinkFailure failure) override { heard.push_back(failure); }
    std::vector<TLinkFailure> heard;
};

class LinkProgrammer : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearSimEnvironment();
        zsim_reset();
        image_ = BuiltInFpgaImage().value_or(std::vector<uint8_t>{});
        ASSERT_FALSE(image_.empty());
        programmer_.SetFailureSink(&sink_);
    }
    void TearDown() override {
        programmer_.Close();
        UnloadBridgeLibrary();
        zsim_reset();
    }
    void OpenOrFail() {
        ASSERT_EQ(programmer_.Open(image_), TOpenStatus::Opened);
        ASSERT_TRUE(programmer_.IsOpen());
    }

    std::vector<uint8_t> image_;
    TRecordingSink sink_;
    TProgrammer programmer_;
};
