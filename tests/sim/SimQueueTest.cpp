// The receive queue: what a read takes, stray bytes, replies in pieces, clearing.
#include "SimFixture.h"
#include "SimStreamBytes.h"

namespace {


class SimQueue : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        BringUp();
    }
    uint32_t Queued() {
        // A filler that cannot pass for a real count if the call leaves it untouched.
        uint32_t queued = 0xDEAD;
        EXPECT_EQ(FT_GetQueueStatus(handle_, &queued), 0u);
        return queued;
    }
    // Unlike ReadQueued, asks for a count without querying first. Split replies depend on this,
    // since each query reveals another piece. The result shrinks to what was delivered.
    Bytes Read(uint32_t count) {
        Bytes bytes(count);
        uint32_t read = 0xDEAD;
        EXPECT_EQ(FT_Read(handle_, bytes.data(), count, &read), 0u);
        bytes.resize(read);
        return bytes;
    }
};

TEST_F(SimQueue, ReadTakesAtMostWhatIsQueued) {
    // Each of the two commands answers with one byte, so asking for 9 after the first read yields
    // just the second.
    Write({0x16, 0x24});
    EXPECT_EQ(Read(1), (Bytes{0x00}));
    EXPECT_EQ(Read(9), (Bytes{0x00}));
    EXPECT_EQ(Read(9), Bytes{});
}

TEST_F(SimQueue, StrayBytesComeBeforeLaterReplies) {
    const uint8_t stray[] = {0x55, 0xAA};
    zsim_add_stray_bytes(stray, 2);
    zsim_press_button(1);
    Write({0x16});
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(Read(3), (Bytes{0x55, 0xAA, 0x10}));
}

TEST_F(SimQueue, SplitReplyIsRevealedOnePiecePerQuery) {
    zsim_split_next_reply(3);
    Write(kStatusPoll);
    // Counts the held pieces too, whereas FT_GetQueueStatus reports only what has been revealed.
    EXPECT_EQ(zsim_queued_bytes(), 9u);
    EXPECT_EQ(Read(9), Bytes{}) << "nothing is revealed before a query";
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(Queued(), 6u);
    EXPECT_EQ(Read(9).size(), 6u);
    // Six bytes were read, so the last piece of three is all that remains, and a further query has
    // nothing to add.
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(Queued(), 3u);
}

TEST_F(SimQueue, SplitAppliesToOneReplyAndLaterBytesWaitBehindIt) {
    zsim_split_next_reply(2);
    // The three one-byte answers to one write count as one reply and split into 2 + 1. The second
    // query reveals the held byte and the later whole one, giving 4.
    Write({0x24, 0x2C, 0x16});
    Write({0x16}); // arrives whole, but after the held piece
    EXPECT_EQ(Queued(), 2u);
    EXPECT_EQ(Queued(), 4u);
    EXPECT_EQ(Read(9).size(), 4u);
    Write({0x16});
    EXPECT_EQ(Queued(), 1u);
}

TEST_F(SimQueue, MorePiecesThanBytesGivesOneBytePerQuery) {
    // Two bytes cannot fill five pieces; the surplus pieces vanish and cause no empty queries.
    zsim_split_next_reply(5);
    Write({0x16, 0x24});
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(Queued(), 2u);
    EXPECT_EQ(Queued(), 2u);
}

TEST_F(SimQueue, ResetDeviceAndReceivePurgeEmptyIt) {
    const uint8_t stray[] = {1, 2, 3};
    zsim_add_stray_bytes(stray, 3);
    EXPECT_EQ(FT_Purge(handle_, 2), 0u) << "transmit purge leaves the receive queue";
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(FT_Purge(handle_, 1), 0u);
    EXPECT_EQ(Queued(), 0u);
    zsim_add_stray_bytes(stray, 3);
    EXPECT_EQ(FT_ResetDevice(handle_), 0u);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(zsim_bit_mode(), kModeFifo) << "a reset keeps the mode";
}

TEST_F(SimQueue, AHostThatNeverReadsFillsItOnlyToItsCapacity) {
    Bytes requests(100000, 0x16);
    // Each request asks for one byte, so this write alone overfills the queue. Write still expects
    // every byte to be accepted: surplus replies are lost without failing the sender.
    Write(requests);
    Write(requests);
    EXPECT_EQ(Queued(), 65536u);
}

} // namespace
