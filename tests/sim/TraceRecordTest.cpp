// The simulator's record of calls in memory: kept for a test that reads it, and not
// grown without end in a run that nobody reads (the real program against the simulator).
#include "Trace.h"

#include <gtest/gtest.h>

namespace {

void RecordCalls(zsim::Trace& trace, size_t calls) {
    const uint8_t request[9] = {0x24, 0x2C, 0x16, 0x29, 0x80, 0x29, 0x81, 0x29, 0x83};
    for (size_t i = 0; i < calls; ++i)
        trace.Record("FT_Write", 0, request, sizeof request);
}

TEST(SimTraceRecord, NobodyReadingItKeepsItFromGrowing) {
    zsim::Trace unread;
    RecordCalls(unread, zsim::Trace::kMaxUnreadEvents + 5000);
    EXPECT_EQ(unread.Count(), zsim::Trace::kMaxUnreadEvents);
    // Once read, it goes on.
    RecordCalls(unread, 3);
    EXPECT_EQ(unread.Count(), zsim::Trace::kMaxUnreadEvents + 3);
}

TEST(SimTraceRecord, AReaderKeepsItAllAlsoAfterAClear) {
    zsim::Trace read;
    EXPECT_EQ(read.Count(), 0u);
    RecordCalls(read, zsim::Trace::kMaxUnreadEvents + 5000);
    EXPECT_EQ(read.Count(), zsim::Trace::kMaxUnreadEvents + 5000);
    read.Clear();
    RecordCalls(read, zsim::Trace::kMaxUnreadEvents + 1);
    EXPECT_EQ(read.Count(), zsim::Trace::kMaxUnreadEvents + 1);
    EXPECT_EQ(read.At(0).bytes.size(), 9u);
}

} // namespace
