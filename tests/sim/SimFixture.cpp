#include "SimFixture.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <ostream>

uint32_t ReferenceCrc32(const uint8_t* data, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

static void PutLittleEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void Reseal(Bytes& image) {
    size_t body = image.size() - 4;
    PutLittleEndian(image.data() + body, ReferenceCrc32(image.data(), body));
}

Bytes MakePlaceholder(uint32_t length) {
    Bytes image(length);
    std::memcpy(image.data(), "ZRVAFPGA", 8);
    PutLittleEndian(image.data() + 8, length);
    for (size_t i = 12; i < length; ++i)
        image[i] = uint8_t(i * 7 % 251);
    Reseal(image);
    return image;
}

Bytes ClockOut(const uint8_t* data, size_t count) {
    Bytes command(3 + count);
    command[0] = 0x10;
    command[1] = uint8_t((count - 1) & 0xFF);
    command[2] = uint8_t((count - 1) >> 8);
    std::copy_n(data, count, command.begin() + 3);
    return command;
}

void ClearSimEnvironment() {
    for (const char* name :
         {"ZORVA_SIM_DEVICES", "ZORVA_SIM_TRACE", "ZORVA_SIM_BUTTON", "ZORVA_SIM_INPUTS",
          "ZORVA_SIM_FAULT", "ZORVA_SIM_FAULT_AFTER", "ZORVA_SIM_UNPLUG_AFTER", "ZORVA_SIM_STUCK",
          "ZORVA_SIM_SHORT", "ZORVA_SIM_VDD_GAIN", "ZORVA_SIM_VDD_OFFSET_MV", "ZORVA_SIM_VPP_GAIN",
          "ZORVA_SIM_VPP_OFFSET_MV", "ZORVA_SIM_VPP_LOAD_MA"})
        unsetenv(name);
}

std::string ResetWithEnvironment(const Variables& variables) {
    for (auto [name, value] : variables)
        if (value)
            setenv(name, value, 1);
    ::testing::internal::CaptureStderr();
    zsim_reset();
    return ::testing::internal::GetCapturedStderr();
}

std::vector<Event> TraceEvents() {
    std::vector<Event> events;
    for (size_t i = 0; i < zsim_event_count(); ++i) {
        Bytes bytes(zsim_event_bytes(i, nullptr, 0));
        zsim_event_bytes(i, bytes.data(), bytes.size());
        events.push_back({zsim_event_name(i), zsim_event_status(i), bytes});
    }
    return events;
}

void PrintTo(const Event& event, std::ostream* os) {
    *os << event.name << " -> " << event.status;
    for (uint8_t b : event.bytes)
        *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << int(b) << std::dec;
}

void SimTest::SetUp() {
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
    Write({0x82, 0x00, 0x80}); // program pin low
    Write({0x82, 0x80, 0x80}); // and high again: the FPGA takes an image
    for (size_t at = 0; at < image.size(); at += chunk)
        Write(ClockOut(image.data() + at, std::min(chunk, image.size() - at)));
    SetMode(kModeCbus);
}

uint8_t SimTest::CbusPins() {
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
    zsim_clear_trace();
}
