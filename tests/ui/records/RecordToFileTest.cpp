// File > Record... to a session file or a VCD: the simulator's readings and the bench's
// changes, as the feed told them, in the file as sigrok-cli and the recording reader read
// it; the session file whole on disk at each checkpoint while the recording runs.
#include "FileSizeLimit.h"
#include "WindowFixture.h"

#include "SigrokJudge.h"
#include "link/RecordingFile.h"
#include "link/RecordingReader.h"
#include "sim/ZorvaSim.h"
#include "ui/dialogs/Questions.h"
#include "ui/records/ReadingRecorder.h"

#include <QAction>
#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

struct TRecorded {
    std::vector<TRecordingSample> samples;
    std::vector<TRecordingEvent> events;
};

bool SameValue(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

class UiRecordToFile : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        Form().Events().SetClock(
            [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs_)); });
    }
    void RecordTo(const std::string& path) {
        SetFileToWriteFunction([path](const QString&) { return QString::fromStdString(path); });
        Form().findChild<QAction*>("ActionRecord")->trigger();
        SetFileToWriteFunction({});
        ASSERT_TRUE(Form().Recorder().IsRecording()) << Form().Recorder().Error();
    }
    void ReadingAfter(int64_t ms) {
        nowMs_ += ms;
        Tick();
    }
    // Readings 90 to 120 ms apart; pins D and T go high; VDD on; a fault at the end.
    void Session() {
        ReadingAfter(100);
        zsim_set_pin_input(0, 1);
        ReadingAfter(100);
        Form().ui.CheckVDD->click();
        ReadingAfter(120);
        zsim_set_pin_input(7, 1);
        ReadingAfter(90);
        zsim_raise_fault(0x86);
        ReadingAfter(100);
        Form().findChild<QAction*>("ActionStopRecording")->trigger();
    }
    // What the recording must hold: the readings and changes the feed told.
    TRecorded Told() {
        TRecorded told;
        for (const TTesterEvent& event : TakeEvents()) {
            const int64_t time = UnixMs(event.time);
            if (event.kind == TEventKind::Reading) {
                if (const auto sample = SampleOfReading(time, *event.reading, event.state))
                    told.samples.push_back(*sample);
                else if (const auto fault = FaultEventOfReading(time, *event.reading))
                    told.events.push_back(*fault);
            } else if (event.kind == TEventKind::OperatorChange ||
                       event.kind == TEventKind::AutomaticChange) {
                told.events.push_back(
                    {time, TRecordingEvent::TKind::Change, event.text.toStdString()});
            }
        }
        return told;
    }
    static TRecorded ReadBack(const std::string& path) {
        TRecorded read;
        const auto kind = RecordingKindOfPath(path);
        EXPECT_EQ(ReadRecording(path, *kind,
                                {[&](const TRecordingSample& s) { read.samples.push_back(s); },
                                 [&](const TRecordingEvent& e) { read.events.push_back(e); }}),
                  "");
        return read;
    }

    int64_t startMs_ = 1'797'000'000'000;
    int64_t nowMs_ = startMs_;
};

TEST_F(UiRecordToFile, ASessionFileHoldsEachReadingInItsSlotAndTheChangesAsEvents) {
    const std::string path = PathFor("day.sr");
    RecordTo(path);
    Session();
    EXPECT_FALSE(Form().Recorder().IsRecording());
    EXPECT_EQ(TakeMessages(), Messages{});
    const TRecorded told = Told();
    ASSERT_EQ(told.samples.size(), 4u);
    ASSERT_GE(told.events.size(), 2u) << "VDD switched on, the fault";

    // Slots of 10 ms from the start of the recording; nothing read before the first reading.
    const TSigrokShow show = SigrokShow(path);
    ASSERT_TRUE(show.ran) << show.output;
    EXPECT_EQ(show.samplerate, 100);
    ASSERT_EQ(show.channels.size(), 19u);
    const int64_t lastSlot = (told.samples.back().unixMs - startMs_ + 5) / 10;
    ASSERT_EQ(show.logicSamples, lastSlot + 1);
    std::vector<uint8_t> logic;
    std::vector<float> vdd;
    size_t reading = 0;
    for (int64_t slot = 0; slot <= lastSlot; ++slot) {
        while (reading < told.samples.size() &&
               (told.samples[reading].unixMs - startMs_ + 5) / 10 <= slot)
            ++reading;
        if (reading == 0) {
            logic.insert(logic.end(), {0x00, 0xFF});
            vdd.push_back(std::numeric_limits<float>::quiet_NaN());
            continue;
        }
        const TRecordingSample& sample = told.samples[reading - 1];
        uint8_t levels = 0;
        for (int pin = 0; pin < kPinCount; ++pin)
            levels = static_cast<uint8_t>(levels | (sample.lanes[pin] == TLane::High) << pin);
        logic.insert(logic.end(), {levels, 0x00});
        vdd.push_back(sample.vddVolts);
    }
    EXPECT_EQ(logic[2 * lastSlot], 0x81) << "D and T high at the last reading";
    EXPECT_EQ(SigrokLogicBytes(path, logic.size()), logic);
    const std::vector<double> vddRead = SigrokAnalogValues(path, "VDD_V");
    ASSERT_EQ(vddRead.size(), vdd.size());
    for (size_t slot = 0; slot < vdd.size(); ++slot)
        EXPECT_TRUE(SameValue(static_cast<float>(vddRead[slot]), vdd[slot]))
            << slot << ": " << vddRead[slot] << " for " << vdd[slot];
    EXPECT_EQ(ReadBack(path).events, told.events);
}

