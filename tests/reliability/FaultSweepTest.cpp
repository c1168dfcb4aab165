// The scripted session run once cleanly, then once per write with that write failing
// and once with it one byte short.
#include "SessionFixture.h"
#include "Backend.h"
#include "ExpectedBytes.h"
#include "SimTrace.h"

#include "sim/ZorvaSim.h"

#include <cstdio>
#include <functional>
#include <string_view>

namespace {


// A clean run gives the list of writes, and each later run replays the session with one fault
// armed at one of them. The same hit goes to the simulator as a fault and to ExpectMessages as the
// case to check against, so both must name the same write.
class ReliabilitySweep : public TSessionFixture {
  protected:
    // Where each write of the clean run falls: its step and its position there.
    struct TWritePlace {
        size_t step;
        // Counted from zero through all the step's groups, as THit::write is.
        size_t position;
    };
    // Failed checks of the current test so far, fatal or not. The count never falls, so a single
    // run is judged by the difference across it.
    static int FailureCount() {
        const testing::TestResult& result =
            *testing::UnitTest::GetInstance()->current_test_info()->result();
        int failures = 0;
        for (int i = 0; i < result.total_part_count(); ++i)
            failures += result.GetTestPartResult(i).failed() ? 1 : 0;
        return failures;
    }
    // Runs the session with the hit armed and checks it; true when the run passed.
    bool RunWithHit(const THit& hit, std::function<void()> arm) {
        // HasFailure() would not do here: it stays true after one failed run and would mark the
        // later ones as failed too.
        const int failuresBefore = FailureCount();
        TRunPlan plan;
        plan.arm = std::move(arm);
        // Set for a hit in "Reload" or in one of the two polls after it.
        plan.recoveryMayFail = SessionSteps()[hit.step].segment == TSegment::Recovery;
        const std::vector<TStepRecord> records = RunSession(plan);
        ExpectMessages(records, hit);
        ExpectNoWriteWhileClosed();
        return FailureCount() == failuresBefore;
    }
    // Walks the groups, taking each one's size off the position until it falls inside one. In the
    // wave step, position 7 passes the three VPP-off writes (7 - 3 = 4) and the first cycle's four
    // (4 - 4 = 0), and lands on the status request.
    static const TWrite& PlannedHead(const THit& hit) {
        size_t position = hit.write;
        for (const TWriteGroup& group : SessionSteps()[hit.step].groups) {
            if (position < group.writes.size())
                return group.writes[position].head;
            position -= group.writes.size();
        }
        // Static, because a reference to it is returned when the position lies past the planned
        // writes.
        static const TWrite none;
        return none;
    }
    // A fault the model got wrong tends to repeat; a few runs show it.
    static constexpr int kFailedRunsShown = 5;

    // Flattens the records in session order, so entry k - 1 is the session's k-th write. Steps
    // that wrote nothing add no entry.
    static std::vector<TWritePlace> WritePlaces(const std::vector<TStepRecord>& records) {
        std::vector<TWritePlace> places;
        for (size_t s = 0; s < records.size(); ++s)
            for (size_t w = 0; w < records[s].writeEvents.size(); ++w)
                places.push_back({s, w});
        return places;
    }
};

TEST_F(ReliabilitySweep, CleanSessionWritesWhatEachStepPlans) {
    const std::vector<TStepRecord> records = RunSession({});
    const std::vector<TStep>& steps = SessionSteps();
    ASSERT_EQ(records.size(), steps.size());
    for (size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s) + " (" + steps[s].name + ")");
        std::vector<TStepWrite> planned;
        for (const TWriteGroup& group : steps[s].groups)
            planned.insert(planned.end(), group.writes.begin(), group.writes.end());
        const TWrites written = [&] {
            TWrites all;
            for (size_t e : records[s].writeEvents)
                all.push_back(SimEventBytes(e));
            return all;
        }();
        // Fatal, since the loop below indexes both lists with the same w.
        ASSERT_EQ(written.size(), planned.size());
        for (size_t w = 0; w < planned.size(); ++w) {
            // Long writes are planned as a length and a head: a loader block of 65539 bytes is
            // compared in size and in its first three bytes.
            EXPECT_EQ(written[w].size(), planned[w].Length()) << "write " << w;
            // The shorter of the two sizes keeps the range inside a write that came out shorter
            // than its planned head.
            const TWrite head(written[w].begin(),
                              written[w].begin() +
                                  std::min(written[w].size(), planned[w].head.size()));
            EXPECT_EQ(head, planned[w].head) << "write " << w;
        }
        EXPECT_TRUE(records[s].shown.empty());
    }
    ExpectNoWriteWhileClosed();
}

