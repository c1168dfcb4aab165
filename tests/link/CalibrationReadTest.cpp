/*
 * Checks the calibration read at three levels: the request's bytes, the decoding of a reply, and
 * the exchange that joins them over a bridge. A sample memory block is encoded as a reply, then
 * handed straight to the decoder or queued by the scripted bridge when exactly the request's bytes
 * are written. The bridge records calls and sleeps, so the tests can compare the order of write,
 * queue query and read as well as the result. Records start out with marker values wherever a
 * failure must leave them unchanged.
 */
#include "link/CalibrationRead.h"

#include "ScriptedBridge.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using TMemory = std::array<uint8_t, 36>; // addresses 32..67
using TReply = std::array<uint8_t, kCalibrationReplyLength>;

// Each memory byte as opMemRead answers it: bits 6..0, then bit 7 in bit 0.
TReply ReplyFor(const TMemory& memory) {
    TReply reply{};
    for (size_t i = 0; i < memory.size(); ++i) {
        // Memory byte 0xFC becomes the pair 0x7C, 0x01. Bit 7 stays clear in both, as the decoder
        // requires of a valid reply.
        reply[2 * i] = memory[i] & 0x7F;
        reply[2 * i + 1] = memory[i] >> 7;
    }
    return reply;
}

// Stores the low byte first: -1000 is 0xFC18, so address 48 gets 0x18 and address 49 gets 0xFC.
// The address must lie in 32..66, since the index is not checked.
void Put16(TMemory& memory, int address, int16_t value) {
    memory[address - 32] = static_cast<uint8_t>(value);
    memory[address - 31] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// A block with a distinct value in every field and other bytes around them.
TMemory SampleMemory() {
    TMemory memory;
    // The filler runs from 0xA0 to 0xC3, so a field decoded from a wrong address picks up a
    // visible value instead of a zero. It has to go in before the fields, which overwrite their
    // own bytes.
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(0xA0 + i);
    Put16(memory, 40, 101);
    Put16(memory, 42, 612);
    Put16(memory, 48, -1000);
    Put16(memory, 50, 1010);
    Put16(memory, 52, 23);
    Put16(memory, 54, 987);
    // This value and the next are the limits of a signed 16-bit field.
    Put16(memory, 56, 32767);
    Put16(memory, 58, -32768);
    // Unequal bytes reveal a swap: read high byte first, this would be 0x0201.
    Put16(memory, 60, 0x0102);
    Put16(memory, 62, 4040);
    return memory;
}

const TCalibration kSampleCalibration{101, 612, -1000, 1010, 23, 987, 32767, -32768, 0x0102, 4040};
// Each marker differs from the sample's value in the same field, so a record that was filled only
// in part cannot pass as untouched.
const TCalibration kUntouched{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10};

bool SameFields(const TCalibration& a, const TCalibration& b) {
    return a.CvppRaw0mA == b.CvppRaw0mA && a.CvppRaw100mA == b.CvppRaw100mA &&
           a.VddRaw0V == b.VddRaw0V && a.VddRaw5V == b.VddRaw5V && a.VppRaw0V == b.VppRaw0V &&
           a.VppRaw20V == b.VppRaw20V && a.VddDac0V == b.VddDac0V && a.VddDac5V == b.VddDac5V &&
           a.VppDac0V == b.VppDac0V && a.VppDac20V == b.VppDac20V;
}

TByteVector RequestBytes() {
    const auto request = CalibrationRequest();
    return {request.begin(), request.end()};
}

TEST(LinkCalibrationRequest, SelectsAndReadsEveryAddress) {
    const TByteVector request = RequestBytes();
    ASSERT_EQ(request.size(), 216u);
    // Address 32: 32 >> 6 is 0, giving 0x80, and 32 * 2 + 1 is 65 (0x41), giving 0xC1. The added 1
    // is bit 7 of 0x93, which moves into this group.
    EXPECT_EQ(TByteVector(request.begin(), request.begin() + 6),
              (TByteVector{0x21, 0x80, 0x80, 0xC1, 0x93, 0x25}));
    // Address 67 needs the upper group: 67 >> 6 is 1, giving 0x81, and 135 & 0x7F is 7, giving
    // 0x87.
    EXPECT_EQ(TByteVector(request.end() - 6, request.end()),
              (TByteVector{0x21, 0x80, 0x81, 0x87, 0x93, 0x25}));
    for (int address = 32; address <= 67; ++address) {
        // The word 0x93 + address * 256 in 7-bit groups, then opMemRead.
        const TByteVector group = {0x21,
                                   0x80,
                                   static_cast<uint8_t>(0x80 + (address >> 6)),
                                   static_cast<uint8_t>(0x80 + ((address * 2 + 1) & 0x7F)),
                                   0x93,
                                   0x25};
        // Six request bytes per address, so the 36 addresses fill the 216 bytes exactly.
        const auto at = request.begin() + (address - 32) * 6;
        EXPECT_EQ(TByteVector(at, at + 6), group) << "address " << address;
    }
}

TEST(LinkCalibrationDecode, FieldsComeFromTheirAddresses) {
    TCalibration calibration = kUntouched;
    EXPECT_TRUE(DecodeCalibrationReply(ReplyFor(SampleMemory()).data(), calibration));
    EXPECT_TRUE(SameFields(calibration, kSampleCalibration));
}

TEST(LinkCalibrationDecode, SignExtendsAndIgnoresUnusedReplyBits) {
    TReply reply{};
    // The pair of address 48 starts at reply byte 32. Together with address 49 it makes 0xFC18,
    // which is -1000 only if the 16 bits are sign-extended.
    reply[(48 - 32) * 2] = 0x18;     // address 48: 0x18
    reply[(49 - 32) * 2] = 0x7C;     // address 49: 0xFC, bit 7 from
    reply[(49 - 32) * 2 + 1] = 0x7F; // bit 0 here; bits 6..1 mean nothing
    TCalibration calibration;
    ASSERT_TRUE(DecodeCalibrationReply(reply.data(), calibration));
    EXPECT_EQ(calibration.VddRaw0V, -1000);
    EXPECT_EQ(calibration.VddRaw5V, 0);
}

TEST(LinkCalibrationDecode, AnyBit7FailsAndLeavesEveryField) {
    // Byte 36 starts the pair of address 50; earlier fields must stay untouched too.
    for (size_t position : {0u, 1u, 36u, 37u, 70u, 71u}) {
        TReply reply = ReplyFor(SampleMemory());
        // Bytes 0, 1, 70 and 71 belong to addresses 32 and 67, which hold no field, so the check
        // has to cover the whole reply and not just the bytes that are used.
        reply[position] |= 0x80;
        TCalibration calibration = kUntouched;
        EXPECT_FALSE(DecodeCalibrationReply(reply.data(), calibration)) << "byte " << position;
        EXPECT_TRUE(SameFields(calibration, kUntouched)) << "byte " << position;
    }
}

TByteVector SampleReply() {
    const TReply reply = ReplyFor(SampleMemory());
    return {reply.begin(), reply.end()};
}

TEST(LinkReadCalibration, ReadsTheBlock) {
    TScriptedBridge bridge;
    bridge.answers[RequestBytes()] = {SampleReply()};
    TCalibration calibration = kUntouched;
    EXPECT_TRUE(ReadCalibration(calibration, bridge.handle));
    EXPECT_TRUE(SameFields(calibration, kSampleCalibration));
    EXPECT_EQ(bridge.calls,
              (std::vector<TBridgeCall>{WriteCall(RequestBytes()), QueueCall(72), ReadCall(72)}));
    // All 72 bytes are there at the first query, so no wait is needed.
    EXPECT_TRUE(bridge.sleeps.empty());
}

TEST(LinkReadCalibration, WaitsForTheWholeReply) {
    TScriptedBridge bridge;
    bridge.answers[RequestBytes()] = {SampleReply(), 500};
    TCalibration calibration = kUntouched;
    EXPECT_TRUE(ReadCalibration(calibration, bridge.handle));
    EXPECT_TRUE(SameFields(calibration, kSampleCalibration));
    // The reply is held back for 500 ms and the reader polls every 5 ms, hence 100 sleeps.
    EXPECT_EQ(bridge.sleeps, std::vector<uint32_t>(100, 5));
}

// 71 bytes never make a reply: the read gives up after 1000 ms, also across a wrap of
// the tick counter, and leaves the bytes queued.
TEST(LinkReadCalibration, TimeoutLeavesTheBytesQueued) {
    // The second start carries the counter past 0x7FFFFFFF during the wait, and the third wraps it
    // to zero after 256 ms. Elapsed time must therefore come from an unsigned difference, not from
    // comparing against an end time.
    for (uint32_t start : {0x00100000u, 0x7FFFFF00u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        TScriptedBridge bridge(start);
        TByteVector partial = SampleReply();
        partial.pop_back();
        bridge.answers[RequestBytes()] = {partial};
        TCalibration calibration = kUntouched;
        EXPECT_FALSE(ReadCalibration(calibration, bridge.handle));
        EXPECT_TRUE(SameFields(calibration, kUntouched));

        std::vector<TBridgeCall> expected = {WriteCall(RequestBytes())};
        // One query comes before the first sleep and one follows each of the 200 sleeps, so the
        // queue is looked at once more when the 1000 ms are over.
        expected.insert(expected.end(), 201, QueueCall(71));
        EXPECT_EQ(bridge.calls, expected);
        EXPECT_EQ(bridge.sleeps, std::vector<uint32_t>(200, 5));
        // No read was issued, so the partial reply is still there in full.
        EXPECT_EQ(bridge.queue.size(), 71u);
    }
}

TEST(LinkReadCalibration, FailuresLeaveTheRecord) {
    TBridgeCall failedWrite = WriteCall(RequestBytes());
    failedWrite.status = kIoError;
    TBridgeCall failedRead = ReadCall(72);
    failedRead.status = kIoError;
    struct TCase {
        const char* what;
        std::string failing; // entry point whose first call fails
        bool shortRead;
        TByteVector reply;
        std::vector<TBridgeCall> calls;
    };
    // Byte 36 starts the pair of address 50. The reply has its full length and is read without
    // error, so only the decoder can reject it.
    TByteVector invalid = SampleReply();
    invalid[36] |= 0x80;
    const TCase cases[] = {
        {"write fails", "FT_Write", false, SampleReply(), {failedWrite}},
        {"read fails",
         "FT_Read",
         false,
         SampleReply(),
         {WriteCall(RequestBytes()), QueueCall(72), failedRead}},
        {"short read",
         "",
         true,
         SampleReply(),
         {WriteCall(RequestBytes()), QueueCall(72), ReadCall(72)}},
        {"bit 7 in the 37th byte",
         "",
         false,
         invalid,
         {WriteCall(RequestBytes()), QueueCall(72), ReadCall(72)}},
    };
    // Each case gets a bridge of its own, because the call numbers given to it count from its
    // first call.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedBridge bridge;
        bridge.answers[RequestBytes()] = {c.reply};
        if (!c.failing.empty())
            bridge.FailCall(c.failing, 1);
        // The recorded call looks like that of a good read, so the shortfall shows only in the
        // number of bytes delivered.
        if (c.shortRead)
            bridge.ShortenRead(1);
        TCalibration calibration = kUntouched;
        EXPECT_FALSE(ReadCalibration(calibration, bridge.handle));
        EXPECT_TRUE(SameFields(calibration, kUntouched));
        EXPECT_EQ(bridge.calls, c.calls);
    }
}

TEST(LinkReadCalibration, FailedQueueQueryOnlyDelays) {
    TScriptedBridge bridge;
    bridge.answers[RequestBytes()] = {SampleReply()};
    bridge.FailCall("FT_GetQueueStatus", 1);
    TCalibration calibration = kUntouched;
    EXPECT_TRUE(ReadCalibration(calibration, bridge.handle));
    EXPECT_TRUE(SameFields(calibration, kSampleCalibration));
    // A failed query is recorded without a count. The reader treats it like an incomplete queue:
    // it sleeps 5 ms and asks again.
    TBridgeCall failedQuery = QueueCall(0);
    failedQuery.args.clear();
    failedQuery.status = kIoError;
    EXPECT_EQ(bridge.calls, (std::vector<TBridgeCall>{WriteCall(RequestBytes()), failedQuery,
                                                      QueueCall(72), ReadCall(72)}));
    EXPECT_EQ(bridge.sleeps, std::vector<uint32_t>{5});
}

} // namespace
