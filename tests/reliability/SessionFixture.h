#pragma once
// Runs the scripted session in the window against the simulator, with one thing made
// to go wrong, and records what each step wrote and showed.
#include "FailureModel.h"
#include "FormFixture.h"
#include "Session.h"

#include "platform/Clock.h"

#include <functional>
#include <string>
#include <vector>

struct TStepRecord {
    size_t firstEvent = 0; // the simulator's trace positions the step spans
    size_t endEvent = 0;
    std::vector<size_t> writeEvents; // the step's writes to the programmer
    size_t bridgeLines = 0;          // the bridge wrappers' trace lines during the step
    std::vector<TShownMessage> shown;
};

class TSessionFixture : public TFormFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    struct TRunPlan {
        std::function<void()> arm;                   // after the simulator's reset
        std::function<void(size_t step)> beforeStep; // e.g. plug the programmer back in
        bool recoveryMayFail = false; // the hit falls on "Reload" or the polls after it
    };

    // The whole session, then the checks every run must pass: a connection that works
    // again after "Reload" (a second one when the first was hit) and, when the
    // shutdown went out whole, a programmer left released and unpowered.
    std::vector<TStepRecord> RunSession(const TRunPlan& plan);

    // Per step: the texts shown against the prediction, and each box shown in the
    // state its kind requires.
    void ExpectMessages(const std::vector<TStepRecord>& records, const THit& hit);
    // No write between a close and the next successful open.
    void ExpectNoWriteWhileClosed();

    static std::string Describe(const THit& hit);

  private:
    void ExpectWorkingConnection();
    TClockHooks savedClock_{};
};
