#pragma once
// Shared set-up for the simulator tests: a fresh simulator, the programmer opened,
// and helpers that write and read exact bytes.
#include "SimCommon.h"
#include "SimEntryPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
