// The programmer unplugged at seeded random points of the operator's part of the
// session, and plugged back in before "Reload".
#include "SessionFixture.h"
#include "Backend.h"
#include "ExpectedBytes.h"

#include "sim/ZorvaSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>

namespace {

constexpr int kRuns = 50;


class ReliabilityUnplug : public TSessionFixture {
  protected:
    static const TStepWrite& PlannedWrite(size_t step, size_t position) {
        for (const TWriteGroup& group : SessionSteps()[step].groups) {
            if (position < group.writes.size())
                return group.writes[position];
            position -= group.writes.size();
        }
        static const TStepWrite none{};
        return none;
    }

    static unsigned Seed() {
        if (const char* text = std::getenv("ZORVA_RELIABILITY_SEED"))
            return static_cast<unsigned>(std::strtoul(text, nullptr, 0));
        return std::random_device{}();
    }

    // The first call that failed after the unplug, placed in the clean run: a write
    // (its step and position) or a poll's queue query or read (after its request). An
    // unplug that nothing noticed before "Reload" is found by its release of the
    // connection, which is written before the programmer plugged in again is opened.
    static THit FirstFailure(const std::vector<TStepRecord>& clean,
                             const std::vector<TStepRecord>& run, size_t unplugEvent) {
        const std::vector<TStep>& steps = SessionSteps();
        size_t reload = 0;
        while (steps[reload].segment != TSegment::Recovery)
            ++reload;
        const size_t releaseWrites = steps[reload].groups.front().writes.size();
        const size_t releaseEnd = run[reload].writeEvents.size() >= releaseWrites
                                      ? run[reload].writeEvents[releaseWrites - 1] + 1
                                      : run[reload].firstEvent;
        for (size_t e = unplugEvent; e < releaseEnd; ++e) {
            if (zsim_event_status(e) == 0 || !SimEventIsBridgeCall(e))
                continue;
            for (size_t s = 0; s <= reload; ++s) {
                if (e < clean[s].firstEvent || e >= clean[s].endEvent)
                    continue;
                const auto& writes = clean[s].writeEvents;
                const size_t before = static_cast<size_t>(
                    std::lower_bound(writes.begin(), writes.end(), e) - writes.begin());
                if (SimEventIsWrite(e)) {
                    EXPECT_TRUE(before < writes.size() && writes[before] == e)
                        << "a write the clean run did not make";
                    return {THitKind::FailedWrite, s, before};
                }
                EXPECT_GT(before, 0u) << zsim_event_name(e) << " failed before any write";
                EXPECT_EQ(PlannedWrite(s, before - 1).head, kStatusRequestBytes)
                    << zsim_event_name(e) << " failed, but not in a poll";
                return {THitKind::FailedPollCall, s, before - 1};
            }
        }
        return {};
    }
};

TEST_F(ReliabilityUnplug, AtRandomPointsOfTheSession) {
    const std::vector<TStepRecord> clean = RunSession({});
    ASSERT_FALSE(HasFailure()) << "the clean session must pass first";
    const std::vector<TStep>& steps = SessionSteps();

    // The bridge trace lines of the operator's part, counted from the bring-up's first.
    size_t firstLine = 0;
    size_t lineCount = 0;
    for (size_t s = 0; s < steps.size(); ++s) {
        if (steps[s].segment == TSegment::BringUp)
            firstLine += clean[s].bridgeLines;
        else if (steps[s].segment == TSegment::Operator)
            lineCount += clean[s].bridgeLines;
    }
    ASSERT_GT(lineCount, 0u);

    const unsigned seed = Seed();
    std::printf("unplug runs: seed %u (set ZORVA_RELIABILITY_SEED to repeat)\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(firstLine, firstLine + lineCount - 1);
    int atWrite = 0;
    int atPollCall = 0;
    for (int run = 0; run < kRuns; ++run) {
        const size_t unplugLine = pick(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", unplugged at bridge trace line " +
                     std::to_string(unplugLine));
        size_t lines = 0;
        std::optional<size_t> unplugEvent;
        TRunPlan plan;
        plan.arm = [&] {
            OnTraceLine([&](std::string_view) {
                if (lines++ == unplugLine) {
                    zsim_unplug();
                    unplugEvent = Mark();
                }
            });
        };
        // A new device: the outside levels follow once "Reload" has opened it.
        plan.beforeStep = [&](size_t s) {
            if (steps[s].segment == TSegment::Recovery && steps[s].opensConnection)
                zsim_add_device(0xA600, 0xA003, "A6041234", 1);
            else if (s > 0 && steps[s - 1].segment == TSegment::Recovery &&
                     steps[s - 1].opensConnection)
                ApplySessionPinInputs();
        };
        const std::vector<TStepRecord> records = RunSession(plan);
        OnTraceLine({});
        ASSERT_TRUE(unplugEvent.has_value());
        const THit hit = FirstFailure(clean, records, *unplugEvent);
        SCOPED_TRACE(Describe(hit));
        ExpectMessages(records, hit);
        ExpectNoWriteWhileClosed();
        atWrite += hit.kind == THitKind::FailedWrite ? 1 : 0;
        atPollCall += hit.kind == THitKind::FailedPollCall ? 1 : 0;
    }
    std::printf("unplug runs: %d; noticed at a write: %d, at a poll's queue query or read: %d\n",
                kRuns, atWrite, atPollCall);
}

} // namespace
