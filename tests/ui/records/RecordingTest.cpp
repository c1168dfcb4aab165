// File > Record... to a .csv: one CSV row per status reply, in the command-line monitor's
// columns, and a recording that survives a write error part-way.
#include "FileSizeLimit.h"
#include "WindowFixture.h"

#include "sim/ZorvaSim.h"
#include "ui/dialogs/Questions.h"
#include "ui/records/ReadingRecorder.h"

#include <QAction>
#include <QLabel>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Fifteen columns: time, serial, eight pins, the button, three measured values and the fault. A
// row leaves a column empty rather than dropping it, so the positions do not shift.
const std::string kHeader = "time,serial,D,C,I,L,P,R,S,T,button,vdd_v,vpp_v,cvpp_ma,fault\n";
// Nothing driven or pulled: every pin reads 0; both supplies off.
const std::string kIdleRow =
    "2026-01-02T03:04:05.678+00:00,A6041234,0,0,0,0,0,0,0,0,0,0.000,0.000,0.00,\n";
// The three rows carry the same time, so the comparisons hold only while the clock that the
// recorder reads stands still.
const std::string kVddOnRow =
    "2026-01-02T03:04:05.678+00:00,A6041234,0,0,0,0,0,0,0,0,0,3.000,0.000,0.00,\n";
const std::string kFaultRow =
    "2026-01-02T03:04:05.678+00:00,A6041234,,,,,,,,,,,,,VDD overcurrent\n";

// Replaces the file chooser by a function that notes the dialog's title and answers path_, so that
// a test can start a recording through its action without a dialog waiting for the operator.
class UiRecording : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        path_ = PathFor("readings.csv");
        // The function captures this, not a copy of the path, so a test may assign path_ later and
        // the next trigger records there.
        SetFileToWriteFunction([this](const QString& title) {
            titles_.push_back(title.toStdString());
            return QString::fromStdString(path_);
        });
    }
    QAction* Action(const char* name) { return Form().findChild<QAction*>(name); }
    // Delivers what waits in the event queue, as the program's loop does.
    static void Serve() { QCoreApplication::processEvents(); }

    std::string path_;
    std::vector<std::string> titles_;
};

TEST_F(UiRecording, OneRowPerStatusReplyInTheMonitorsColumns) {
    ASSERT_NE(Action("ActionRecord"), nullptr);
    EXPECT_TRUE(Action("ActionRecord")->isEnabled());
    EXPECT_FALSE(Action("ActionStopRecording")->isEnabled());
    const QLabel* indicator = Form().findChild<QLabel*>("RecordingIndicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isHidden());
    Action("ActionRecord")->trigger();
    EXPECT_EQ(titles_, std::vector<std::string>{"Record"});
    EXPECT_FALSE(Action("ActionRecord")->isEnabled());
    EXPECT_TRUE(Action("ActionStopRecording")->isEnabled());
    // The window shows that it records, and where to.
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(indicator->text(), QString::fromUtf8("\u25CF Recording"));
    EXPECT_EQ(indicator->toolTip().toStdString(), "Recording readings to " + path_);
    EXPECT_EQ(ReadFile(path_), kHeader) << "the header at once";

    // Three polls, three replies, three rows: idle, then with VDD on at 3.000 V, then the fault
    // 0x86 raised in the simulator, whose reply fills only the last column after time and serial.
    Tick();
    Form().ui.CheckVDD->click();
    Tick();
    zsim_raise_fault(0x86);
    Tick();
    EXPECT_EQ(ReadFile(path_), kHeader + kIdleRow + kVddOnRow + kFaultRow);

    Action("ActionStopRecording")->trigger();
    Tick();
    EXPECT_EQ(ReadFile(path_), kHeader + kIdleRow + kVddOnRow + kFaultRow) << "nothing after the stop";
    EXPECT_TRUE(Action("ActionRecord")->isEnabled());
    EXPECT_TRUE(indicator->isHidden());
    const std::vector<std::string> texts = TakeEventTexts();
    EXPECT_EQ(texts.front(), "recording readings to " + path_);
    EXPECT_EQ(texts.back(), "recording stopped: 3 rows in " + path_);
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiRecording, AWriteErrorPartWayStopsItAndKeepsEveryRowBefore) {
    // The event log must not be what meets the limit.
    setenv("XDG_STATE_HOME", "/dev/null", 1);
    // Made after setenv, so that this window finds its state folder under /dev/null, where no file
    // can be created. The size limit below holds for any file the process writes, a log included.
    NewWindow();
    Form().Recorder().Start(path_);
    {
        // The header is 61 bytes and an idle row 75, so the limit is 61 + 225 + 10 = 296 bytes:
        // three rows fit, and the fourth would end at 361. The 10 spare bytes would let a plain
        // write put down a piece of that row, which the file must not show.
        const TFileSizeLimit limit(kHeader.size() + 3 * kIdleRow.size() + 10);
        ASSERT_TRUE(limit.Set());
        // The fourth tick meets the limit; the fifth and sixth find the recording stopped and must
        // not bring a second message.
        for (int tick = 0; tick < 6; ++tick)
            Tick();
    }
    EXPECT_EQ(ReadFile(path_), kHeader + kIdleRow + kIdleRow + kIdleRow)
        << "the fourth row did not fit whole and is not there in part";
    EXPECT_FALSE(Form().Recorder().IsRecording());
    // The recording stops within the tick, but its message waits in the event queue until Serve()
    // delivers it.
    EXPECT_EQ(TakeMessages(), Messages{}) << "not inside the poll tick";
    Serve();
    const std::string text = "Recording stopped: cannot write " + path_ +
                             ": File too large. The file keeps the header and the 3 rows "
                             "written before.";
    EXPECT_EQ(TakeMessages(), Messages{text});
    EXPECT_TRUE(Action("ActionRecord")->isEnabled());
    EXPECT_FALSE(Action("ActionStopRecording")->isEnabled());
    const std::vector<std::string> texts = TakeEventTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
              (std::vector<std::string>{text, "message: " + text}));
    // Polling goes on.
    const size_t mark = Mark();
    Tick();
    EXPECT_EQ(WritesSince(mark), TWrites{kStatusRequestBytes});
}

