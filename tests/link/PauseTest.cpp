#include "link/CommandStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Records each send as text: a SendByte as "51", a SendBytes as "[12 8F F2]".
// Fails the write numbered failAt (from 1), and keeps recording after it.
class TRecordingSink : public TCommandSink {
  public:
    explicit TRecordingSink(size_t failAt = 0) : failAt_(failAt) {}

    bool SendByte(uint8_t value) override {
        writes.push_back(Hex(value));
        return writes.size() != failAt_;
    }
    bool SendBytes(const uint8_t* buffer, uint32_t count) override {
        std::string text = "[";
        for (uint32_t i = 0; i < count; ++i)
            text += (i ? " " : "") + Hex(buffer[i]);
        writes.push_back(text + "]");
        return writes.size() != failAt_;
    }

    std::vector<std::string> writes;

  private:
    static std::string Hex(uint8_t value) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", value);
        return text;
    }
    size_t failAt_;
};

using TWrites = std::vector<std::string>;

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

uint8_t PauseCodeFor(int64_t ns) {
    uint8_t out[3] = {};
    EncodeLongPause(out, ns);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x8F);
    return out[2];
}

TEST(LinkEncodeLongPause, TellingValues) {
    const std::pair<int64_t, uint8_t> cases[] = {
        {0, 0x80},          {-1, 0x80},         {kInt64Min, 0x80},  {549, 0x80},
        {550, 0x81},        {1'066, 0x87},      {1'067, 0x88},      {10'000, 0xA2},
        {1'000'000, 0xD7},  {10'000'000, 0xF2}, {32'774'000, 0xFF}, {32'774'553, 0xFF},
        {32'774'554, 0xFF}, {kInt64Max, 0xFF},  {71'000, 0xB9},
    };
    for (const auto& [ns, code] : cases)
        EXPECT_EQ(PauseCodeFor(ns), code) << ns << " ns";
}

// Decoded back, a code is worth (8 + m) * 2^(E + 2) ticks. It never falls short of the
// request by a whole step, and only the top mantissa (which never rounds up) may fall
// short at all; the codes never decrease as the duration grows.
TEST(LinkEncodeLongPause, CodesFollowTheDuration) {
    uint8_t previous = 0x80;
    int64_t ns = 550;
    while (ns <= 32'774'553) {
        const uint8_t code = PauseCodeFor(ns);
        const int exponent = (code >> 3) & 0x0F;
        const int mantissa = code & 0x07;
        const int64_t step = int64_t{1} << (exponent + 2);
        const int64_t worth = (8 + mantissa) * step;
        const int64_t ticks = ns * 3 / 50;
        ASSERT_GE(code, previous) << ns << " ns";
        ASSERT_LT(worth - ticks, step) << ns << " ns";
        ASSERT_LT(ticks - worth, step) << ns << " ns";
        if (mantissa != 7) {
            ASSERT_GE(worth, ticks) << ns << " ns";
        }
        previous = code;
        ns += ns < 200'000 ? 1 : 37;
    }
}

struct TPauseCase {
    int64_t duration;
    TWrites writes;
};

// Runs one case as is and then with each of its writes failing in turn: nothing may
// follow the failed write.
template <typename Pause> void CheckPauses(const std::vector<TPauseCase>& cases, Pause pause) {
    for (const TPauseCase& c : cases) {
        SCOPED_TRACE(c.duration);
        TRecordingSink sink;
        pause(sink, c.duration);
        EXPECT_EQ(sink.writes, c.writes);
        for (size_t failAt = 1; failAt <= c.writes.size(); ++failAt) {
            TRecordingSink failing(failAt);
            pause(failing, c.duration);
            EXPECT_EQ(failing.writes, TWrites(c.writes.begin(), c.writes.begin() + failAt))
                << "write " << failAt << " failed";
        }
    }
}

TEST(LinkPauseNs, Sequences) {
    const std::vector<TPauseCase> cases = {
        {20, {"51"}},
        {0, {"50"}},
        {16, {"50"}},
        {-1, {"50"}},
        {kInt64Min, {"50"}},
        {17, {"51"}},
        {266, {"5F"}},
        {267, {"5F", "50"}},
        {300, {"5F", "52"}},
        {532, {"5F", "5F"}},
        {533, {"[12 8F 80]"}},
        {1'000, {"[12 8F 87]"}},
        {10'000'000, {"[12 8F F2]"}},
        {32'774'553, {"[12 8F FF]"}},
        {32'774'554, {"[12 8F FF]", "[12 8F 80]"}},
        {65'549'106, {"[12 8F FF]", "[12 8F FF]"}},
        {65'549'107, {"[12 8F FF]", "[12 8F FF]", "[12 8F 80]"}},
    };
    CheckPauses(cases, [](TCommandSink& sink, int64_t ns) { PauseNs(sink, ns); });
}

TEST(LinkPauseUs, Sequences) {
    const std::vector<TPauseCase> cases = {
        {10'000, {"[12 8F F2]"}},
        {0, {"[12 8F 80]"}},
        {-1, {"[12 8F 80]"}},
        // The product of these with 1000 leaves 32 bits; still the shortest pause.
        {-2'147'484, {"[12 8F 80]"}},
        {-2'147'483'000, {"[12 8F 80]"}},
        {kInt32Min, {"[12 8F 80]"}},
        {1, {"[12 8F 87]"}},
        {32'773, {"[12 8F FF]"}},
        {32'774, {"[12 8F FF]"}},
        {32'775, {"[12 8F FF]", "[12 8F 87]"}},
        {65'548, {"[12 8F FF]", "[12 8F FF]"}},
        {65'549, {"[12 8F FF]", "[12 8F FF]", "[12 8F 87]"}},
    };
    CheckPauses(cases,
                [](TCommandSink& sink, int64_t us) { PauseUs(sink, static_cast<int32_t>(us)); });
}

TEST(LinkPauseUs, LongestDuration) {
    // 65,524 longest pauses leave 71 us.
    TRecordingSink sink;
    PauseUs(sink, kInt32Max);
    TWrites expected(65'524, "[12 8F FF]");
    expected.push_back("[12 8F B9]");
    EXPECT_EQ(sink.writes, expected);

    for (size_t failAt : {1, 2}) {
        TRecordingSink failing(failAt);
        PauseUs(failing, kInt32Max);
        EXPECT_EQ(failing.writes, TWrites(failAt, "[12 8F FF]")) << "write " << failAt;
    }
}

} // namespace
