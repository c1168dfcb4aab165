/*
 * Takes the simulated programmer from a cleared environment to a configured device in FIFO mode,
 * and moves exact bytes through it. BringUp opens the device if handle_ is still null, loads an
 * image over MPSSE, checks the done pin in CBUS mode and only then enters FIFO mode. The other
 * helpers work on the shared handle_, so one must be open before they run.
 */
#include "SimFixture.h"

#include "TestEnvironment.h"

#include <cstdlib>

#include <algorithm>

void SimTest::SetUp() {
    // The variables go first because zsim_reset reads them.
    ClearSimEnvironment();
    zsim_reset();
}

void SimTest::TearDown() {
    ClearSimEnvironment();
    zsim_reset();
}

void* SimTest::OpenProgrammer() {
    FT_SetVIDPID(kProgrammerVid, kProgrammerPid);
    void* handle = nullptr;
    EXPECT_EQ(FT_Open(0, &handle), 0u);
    handle_ = handle;
    return handle;
}

void SimTest::Write(const Bytes& bytes) {
    uint32_t written = 0;
    ASSERT_EQ(
        FT_Write(handle_, const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), &written),
        0u);
    ASSERT_EQ(written, bytes.size());
}

Bytes SimTest::ReadQueued() {
    uint32_t queued = 0;
    EXPECT_EQ(FT_GetQueueStatus(handle_, &queued), 0u);
    Bytes bytes(queued);
    uint32_t read = 0;
    EXPECT_EQ(FT_Read(handle_, bytes.data(), queued, &read), 0u);
    bytes.resize(read);
    return bytes;
}

void SimTest::SetMode(uint8_t mode) {
    ASSERT_EQ(FT_SetBitMode(handle_, 0, mode), 0u);
}

void SimTest::LoadImage(const Bytes& image, size_t chunk) {
    SetMode(kModeReset);
    SetMode(kModeMpsse);
    Write(kProgramPinLow);
    Write(kProgramPinHigh); // the FPGA takes an image
    for (size_t at = 0; at < image.size(); at += chunk)
        Write(ClockOut(image.data() + at, std::min(chunk, image.size() - at)));
    SetMode(kModeCbus);
}

uint8_t SimTest::CbusPins() {
    // A value no test expects, so a call that leaves pins untouched cannot pass.
    uint8_t pins = 0xEE;
    EXPECT_EQ(FT_GetBitMode(handle_, &pins), 0u);
    return pins;
}

void SimTest::BringUp() {
    if (!handle_)
        OpenProgrammer();
    LoadImage(MakePlaceholder(kPlaceholderLength));
    ASSERT_EQ(CbusPins(), 0x08);
    SetMode(kModeFifo);
    // Drops the trace of the bring-up, so a test sees only its own traffic.
    zsim_clear_trace();
}

std::string ResetWithEnvironment(const Variables& variables) {
    for (auto [name, value] : variables)
        if (value)
            SetVariable(name, value);
    ::testing::internal::CaptureStderr();
    zsim_reset();
    return ::testing::internal::GetCapturedStderr();
}
