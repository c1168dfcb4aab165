// The read rule every "exactly this many bytes" exchange uses: the library's status and a
// full count, both.
#include "ScriptedBridge.h"

#include "bridge/BridgeIo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BridgeReadAll, OnlyAWholeReadCounts) {
    struct TCase {
        const char* what;
        DWORD count;
        bool fail;
        bool shorten;
        bool whole;
    };
    const TCase cases[] = {
        {"every byte", 4, false, false, true},
        {"one byte short", 4, false, true, false},
        {"the library refuses", 4, true, false, false},
        {"nothing asked, nothing read", 0, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedBridge bridge;
        // Four bytes are waiting, enough for each row, so a read falls short only through the
        // fault its row sets.
        bridge.queue = {0x11, 0x22, 0x33, 0x44};
        if (c.fail)
            bridge.FailCall("FT_Read", 1);
        if (c.shorten)
            bridge.ShortenRead(1);
        std::vector<uint8_t> buffer(4, 0);
        EXPECT_EQ(ReadAll(bridge.handle, buffer.data(), c.count), c.whole);
        // The whole call list is compared, so a second FT_Read after a short or refused one would
        // fail the test. The short row expects FT_OK in the record, which leaves the count alone
        // to tell that the read was not whole.
        EXPECT_EQ(bridge.calls, std::vector<TBridgeCall>{[&] {
                      TBridgeCall read = ReadCall(c.count);
                      read.status = c.fail ? kIoError : FT_OK;
                      return read;
                  }()});
        // The row that asks for 0 bytes is whole too, but leaves the buffer at zeros.
        if (c.whole && c.count == 4) {
            EXPECT_EQ(buffer, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
        }
    }
}

} // namespace