// A file deleted, moved away or replaced under a running recording: rows written on
// would be lost, so the recording stops as on a write error, at the next row, or within
// a second when no readings come, and says where the rows are.
TEST_F(UiRecording, AFileDeletedOrMovedAwayStopsIt) {
    struct TCase {
        const char* what;
        std::function<void(const std::string& path, const std::string& elsewhere)> act;
        const char* why;
        std::string whereTheRowsAre; // after "2 rows" is known; $ for the path
        bool rowsMoved;
    };
    // Renaming another file onto path_ takes away the recorded file's last name, so it counts as
    // deleted although a file stands at path_. Moving it leaves a name elsewhere, and the rows can
    // still be read there.
    const TCase cases[] = {
        {"deleted", [](const std::string& path, const std::string&) { std::remove(path.c_str()); },
         "the file was deleted", "No file holds the 2 rows written.", false},
        {"moved away",
         [](const std::string& path, const std::string& elsewhere) {
             std::rename(path.c_str(), elsewhere.c_str());
         },
         "the file was moved away or replaced",
         "$ holds none of the 2 rows written; they went with the file that was moved away.",
         true},
        {"replaced",
         [](const std::string& path, const std::string& elsewhere) {
             std::ofstream(elsewhere) << "another file\n";
             std::rename(elsewhere.c_str(), path.c_str());
         },
         "the file was deleted", "No file holds the 2 rows written.", false},
    };
    const std::string elsewhere = PathFor("moved.csv");
    // Both ways of noticing are run for each case: by the next row while polling, and, when no
    // reply comes, by the recorder's own watching.
    for (const bool ticking : {true, false}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (ticking ? ", polling" : ", no readings"));
            // Clears what an earlier round left, so that the rows read at the end can only be this
            // round's.
            std::remove(elsewhere.c_str());
            Action("ActionRecord")->trigger();
            ASSERT_TRUE(Form().Recorder().IsRecording());
            ASSERT_FALSE(Form().findChild<QLabel*>("RecordingIndicator")->isHidden());
            Tick();
            Tick();
            TakeEventTexts();
            c.act(path_, elsewhere);
            if (ticking) {
                Tick();
            } else {
                Form().Timer1->stop();
                // qWaitFor keeps the event loop running, without which the recorder's check could
                // not fire; 3000 ms leaves room above the second it may take.
                EXPECT_TRUE(QTest::qWaitFor([this] { return !Form().Recorder().IsRecording(); }, 3000));
            }
            EXPECT_FALSE(Form().Recorder().IsRecording());
            Serve();
            std::string where = c.whereTheRowsAre;
            if (where.front() == '$')
                where = path_ + where.substr(1);
            const std::string text =
                "Recording stopped: cannot write " + path_ + ": " + c.why + ". " + where;
            EXPECT_EQ(TakeMessages(), Messages{text});
            const std::vector<std::string> texts = TakeEventTexts();
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end());
            // The line of an ordinary stop begins with a small r; finding it here would mean that
            // the loss was also logged as a good recording.
            for (const std::string& line : texts)
                EXPECT_EQ(line.rfind("recording stopped: ", 0), std::string::npos) << line;
            if (c.rowsMoved) {
                EXPECT_EQ(ReadFile(elsewhere), kHeader + kIdleRow + kIdleRow);
            }
            EXPECT_TRUE(Action("ActionRecord")->isEnabled());
            EXPECT_TRUE(Form().findChild<QLabel*>("RecordingIndicator")->isHidden());
            Form().Timer1->start();
        }
    }
}

// Nothing that cannot take the header, and nothing but a regular file: a pipe that no
// program reads would hold the window (and its poll) up for ever.
TEST_F(UiRecording, AFileThatTakesNothingIsNotStarted) {
    const std::string pipe = PathFor("pipe.csv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct TCase {
        std::string path;
        rlim_t sizeLimit;
        std::string why;
    };
    // A limit of 0 bytes lets the file be opened but refuses the header. /dev/full would fail a
    // write with another error, so its answer shows that the kind of file is tested before
    // anything is written.
    const TCase cases[] = {
        {PathFor("limited.csv"), 0, "File too large"},
        {"/dev/full", RLIM_INFINITY, "not a regular file"},
        {pipe, RLIM_INFINITY, "not a regular file"},
    };
    // The event log must not be what meets the limit.
    setenv("XDG_STATE_HOME", "/dev/null", 1);
    NewWindow();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        path_ = c.path;
        {
            const TFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.Set());
            Action("ActionRecord")->trigger();
        }
        // Here the message is there as soon as the trigger returns, without Serve(): the failed
        // start comes from the operator's action, not from a poll.
        EXPECT_EQ(TakeMessages(), Messages{"Cannot record the readings: " + c.path + ": " + c.why});
        EXPECT_FALSE(Form().Recorder().IsRecording());
        EXPECT_TRUE(Action("ActionRecord")->isEnabled());
        EXPECT_FALSE(Action("ActionStopRecording")->isEnabled());
    }
}

TEST_F(UiRecording, CancelledChoiceRecordsNothing) {
    SetFileToWriteFunction([](const QString&) { return QString(); });
    Action("ActionRecord")->trigger();
    EXPECT_FALSE(Form().Recorder().IsRecording());
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace
