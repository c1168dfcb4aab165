// Arbitrary bytes in every mode: nothing crashes, nothing grows without bound, and
// a fresh command is understood afterwards.
#include "SimFixture.h"

#include <random>

namespace {

class SimRobustness : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
    }
    void WriteNoise(size_t total) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> byte(0, 255), size(1, 4096);
        for (size_t sent = 0; sent < total;) {
            Bytes chunk(size_t(size(random)));
            for (uint8_t& b : chunk)
                b = uint8_t(byte(random));
            Write(chunk);
            sent += chunk.size();
            ASSERT_LE(zsim_queued_bytes(), 65536u);
        }
    }
};

TEST_F(SimRobustness, CommandStreamNoise) {
    WriteNoise(2 << 20);
    ASSERT_EQ(FT_Purge(handle_, 1), 0u);
    EXPECT_EQ(Exchange({0x16}), (Bytes{0x00}));
}

TEST_F(SimRobustness, MpsseNoise) {
    SetMode(kModeMpsse);
    WriteNoise(2 << 20);
    SetMode(kModeMpsse); // a mode change restarts the engine's parser
    ASSERT_EQ(FT_Purge(handle_, 1), 0u);
    EXPECT_EQ(Exchange({0xAB}), (Bytes{0xFA, 0xAB}));
}

} // namespace
