// File > Open recording...: a recording this program wrote opens in a History window of its
// own; a file that is not one, or is damaged before its first reading, gives one message
// and opens nothing.
#include "WindowFixture.h"

#include "link/RecordingFile.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/RecordingView.h"

#include <QAction>
#include <QTest>

#include <fstream>
#include <string>

namespace {

constexpr int64_t kStart = 1'797'000'000'000;

class UiOpenRecording : public TWindowFixture {
  protected:
    void Open(const std::string& path) {
        // The answer to the file question is replaced for this one trigger and reset afterwards.
        // The window or message may come later than the return from here, so the tests wait for
        // it.
        SetFileToOpenFunction([path](const QString&) { return QString::fromStdString(path); });
        Form().findChild<QAction*>("ActionOpenRecording")->trigger();
        SetFileToOpenFunction({});
    }
    std::vector<THistoryWindow*> RecordingWindows() {
        std::vector<THistoryWindow*> windows;
        // The live History is also a child of the form. It has no recording, which is what keeps
        // it out of this list.
        for (THistoryWindow* window : Form().findChildren<THistoryWindow*>())
            if (window->Recording())
                windows.push_back(window);
        return windows;
    }
    void Write(const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on file
        // before Open reads them.
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(UiOpenRecording, ARecordingOpensInAHistoryWindowOfItsOwn) {
    const std::string path = PathFor("bench.vcd");
    TRecordingFile file;
    ASSERT_TRUE(file.Open(path, TRecordingFormat::Vcd, PinLetterChannels(), kStart));
    for (int n = 0; n < 3; ++n) {
        TRecordingSample sample;
        sample.unixMs = kStart + 100 * n;
        // 3.0, 3.5 and 4.0 V are exact as floats, which lets the last be compared with 4.0f
        // without a tolerance.
        sample.vddVolts = 3.0f + 0.5f * static_cast<float>(n);
        ASSERT_TRUE(file.Add(sample));
    }
    // The change comes 50 ms after the last reading, so the marker must be shown even with no
    // reading at or after it.
    ASSERT_TRUE(file.AddEvent({kStart + 250, TRecordingEvent::TKind::Change, "VDD on at 4000 mV"}));
    ASSERT_TRUE(file.Close(kStart + 300));
    Open(path);
    // Asserted, because front() on an empty list is undefined.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !RecordingWindows().empty(); }, 5000));
    THistoryWindow* window = RecordingWindows().front();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ZORVA tester — History — bench.vcd"));
    // The window can be there before its file is read through, so the end of reading is awaited
    // separately, and pending events are then handled before the shown samples are counted.
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->Recording()->Finished(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->Shown().Samples().size(), 3u);
    EXPECT_EQ(window->Shown().Samples()[2].vddVolts, 4.0f);
    ASSERT_EQ(window->Shown().Markers().size(), 1u);
    EXPECT_EQ(window->Shown().Markers()[0].text.toStdString(), "VDD on at 4000 mV");
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_TRUE(Form().History().Recording() == nullptr) << "the live History is left as it was";
}

TEST_F(UiOpenRecording, AFileThatIsNotARecordingGivesOneMessageAndOpensNothing) {
    // The header serves as file content with its line break and, cut by one character, as the text
    // quoted in a message.
    const std::string header = "time,serial,D,C,I,L,P,R,S,T,button,vdd_v,vpp_v,cvpp_ma,fault\n";
    struct TCase {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // Each file fails at a different point: a VCD from elsewhere, no zip archive, a wrong first
    // line, a row cut short right after a good header, and a header with no rows. An empty message
    // marks that last case, whose text names no path.
    const std::vector<TCase> cases{
        {"notes.vcd", "$comment a waveform from elsewhere $end\n#0\n1!\n",
         ": not a recording this program wrote"},
        {"photo.sr", "PK\x03\x04 not really a zip", ": not a readable session file (zip error 19)"},
        {"sheet.csv", "a,b,c\n1,2,3\n", ": not a record of readings (its first line is not " +
                                            header.substr(0, header.size() - 1) + ")"},
        {"broken.csv", header + "2026-01-02T03:04:05.678+00:00,A6041234,0,0,0\n",
         ": line 2 is not a reading"},
        {"empty.csv", header, ""},
    };
    for (const TCase& c : cases) {
        const std::string path = PathFor(c.name);
        Write(path, c.bytes);
        Open(path);
        std::vector<std::string> messages;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The condition runs repeatedly, so messages are gathered across the polls instead
                // of being judged in one of them.
                for (const std::string& m : TakeMessages())
                    messages.push_back(m);
                return !messages.empty();
            },
            5000))
            << c.name;
        // The wait above ends at the first message. This further 50 ms gives a second one time to
        // appear, which would then fail the comparison with a list of exactly one.
        QTest::qWait(50);
        for (const std::string& m : TakeMessages())
            messages.push_back(m);
        const std::string expected = c.message.empty()
                                         ? "Cannot open the recording: it holds no readings"
                                         : "Cannot open the recording: " + path + c.message;
        EXPECT_EQ(messages, Messages{expected}) << c.name;
        // The form is shared by all the cases, so a window left by an earlier file would show here
        // too.
        EXPECT_TRUE(RecordingWindows().empty()) << c.name;
    }
}

} // namespace
