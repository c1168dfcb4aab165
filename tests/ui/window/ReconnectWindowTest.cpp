// The window after its programmer went away: the one message, the bar that says what it
// waits for, the return with everything off, and the questions it asks, Cancel first.
#include "Expected.h"
#include "FormFixture.h"
#include "ui/dialogs/Questions.h"

#include "sim/ZorvaSim.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Questions go to a function that records the text in questions_ and returns answer_, so nothing
// waits for a click. answer_ starts as false, which stands for Cancel; a test that wants a yes
// must set it before WaitFor, because the question is asked in there.
class UiReconnect : public TFormFixture {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        SetConfirmFunction([this](const QString& text) {
            questions_.push_back(text.toStdString());
            return answer_;
        });
    }
    void TearDown() override {
        // The function uses this fixture's members, so it is taken out before the base class tears
        // down.
        SetConfirmFunction({});
        TFormFixture::TearDown();
    }
    // The window with the wait's clock in the test's hands.
    TForm1& Window(TTesterOptions options = {}) {
        TForm1& form = CreateForm(std::move(options));
        // The clock reads now_ at each call, so the wait's time moves only when WaitFor moves it,
        // however long the test really takes.
        form.Reconnect()->SetClock([this] { return now_; });
        return form;
    }
    void UnplugUnderATick() {
        // The tick is what meets the loss: it closes the connection and shows the one message.
        // From here on the window waits.
        zsim_unplug();
        Tick();
        ExpectOneMessageAfterClose("Communication error!");
    }
    // Wait ticks, 250 ms apart, for the given time; then what was queued runs.
    void WaitFor(std::chrono::milliseconds span) {
        // The end is fixed once and now_ moves after each poll, so the first poll comes at the
        // current time: 1500 ms gives six polls, at 0, 250 and on to 1250 ms. now_ keeps its value
        // between calls.
        for (auto end = now_ + span; now_ < end; now_ += 250ms)
            Form().PollForReturn();
        QApplication::processEvents();
    }
    QString BarText() { return Form().findChild<QLabel*>("WaitingText")->text(); }

    std::chrono::steady_clock::time_point now_{};
    std::vector<std::string> questions_;
    bool answer_ = false;
};

TEST_F(UiReconnect, AfterTheMessageABarSaysWhatItWaitsFor) {
    TTesterOptions options;
    options.serialFilter = 0x041234;
    TForm1& form = Window(options);
    EXPECT_FALSE(form.WaitingBar()->isVisible());
    form.show();
    UnplugUnderATick();
    EXPECT_TRUE(form.WaitingBar()->isVisible());
    // The filter 0x041234 is shown as the full serial: A6, then the six hexadecimal digits.
    EXPECT_EQ(BarText(), QStringLiteral("waiting for A6041234 to come back\u2026"));
    form.findChild<QPushButton*>("StopWaiting")->click();
    EXPECT_FALSE(form.WaitingBar()->isVisible());
    zsim_replug(nullptr);
    WaitFor(3s);
    EXPECT_FALSE(form.Programmer().IsOpen()) << "stopped: nothing taken";
}

TEST_F(UiReconnect, WithoutASerialTheBarSaysTheProgrammer) {
    TForm1& form = Window();
    form.show();
    UnplugUnderATick();
    // With no filter set the bar names no serial, though the question about another programmer
    // still knows A6041234 as the one that left.
    EXPECT_EQ(BarText(), QStringLiteral("waiting for the programmer to come back\u2026"));
}

TEST_F(UiReconnect, BackWithEverythingOffThenAsksToRestoreCancelFirst) {
    TForm1& form = Window();
    form.show();
    // LED and VDD are both changed so that the offer has two lines to list; VDD stays at its
    // starting level, 3000 mV.
    form.ui.RadioGroupLED->SetItemIndex(2);
    form.ui.CheckVDD->click();
    ASSERT_EQ(zsim_vdd_on(), 1);
    UnplugUnderATick();
    zsim_replug(nullptr);
    const size_t mark = Mark();
    WaitFor(1500ms);
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_FALSE(form.WaitingBar()->isVisible());
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), QStringLiteral("ZORVA SN: 041234"));
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_led(), 0);
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "The programmer is back with everything released and off.\n"
                             "Restore these settings?\n\n  VDD on at 3000 mV\n  LED red");
    const TWrites writes = WritesSince(mark);
    // Writes before the last two are not compared; the size check keeps end() - 2 inside the
    // vector.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(TWrites(writes.end() - 2, writes.end()), (TWrites{kLedNone, kVddOff}))
        << "the last writes switch off; nothing restored after Cancel";
    TakeMessages();
}

TEST_F(UiReconnect, RestoreWhenTheOperatorSaysYes) {
    TForm1& form = Window();
    form.show();
    form.ui.CheckVDD->click();
    UnplugUnderATick();
    zsim_replug(nullptr);
    answer_ = true;
    WaitFor(1500ms);
    EXPECT_EQ(zsim_vdd_on(), 1);
    EXPECT_TRUE(form.ui.CheckVDD->isChecked());
}

TEST_F(UiReconnect, AnotherProgrammerIsTakenOnlyWhenTheOperatorSaysSo) {
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take);
        // Each pass needs a reset simulator and a new window, since the pass before it leaves
        // A6045678 attached.
        zsim_reset();
        questions_.clear();
        TForm1& form = Window();
        form.show();
        UnplugUnderATick();
        zsim_replug("A6045678");
        answer_ = take;
        const size_t mark = Mark();
        WaitFor(1500ms);
        ASSERT_GE(questions_.size(), 1u);
        EXPECT_EQ(questions_[0],
                  "Another programmer, A6045678, is attached instead of A6041234.\nTake it?");
        EXPECT_EQ(form.Programmer().IsOpen(), take);
        if (!take) {
            // A refused programmer gets not a single write, not even the ones that switch off.
            EXPECT_TRUE(WritesSince(mark).empty());
            EXPECT_TRUE(form.WaitingBar()->isVisible()) << "still waiting for its own";
        } else {
            EXPECT_EQ(form.ui.StaticTextSN->text(), QStringLiteral("ZORVA SN: 045678"));
        }
    }
}

// Reload while the window waits: finding nothing leaves the wait (and what it offers to
// restore) going; finding the programmer ends the wait, told, with everything off.
TEST_F(UiReconnect, ReloadWhileWaitingKeepsTheWaitUntilItOpens) {
    TForm1& form = Window();
    std::vector<std::string> news;
    form.Bench().Subscribe([&](const TBenchEvent& event) {
        // Keeps only the events flagged as reconnect ones, so that back() is the latest news of
        // the wait and not, say, of VDD.
        if (event.reconnect)
            news.push_back(event.text);
    });
    form.show();
    form.ui.CheckVDD->click();
    UnplugUnderATick();
    form.ui.Button_Configure->click();
    ExpectOneMessageAfterClose("OpenDevice: Open failed");
    EXPECT_TRUE(form.WaitingBar()->isVisible());
    EXPECT_TRUE(form.Reconnect()->Waiting());

    zsim_replug(nullptr);
    const size_t mark = Mark();
    form.ui.Button_Configure->click();
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_FALSE(form.WaitingBar()->isVisible());
    EXPECT_EQ(zsim_vdd_on(), 0) << "a Reload restores nothing";
    EXPECT_FALSE(WritesSince(mark).empty());
    ASSERT_FALSE(news.empty());
    EXPECT_EQ(news.back(), "stopped waiting for A6041234: opened again by Reload");
    // Time enough for a leftover wait to poll twelve times and ask.
    WaitFor(3s);
    EXPECT_TRUE(questions_.empty()) << "nothing asked after a Reload";

    // The new connection is watched as the first was.
    UnplugUnderATick();
    EXPECT_TRUE(form.WaitingBar()->isVisible());
}

} // namespace
