// The record of calls: in memory for tests, and the trace file for real runs.
#include "SimFixture.h"
#include "TemporaryPaths.h"
#include "TestEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using SimTrace = SimTest;

// The first two events come from OpenProgrammer. A failed call is recorded too: the write on a
// null handle has status 1 and still keeps its bytes. Bytes are held for writes alone, so the
// FT_Read entry is empty although the read delivered two.
TEST_F(SimTrace, RecordsEveryCallInOrderWithStatusAndWrittenBytes) {
    void* handle = OpenProgrammer();
    uint8_t command[1] = {0xAB};
    uint8_t reply[2];
    uint32_t n = 0;
    FT_SetBitMode(handle, 0, kModeMpsse);
    FT_Write(handle, command, 1, &n);
    FT_GetQueueStatus(handle, &n);
    FT_Read(handle, reply, 2, &n);
    FT_Write(nullptr, command, 1, &n);
    FT_Close(handle);
    EXPECT_EQ(TraceEvents(), (std::vector<Event>{{"FT_SetVIDPID", 0, {}},
                                                 {"FT_Open", 0, {}},
                                                 {"FT_SetBitMode", 0, {}},
                                                 {"FT_Write", 0, {0xAB}},
                                                 {"FT_GetQueueStatus", 0, {}},
                                                 {"FT_Read", 0, {}},
                                                 {"FT_Write", 1, {0xAB}},
                                                 {"FT_Close", 0, {}}}));
    zsim_clear_trace();
    EXPECT_EQ(zsim_event_count(), 0u);
}

TEST_F(SimTrace, EventBytesReportTheFullLengthWhateverTheCapacity) {
    void* handle = OpenProgrammer();
    uint8_t data[5] = {1, 2, 3, 4, 5};
    uint32_t n = 0;
    FT_Write(handle, data, 5, &n);
    size_t last = zsim_event_count() - 1;
    // The third byte is a guard: with a capacity of 2 it must keep its 0xEE. The return value is
    // the full length of 5, so a caller can see that it got less than there is.
    uint8_t out[3] = {0, 0, 0xEE};
    EXPECT_EQ(zsim_event_bytes(last, out, 2), 5u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0xEE) << "nothing past the capacity";
    // One past the last event is a legal question. It gives a length of 0 and an empty name, not a
    // null pointer.
    EXPECT_EQ(zsim_event_bytes(last + 1, out, 3), 0u);
    EXPECT_STREQ(zsim_event_name(last + 1), "");
}

class SimTraceFile : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        path_ = NewTemporaryFile("zsim-trace");
        ASSERT_FALSE(path_.empty());
        // Gives the file a line of its own before the simulator opens it, so a trace that
        // truncated instead of appending would lose it. The stream is a temporary and closes the
        // file at the end of the statement.
        std::ofstream(path_, std::ios::binary) << "earlier run\n";
    }
    void TearDown() override {
        SimTest::TearDown();
        std::remove(path_.c_str());
    }
    // Reads the file while the simulator may still have it open, as in the test below. That works
    // only because each line is in the file by the time its call returns.
    std::string FileText() {
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path_;
};

TEST_F(SimTraceFile, AppendsOneLinePerCall) {
    SetVariable("ZORVA_SIM_TRACE", path_.c_str());
    // The variable takes effect at the reset, so it is set before and the trace covers the calls
    // from OpenProgrammer on.
    zsim_reset();
    void* handle = OpenProgrammer();
    uint32_t n = 0;
    uint8_t buffer[40];
    FT_SetBitMode(handle, 0, kModeMpsse);
    buffer[0] = 0xAB;
    FT_Write(handle, buffer, 1, &n);
    FT_GetQueueStatus(handle, &n);
    FT_Read(handle, buffer, 2, &n);
    FT_SetBitMode(handle, 0, kModeFifo);
    // Forty equal bytes are more than a line shows. The trace prints the first 32 and then the
    // true length, "... (40 bytes)".
    std::fill(std::begin(buffer), std::end(buffer), 0x50);
    FT_Write(handle, buffer, 40, &n);
    // Cuts the next write to one byte. The call still returns 0, so the line gets "wrote 1" added,
    // and it lists both bytes the caller passed.
    zsim_short_write(1);
    FT_Write(handle, buffer, 2, &n);
    FT_Close(handle);
    // The second close uses a handle that is already gone, which must give status 1 and a line of
    // its own.
    FT_Close(handle);

    std::string first32;
    for (int i = 0; i < 32; ++i)
        first32 += i ? " 50" : "50";
    EXPECT_EQ(FileText(), "earlier run\n"
                          "FT_SetVIDPID A600 A003 -> 0\n"
                          "FT_Open 0 -> 0\n"
                          "FT_SetBitMode 0 2 -> 0\n"
                          "FT_Write AB -> 0\n"
                          "FT_GetQueueStatus -> 0 2\n"
                          "FT_Read 2 -> 0 read 2: FA AB\n"
                          "FT_SetBitMode 0 40 -> 0\n"
                          "FT_Write " +
                              first32 +
                              " ... (40 bytes) -> 0\n"
                              "FT_Write 50 50 -> 0 wrote 1\n"
                              "FT_Close -> 0\n"
                              "FT_Close -> 1\n");
}

TEST_F(SimTraceFile, WarnsWhenTheFileCannotBeWritten) {
    const std::string directory = path_ + ".d";
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    struct TCase {
        std::string path;
        std::string warning;
    };
    // A path that works gives no warning. The others fail in two ways: a folder on the way that
    // does not exist, and a path that is itself a directory. The texts are the system's own for
    // these errors.
    const TCase cases[] = {
        {path_, ""},
        {directory + "/missing/trace",
         "zorva-sim: cannot write the trace file \"" + directory +
             "/missing/trace\": No such file or directory\n"},
        {directory,
         "zorva-sim: cannot write the trace file \"" + directory + "\": Is a directory\n"},
    };
    for (const TCase& c : cases) {
        SetVariable("ZORVA_SIM_TRACE", c.path.c_str());
        // The capture has to start before the reset, because the reset opens the file and prints
        // the warning.
        testing::internal::CaptureStderr();
        zsim_reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.path;
    }
    // Unset and reset before the directory goes, so the simulator no longer works with a path in
    // it. The failed case created no "missing" folder, so the directory is empty and can be
    // removed.
    UnsetVariable("ZORVA_SIM_TRACE");
    zsim_reset();
    std::filesystem::remove(directory);
}

} // namespace
