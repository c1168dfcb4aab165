#pragma once
// The bench opened on the simulator, with every event it told recorded at its place in
// the simulator's trace: the fixture of the bench's tests on either backend.
#include "ExpectedBytes.h"
#include "SimCommon.h"
#include "link/Bench.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// An event as told, and how many simulator events had happened by then.
struct TToldEvent {
    TBenchEvent event;
    size_t traceMark;
};

// A point in the run: the simulator's events and the bench's events so far.
struct TRunMark {
    size_t trace;
    size_t events;
};

class LinkBench : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the simulated programmer as a start would ("start"); fails the test otherwise.
    void OpenOrFail();
    // Runs the bench's waves, calling between after each cycle (the first is 1).
    void RunWaves(const std::function<void(int cycle)>& between);

    TRunMark Mark() const;
    // The texts of the events told since the mark.
    std::vector<std::string> TextsSince(TRunMark mark) const;
    // The events told and the writes made since the mark, one line each, in the order they
    // happened: an event as its text ("reading" for a reading), a write as its bytes
    // ("21 80 80 89 94").
    std::vector<std::string> Timeline(TRunMark mark) const;

    std::vector<uint8_t> image_;
    TBench bench_;
    std::vector<TToldEvent> told_;
};

// "21 80 80 89 94"
std::string HexLine(const TWrite& bytes);
// The lines of writes, for expected timelines.
std::vector<std::string> HexLines(const TWrites& writes);
// Parts of an expected timeline, one after the other.
std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts);