TEST_F(ReliabilitySweep, EveryWriteFailingOrOneByteShort) {
    const std::vector<TWritePlace> places = WritePlaces(RunSession({}));
    // The places come from this run, so a faulty one would aim the hits at the wrong writes.
    ASSERT_FALSE(HasFailure()) << "the clean session must pass first";
    int injected = 0;
    int survived = 0;
    for (THitKind kind : {THitKind::FailedWrite, THitKind::ShortWrite}) {
        // injected - survived is the number of failed runs. It is shared by both kinds, so five
        // failures among the refused writes also skip the short ones.
        for (size_t k = 1; k <= places.size() && injected - survived < kFailedRunsShown; ++k) {
            const THit hit{kind, places[k - 1].step, places[k - 1].position};
            SCOPED_TRACE("write " + std::to_string(k) + ": " + Describe(hit));
            // The simulator's count starts at 1, as k does.
            const unsigned nth = static_cast<unsigned>(k);
            ++injected;
            survived += RunWithHit(hit, [&] {
                kind == THitKind::FailedWrite ? zsim_fail_write(nth) : zsim_short_write(nth);
            });
        }
    }
    std::printf("fault sweep: %zu writes per session, %d faults injected, %d survived\n",
                places.size(), injected, survived);
    // Falls short when the loop stopped early, so a cut sweep cannot pass as a full one.
    EXPECT_EQ(injected, static_cast<int>(2 * places.size()));
}

// After every status request of the session, its queue query fails, then its read.
TEST_F(ReliabilitySweep, EveryPollQueueQueryOrReadFailing) {
    const std::vector<TWritePlace> places = WritePlaces(RunSession({}));
    ASSERT_FALSE(HasFailure()) << "the clean session must pass first";
    int injected = 0;
    int survived = 0;
    int insideWaveLoop = 0;
    struct TPollCall {
        const char* name;
        void (*failNext)();
    };
    for (const TPollCall call :
         {TPollCall{"queue query", FailNextQueueQuery}, TPollCall{"read", FailNextRead}}) {
        for (size_t k = 1; k <= places.size() && injected - survived < kFailedRunsShown; ++k) {
            const THit hit{THitKind::FailedPollCall, places[k - 1].step, places[k - 1].position};
            // k still counts all the writes, because the trace observer below counts them too; the
            // ones that are not status requests are just not hit.
            if (PlannedHead(hit) != kStatusRequestBytes)
                continue;
            SCOPED_TRACE(std::string(call.name) + " after write " + std::to_string(k) + ": " +
                         Describe(hit));
            ++injected;
            // A status request in a step not marked as a poll is the one sent during the waves.
            insideWaveLoop += SessionSteps()[hit.step].poll ? 0 : 1;
            size_t writes = 0;
            survived += RunWithHit(hit, [&] {
                // Arms the fault when the k-th FT_Write is traced, so it strikes the first queue
                // query or read after that request and not one of an earlier poll.
                OnTraceLine([&](std::string_view line) {
                    if (line.rfind("FT_Write", 0) == 0 && ++writes == k)
                        call.failNext();
                });
            });
            // The observer refers to this iteration's write counter, so it is removed before the
            // counter goes away.
            OnTraceLine({});
        }
    }
    std::printf("poll call faults: %d injected, %d survived\n", injected, survived);
    // The wave step plans one request, after its first cycle; one request times two calls gives 2.
    EXPECT_EQ(insideWaveLoop, 2) << "the poll inside the wave loop, both calls";
}

} // namespace
