/*
 * Runs the FPGA loader against a scripted bridge and compares the driver calls it makes, with
 * their arguments and order, to an expected list. A typical test gives the bridge the answers of a
 * healthy engine, changes one thing such as an answer, a delay, a pin or a failing call, and then
 * runs the load. SuccessfulLoad holds the shared reference sequence, so a changed call order in
 * the loader shows up in many tests at once. The script has to be complete before the load starts,
 * since the load runs to its end within one call.
 */
#include "link/FpgaLoader.h"
#include "resources/FpgaImage.h"

#include "ScriptedBridge.h"

#include <gtest/gtest.h>

namespace {

// 0xAB is not an MPSSE opcode, and the engine answers an unknown opcode with 0xFA followed by that
// opcode. Getting this pair back shows that the engine runs and is in step with the host.
const TByteVector kEcho = {0xFA, 0xAB};
// Like the two commands below, this one holds 0x81, which reads one byte of pin states, and 0x87,
// which sends it to the host at once. Hence the wait for exactly one byte after each of them.
const TByteVector kSetup = {0x80, 0x01, 0x03, 0x82, 0x00, 0x80, 0x81, 0x87, 0x86, 0x00, 0x00, 0x8A};
const TByteVector kRelease = {0x82, 0x80, 0x80, 0x81, 0x87};
const TByteVector kReadPins = {0x81, 0x87};

// An MPSSE engine that answers every command the loader sends, at once.
void AnswerLikeTheEngine(TScriptedBridge& bridge) {
    // Answers are looked up by the exact bytes written, so a command that differs in one byte gets
    // no answer and its wait runs out.
    bridge.answers[{0xAB}] = {kEcho};
    bridge.answers[kSetup] = {{0x01}};
    bridge.answers[kRelease] = {{0x01}};
    bridge.answers[kReadPins] = {{0xFF}};
    bridge.pins = 0x08;
}

// The pattern differs from chunk to chunk: i * 7 alone repeats every 256 bytes, but i / 251 shifts
// it. Byte 0 is 0, while byte 65,536 is 261 cut to 8 bits, which is 5, so a chunk sent from the
// wrong offset is noticed.
TByteVector TestImage(size_t length) {
    TByteVector image(length);
    for (size_t i = 0; i < length; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return image;
}

// One data write: the header as given, then image bytes [offset, offset + length).
TBridgeCall ChunkWrite(TByteVector header, const TByteVector& image, size_t offset, size_t length) {
    // Header and data form a single write; a loader that sent them separately would not match. The
    // range must lie within the image.
    header.insert(header.end(), image.begin() + offset, image.begin() + offset + length);
    return WriteCall(std::move(header));
}

// Every call of a load that succeeds, with the given drain and data writes.
std::vector<TBridgeCall> SuccessfulLoad(const std::vector<TBridgeCall>& chunks,
                                        const std::vector<TBridgeCall>& drain = {QueueCall(0)}) {
    std::vector<TBridgeCall> calls = {ResetCall(), SetBitModeCall(0x00), SetBitModeCall(0x02)};
    calls.insert(calls.end(), drain.begin(), drain.end());
    // The first query for 2 bytes ends the wait, which accepts 2 or more; the second checks that
    // there are exactly 2 before they are read.
    const std::vector<TBridgeCall> setup = {
        WriteCall({0xAB}), QueueCall(2), QueueCall(2),        ReadCall(2),  WriteCall(kSetup),
        QueueCall(1),      ReadCall(1),  WriteCall(kRelease), QueueCall(1), ReadCall(1),
    };
    calls.insert(calls.end(), setup.begin(), setup.end());
    calls.insert(calls.end(), chunks.begin(), chunks.end());
    // The image is followed by one more pin read, then mode 0x20 for reading the CBUS pins, and
    // last mode 0x40, the FIFO mode.
    const std::vector<TBridgeCall> finish = {
        WriteCall(kReadPins), QueueCall(1),     ReadCall(1),
        SetBitModeCall(0x20), GetBitModeCall(), SetBitModeCall(0x40),
    };
    calls.insert(calls.end(), finish.begin(), finish.end());
    return calls;
}

bool Configure(const TScriptedBridge& bridge, const TByteVector& image) {
    return ConfigureFpga(bridge.handle, image.data(), static_cast<int32_t>(image.size()));
}

TEST(LinkFpgaLoader, ChunkBoundaries) {
    struct TCase {
        size_t length;
        std::vector<std::tuple<TByteVector, size_t, size_t>> chunks; // header, offset, length
    };
    // A header is 0x10 and then the length minus one, low byte first. A full chunk of 65,536 bytes
    // gives FF FF, the most that 16 bits can hold; the last 1,092 bytes give 1,091 = 0x0443, sent
    // as 43 04. An empty image has no data write at all, since a length of zero cannot be
    // expressed.
    const TCase cases[] = {
        {0, {}},
        {1, {{{0x10, 0x00, 0x00}, 0, 1}}},
        {65'536, {{{0x10, 0xFF, 0xFF}, 0, 65'536}}},
        {65'537, {{{0x10, 0xFF, 0xFF}, 0, 65'536}, {{0x10, 0x00, 0x00}, 65'536, 1}}},
        {132'164,
         {{{0x10, 0xFF, 0xFF}, 0, 65'536},
          {{0x10, 0xFF, 0xFF}, 65'536, 65'536},
          {{0x10, 0x43, 0x04}, 131'072, 1'092}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.length);
        TScriptedBridge bridge;
        AnswerLikeTheEngine(bridge);
        const TByteVector image = TestImage(c.length);
        std::vector<TBridgeCall> chunks;
        for (const auto& [header, offset, length] : c.chunks)
            chunks.push_back(ChunkWrite(header, image, offset, length));

        EXPECT_TRUE(Configure(bridge, image));
        EXPECT_EQ(bridge.calls, SuccessfulLoad(chunks));
        // The engine answers at once, so no wait sleeps and just the loader's two fixed pauses
        // remain.
        EXPECT_EQ(bridge.sleeps, (std::vector<uint32_t>{1, 10}));
    }
}

// A negative length counts as an empty image: the setup and the final pin check still run, and the
// result depends on the pins alone.
TEST(LinkFpgaLoader, NegativeLengthSendsNoData) {
    TScriptedBridge bridge;
    AnswerLikeTheEngine(bridge);
    const TByteVector image = TestImage(4);
    EXPECT_TRUE(ConfigureFpga(bridge.handle, image.data(), -1));
    EXPECT_EQ(bridge.calls, SuccessfulLoad({}));
}

TEST(LinkFpgaLoader, EmbeddedImageGoesOutInThreeChunks) {
    const auto embedded = BuiltInFpgaImage();
    ASSERT_TRUE(embedded);
    // The chunk offsets and headers below hold for this size only, so an image of another size
    // skips the test instead of failing it.
    if (embedded->size() != 132'164)
        GTEST_SKIP() << "a real image of another size is embedded";
    const TByteVector& image = *embedded;

    TScriptedBridge bridge;
    AnswerLikeTheEngine(bridge);
    EXPECT_TRUE(Configure(bridge, image));
    EXPECT_EQ(bridge.calls,
              SuccessfulLoad({ChunkWrite({0x10, 0xFF, 0xFF}, image, 0, 65'536),
                              ChunkWrite({0x10, 0xFF, 0xFF}, image, 65'536, 65'536),
                              ChunkWrite({0x10, 0x43, 0x04}, image, 131'072, 1'092)}));
}

TEST(LinkFpgaLoader, StaleBytesAreDrained4096AtATime) {
    TScriptedBridge bridge;
    AnswerLikeTheEngine(bridge);
    // Each round asks for the count again and reads at most 4096 bytes: 10,000 leaves 5,904, then
    // 1,808, then 0. The echo command may go out only after the queue reports 0, or old bytes
    // would be taken for its answer.
    bridge.queue.assign(10'000, 0xEE);
    EXPECT_TRUE(Configure(bridge, {}));
    EXPECT_EQ(bridge.calls, SuccessfulLoad({}, {QueueCall(10'000), ReadCall(4096), QueueCall(5'904),
                                                ReadCall(4096), QueueCall(1'808), ReadCall(1'808),
                                                QueueCall(0)}));
}

TEST(LinkFpgaLoader, SlowEngineIsAwaited) {
    TScriptedBridge bridge;
    AnswerLikeTheEngine(bridge);
    bridge.answers[{0xAB}].delayMs = 25;
    EXPECT_TRUE(Configure(bridge, {}));
    // Three empty queries 10 ms apart, then the echo has arrived.
    const std::vector<TBridgeCall> expectedStart = {
        ResetCall(),       SetBitModeCall(0x00), SetBitModeCall(0x02), QueueCall(0),
        WriteCall({0xAB}), QueueCall(0),         QueueCall(0),         QueueCall(0),
        QueueCall(2),      QueueCall(2),         ReadCall(2),
    };
    ASSERT_GE(bridge.calls.size(), expectedStart.size());
    EXPECT_EQ(
        std::vector<TBridgeCall>(bridge.calls.begin(), bridge.calls.begin() + expectedStart.size()),
        expectedStart);
    // The first three sleeps belong to the wait for the echo, with queries at 0, 10 and 20 ms
    // finding nothing and the one at 30 ms succeeding. The other two are the fixed pauses, which
    // come after the echo.
    EXPECT_EQ(bridge.sleeps, (std::vector<uint32_t>{10, 10, 10, 1, 10}));
}

// A load whose echo is answered with these bytes, and the calls after the echo's write
// up to the exit.
struct TEchoCase {
    const char* what;
    TByteVector answer;
    bool shortRead; // the echo's FT_Read delivers one byte fewer
    std::vector<TBridgeCall> tail;
};

TEST(LinkFpgaLoader, WrongEchoFails) {
    // A third byte already fails on the count, so nothing is read in that case. The others have
    // the right count and fail on the bytes themselves or on the number of bytes delivered.
    const TEchoCase cases[] = {
        {"a third byte", {0xFA, 0xAB, 0x00}, false, {QueueCall(3), QueueCall(3)}},
        {"wrong second byte", {0xFA, 0xAC}, false, {QueueCall(2), QueueCall(2), ReadCall(2)}},
        {"wrong first byte", {0xFB, 0xAB}, false, {QueueCall(2), QueueCall(2), ReadCall(2)}},
        {"bytes swapped", {0xAB, 0xFA}, false, {QueueCall(2), QueueCall(2), ReadCall(2)}},
        {"one byte read", {0xFA, 0xAB}, true, {QueueCall(2), QueueCall(2), ReadCall(2)}},
    };
    for (const TEchoCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedBridge bridge;
        AnswerLikeTheEngine(bridge);
        bridge.answers[{0xAB}] = {c.answer};
        // Drained bytes that look like the echo must not stand in for a short read.
        bridge.queue = {0xFA, 0xAB};
        // Draining uses up the first read, so the echo's read is the second.
        if (c.shortRead)
            bridge.ShortenRead(2);
        std::vector<TBridgeCall> expected = {
            ResetCall(), SetBitModeCall(0x00), SetBitModeCall(0x02), QueueCall(2),
            ReadCall(2), QueueCall(0),         WriteCall({0xAB})};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // Once the reset has succeeded, a failed load still leaves the bridge in FIFO mode.
        expected.push_back(SetBitModeCall(0x40));

        EXPECT_FALSE(Configure(bridge, TestImage(10)));
        EXPECT_EQ(bridge.calls, expected);
    }
}

// With no answer a wait polls every 10 ms and gives up once 1000 ms have passed, also
// when the tick counter wraps meanwhile.
TEST(LinkFpgaLoader, WaitThatRunsOutFails) {
    // The second start value wraps after 256 ms and the third during the first sleep. Elapsed time
    // must therefore be the unsigned difference of two ticks; comparing with a precomputed end
    // time would go wrong here.
    for (uint32_t start : {0x00100000u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(start);
        TScriptedBridge bridge(start);
        AnswerLikeTheEngine(bridge);
        bridge.answers.erase({0xAB});
        EXPECT_FALSE(Configure(bridge, TestImage(10)));

        std::vector<TBridgeCall> expected = {ResetCall(), SetBitModeCall(0x00),
                                             SetBitModeCall(0x02), QueueCall(0), WriteCall({0xAB})};
        // Queries at 0, 10, up to 1000 ms make 101, with 100 sleeps between them.
        expected.insert(expected.end(), 101, QueueCall(0));
        expected.push_back(SetBitModeCall(0x40));
        EXPECT_EQ(bridge.calls, expected);
        EXPECT_EQ(bridge.sleeps, std::vector<uint32_t>(100, 10));
    }
}

TEST(LinkFpgaLoader, WaitForQueue) {
    struct TCase {
        const char* what;
        uint32_t delayMs;
        bool result;
        size_t sleeps;
    };
    // The queue is checked before the time, so bytes that arrive at exactly 1000 ms still count.
    // At 1001 ms the last query has already been made.
    const TCase cases[] = {
        {"already there", 0, true, 0},
        {"arrives at 990 ms", 990, true, 99},
        {"arrives at 1000 ms", 1000, true, 100},
        {"arrives at 1001 ms", 1001, false, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedBridge bridge;
        bridge.Answer({{0xAA, 0xBB}, c.delayMs});
        EXPECT_EQ(WaitForQueue(bridge.handle, 2), c.result);
        EXPECT_EQ(bridge.sleeps, std::vector<uint32_t>(c.sleeps, 10));
    }

    TScriptedBridge bridge;
    bridge.queue.assign(5, 0);
    // Enough bytes are queued, yet a failing status call ends the wait at once, without a retry or
    // a sleep.
    bridge.FailCall("FT_GetQueueStatus", 1);
    EXPECT_FALSE(WaitForQueue(bridge.handle, 1));
    EXPECT_TRUE(bridge.sleeps.empty());
}

// Only bit 3 of the CBUS pins says done; either way the bridge ends in FIFO mode.
TEST(LinkFpgaLoader, ConfigurationDoneBit) {
    // 0xF7 has every bit but bit 3, and 0x10 has just the neighbouring bit, so neither a test for
    // nonzero nor one for the wrong bit would pass.
    const std::pair<UCHAR, bool> cases[] = {
        {0x08, true}, {0xFF, true}, {0x18, true}, {0xF7, false}, {0x00, false}, {0x10, false},
    };
    for (const auto& [pins, done] : cases) {
        SCOPED_TRACE(int{pins});
        TScriptedBridge bridge;
        AnswerLikeTheEngine(bridge);
        bridge.pins = pins;
        EXPECT_EQ(Configure(bridge, {}), done);
        EXPECT_EQ(bridge.calls, SuccessfulLoad({}));
    }
}

// A failed reset is the one failure after which the mode is not switched, so the list ends with
// the reset itself.
TEST(LinkFpgaLoader, FailedResetTouchesNothingElse) {
    TScriptedBridge bridge;
    AnswerLikeTheEngine(bridge);
    bridge.FailCall("FT_ResetDevice", 1);
    EXPECT_FALSE(Configure(bridge, TestImage(10)));
    TBridgeCall failedReset = ResetCall();
    failedReset.status = kIoError;
    EXPECT_EQ(bridge.calls, std::vector<TBridgeCall>{failedReset});
}

// Each call after the reset fails in turn: the load stops right there, switches to FIFO
// mode and gives false. A failing switch to FIFO mode at the end changes nothing.
TEST(LinkFpgaLoader, EachFailingStepExits) {
    const TByteVector image = TestImage(70'000);
    // The second header is 4,464 - 1 = 4,463 = 0x116F, sent as 6F 11. Two chunks and three stale
    // bytes make the list cover a drain read and a repeated data write as well.
    const std::vector<TBridgeCall> success =
        SuccessfulLoad({ChunkWrite({0x10, 0xFF, 0xFF}, image, 0, 65'536),
                        ChunkWrite({0x10, 0x6F, 0x11}, image, 65'536, 4'464)},
                       {QueueCall(3), ReadCall(3), QueueCall(0)});

    std::map<std::string, int> seen;
    // Starts at 1 because step 0 is the reset, which exits differently.
    for (size_t step = 1; step < success.size(); ++step) {
        const std::string& name = success[step].name;
        // Failures are scripted by call name and occurrence, so the position in the list is turned
        // into a count per name: the second mode switch becomes number 2 of its name.
        const int nth = ++seen[name];
        SCOPED_TRACE(name + " #" + std::to_string(nth));
        TScriptedBridge bridge;
        AnswerLikeTheEngine(bridge);
        bridge.queue.assign(3, 0xEE);
        bridge.FailCall(name, nth);

        std::vector<TBridgeCall> expected(success.begin(), success.begin() + step + 1);
        expected.back().status = kIoError;
        // A failed query delivers no count, so its record has no argument.
        if (name == "FT_GetQueueStatus")
            expected.back().args.clear();
        // The last step is the switch to FIFO mode itself; its failure adds no second switch and
        // the load still gives true.
        const bool last = step + 1 == success.size();
        if (!last)
            expected.push_back(SetBitModeCall(0x40));

        EXPECT_EQ(Configure(bridge, image), last);
        EXPECT_EQ(bridge.calls, expected);
    }
}

} // namespace