TEST_F(UiRecordToFile, AVcdHoldsEachReadingAtItsMillisecondAndTheChangesAsEvents) {
    const std::string path = PathFor("day.vcd");
    RecordTo(path);
    Session();
    EXPECT_EQ(TakeMessages(), Messages{});
    const TRecorded told = Told();
    ASSERT_EQ(told.samples.size(), 4u);
    const TRecorded read = ReadBack(path);
    ASSERT_EQ(read.samples.size(), told.samples.size());
    for (size_t n = 0; n < told.samples.size(); ++n) {
        EXPECT_EQ(read.samples[n].unixMs, told.samples[n].unixMs) << n;
        EXPECT_EQ(read.samples[n].lanes, told.samples[n].lanes) << n;
        EXPECT_TRUE(SameValue(read.samples[n].vddVolts, told.samples[n].vddVolts)) << n;
        EXPECT_TRUE(SameValue(read.samples[n].vppVolts, told.samples[n].vppVolts)) << n;
        EXPECT_TRUE(SameValue(read.samples[n].cvppMilliamps, told.samples[n].cvppMilliamps)) << n;
    }
    EXPECT_EQ(read.events, told.events);

    // sigrok-cli: D and T at every millisecond from the start to the last reading.
    std::vector<std::string> rows;
    const auto levelAt = [&](int64_t ms, int pin) {
        std::string level = "0";
        for (const TRecordingSample& sample : told.samples)
            if (sample.unixMs - startMs_ <= ms)
                level = sample.lanes[pin] == TLane::High ? "1" : "0";
        return level;
    };
    const int64_t last = told.samples.back().unixMs - startMs_;
    for (int64_t ms = 0; ms < last; ++ms)
        rows.push_back(levelAt(ms, 0) + "," + levelAt(ms, 7));
    std::vector<std::string> sigrokRows = SigrokLogicRows(path, "D,T", "vcd");
    ASSERT_GE(sigrokRows.size(), rows.size());
    sigrokRows.resize(rows.size());
    EXPECT_EQ(sigrokRows, rows);
}

TEST_F(UiRecordToFile, ASessionFileIsWholeOnDiskAtEachCheckpointWhileItRecords) {
    const std::string path = PathFor("day.sr");
    RecordTo(path);
    // A reading a second: the tenth second's is the first checkpoint after the start.
    for (int second = 1; second <= 12; ++second)
        ReadingAfter(1000);
    // What a crash now would leave.
    const std::string copy = PathFor("crash.sr");
    std::filesystem::copy_file(path, copy);
    const TSigrokShow show = SigrokShow(copy);
    ASSERT_TRUE(show.ran) << show.output;
    EXPECT_EQ(show.logicSamples, 1001) << "the slots up to the tenth second's reading";
    Form().findChild<QAction*>("ActionStopRecording")->trigger();
    const TSigrokShow whole = SigrokShow(path);
    ASSERT_TRUE(whole.ran) << whole.output;
    EXPECT_EQ(whole.logicSamples, 1201);
}

// A disk that fills up part-way: the message tells what the file on disk really holds,
// which is what its last checkpoint wrote, not every reading taken since.
TEST_F(UiRecordToFile, AFullDiskStopsASessionFileAndTellsWhatItsLastCheckpointHolds) {
    struct TCase {
        int secondsBeforeTheDiskFills;
        std::string keeps;
        int logicSamples; // in the file as sigrok-cli reads it; 0: none
    };
    const TCase cases[] = {
        {0, "The file holds no readings: its first checkpoint could not be written.", 0},
        {12, "The file keeps the first 10 s of the recording, up to its last checkpoint.", 1001},
    };
    // The event log must not be what meets the limit.
    setenv("XDG_STATE_HOME", "/dev/null", 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.secondsBeforeTheDiskFills);
        NewWindow();
        Form().Events().SetClock(
            [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs_)); });
        const std::string path = PathFor("full" + std::to_string(c.secondsBeforeTheDiskFills) + ".sr");
        RecordTo(path);
        for (int second = 1; second <= c.secondsBeforeTheDiskFills; ++second)
            ReadingAfter(1000);
        {
            // Not a byte more: the next checkpoint's archive cannot be written.
            const TFileSizeLimit limit(0);
            ASSERT_TRUE(limit.Set());
            for (int second = 1; second <= 12 && Form().Recorder().IsRecording(); ++second)
                ReadingAfter(1000);
        }
        EXPECT_FALSE(Form().Recorder().IsRecording());
        QCoreApplication::processEvents();
        const std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("Recording stopped: cannot write " + path + ": "))
            << messages[0];
        EXPECT_TRUE(messages[0].ends_with(". " + c.keeps)) << messages[0];
        const TSigrokShow show = SigrokShow(path);
        if (c.logicSamples == 0) {
            EXPECT_LE(show.logicSamples, 0) << "no sample, or no count at all: " << show.output;
        } else {
            ASSERT_TRUE(show.ran) << show.output;
            EXPECT_EQ(show.logicSamples, c.logicSamples);
        }
    }
}

} // namespace
