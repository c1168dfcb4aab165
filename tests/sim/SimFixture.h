#pragma once
// Shared set-up for the simulator tests: a fresh simulator, the programmer opened,
// and helpers that write and read exact bytes.
#include "SimEntryPoints.h"
#include "ZorvaSim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kProgrammerVid = 0xA600;
inline constexpr uint32_t kProgrammerPid = 0xA003;
inline constexpr uint8_t kModeReset = 0x00;
inline constexpr uint8_t kModeMpsse = 0x02;
inline constexpr uint8_t kModeCbus = 0x20;
inline constexpr uint8_t kModeFifo = 0x40;
inline constexpr uint32_t kPlaceholderLength = 132164;

// A placeholder image of the given length: magic, length, filler, CRC-32.
Bytes MakePlaceholder(uint32_t length);
// The CRC-32 of IEEE 802.3, bit by bit.
uint32_t ReferenceCrc32(const uint8_t* data, size_t count);
// Rewrites the last four bytes to the CRC of everything before them.
void Reseal(Bytes& image);

// Names parameterised tests after their case's name member.
struct CaseName {
    template <typename Info> std::string operator()(const Info& testInfo) const {
        return testInfo.param.name;
    }
};

// How a test arms a fault of the board: through the zsim_* calls, or through the
// environment variables that runs of the real program use.
enum class Route { ControlCalls, Environment };

// Names tests parameterised by a case and a route.
struct CaseAndRouteName {
    template <typename Info> std::string operator()(const Info& testInfo) const {
        bool environment = std::get<1>(testInfo.param) == Route::Environment;
        return std::string(std::get<0>(testInfo.param).name) +
               (environment ? "_Environment" : "_ControlCalls");
    }
};

using Variables = std::vector<std::pair<const char*, const char*>>;

// Sets the variables (a null value leaves one unset), resets the simulator so that
// it reads them, and returns what it wrote to standard error meanwhile.
std::string ResetWithEnvironment(const Variables& variables);

// The MPSSE command that clocks count data bytes out, with the bytes.
Bytes ClockOut(const uint8_t* data, size_t count);

// Removes every ZORVA_SIM_* variable this suite uses, so a caller's environment
// cannot change the results.
void ClearSimEnvironment();

struct Event {
    std::string name;
    uint32_t status;
    Bytes bytes;
    bool operator==(const Event&) const = default;
};
std::vector<Event> TraceEvents();
void PrintTo(const Event& event, std::ostream* os);

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // FT_SetVIDPID for the programmer, then FT_Open of index 0.
    void* OpenProgrammer();
    // FT_Write of all bytes; expects FT_OK and every byte written.
    void Write(const Bytes& bytes);
    // Queries the queue once and reads whatever it reports.
    Bytes ReadQueued();
    // Writes, then reads what came back.
    Bytes Exchange(const Bytes& bytes) {
        Write(bytes);
        return ReadQueued();
    }
    void SetMode(uint8_t mode);
    // The loader's pin and data sequence for image, ending in CBUS mode.
    void LoadImage(const Bytes& image, size_t chunk = 65536);
    // The done pin as the CBUS read shows it.
    uint8_t CbusPins();
    // A configured programmer in FIFO mode, ready for the command stream.
    void BringUp();

    void* handle_ = nullptr;
};
