/*
 * Gives each UI test a reset simulator, a form, and records of message boxes and bridge calls.
 * SetUp installs a message function and a trace observer that write into the fixture; TearDown
 * removes them. Tests create the form themselves through CreateForm, act on it, then take the
 * collected records or compare simulator events since a mark.
 */
#include "FormFixture.h"

#include "Expected.h"
#include "SimTrace.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"
#include "ui/dialogs/MessageBox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>

void TFormFixture::SetUp() {
    // The simulator applies these at every reset; a caller's environment must not.
    zsim_unset_environment();
    zsim_reset();
    SetMessageFunction([this](const QString& text) {
        TShownMessage shown;
        shown.text = text.toStdString();
        // Form1, not form_: a box may appear while CreateForm1 is still running.
        if (Form1) {
            // The state is copied while the box is up, because the handler may go on to change it;
            // the two ExpectOneMessage checks depend on this moment.
            shown.deviceOpen = Form1->Programmer().IsOpen();
            shown.pollTimerOn = Form1->Timer1->isActive();
            shown.serialLabel = Form1->ui.StaticTextSN->text().toStdString();
        }
        messages_.push_back(shown);
        // A modal box keeps serving events until the operator closes it.
        if (boxDurationMs_ > 0) {
            // Timers and queued events run here, so a handler can be entered again while its box
            // is still open.
            const QDeadlineTimer deadline(boxDurationMs_);
            while (!deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    });
    SetTraceObserver([this](std::string_view line) {
        bridgeTrace_.emplace_back(line);
        if (onTrace_)
            onTrace_(line);
    });
}

void TFormFixture::TearDown() {
    // The form goes first, while both hooks still record and the library is loaded. The hooks
    // capture this fixture, so they must be cleared before it is destroyed.
    delete form_;
    form_ = nullptr;
    SetTraceObserver({});
    SetMessageFunction({});
    ResumeMessageBoxes();
    UnloadBridgeLibrary();
    zsim_reset();
}

TForm1& TFormFixture::CreateForm(TTesterOptions options) {
    // The previous form is gone before the next is built, so the two never coexist; references to
    // the old one become invalid.
    delete form_;
    form_ = CreateForm1(std::move(options));
    return *form_;
}

void TFormFixture::OnEachWrite(std::function<void()> check) {
    if (!check) {
        OnTraceLine({});
        return;
    }
    OnTraceLine([check = std::move(check)](std::string_view line) {
        // Runs the check while the write's trace line is being reported, so it sees the form's
        // state in the middle of a handler.
        if (line.rfind("FT_Write", 0) == 0)
            check();
    });
}

std::vector<std::string> TFormFixture::TakeMessages() {
    std::vector<std::string> texts;
    for (const TShownMessage& m : TakeShownMessages())
        texts.push_back(m.text);
    return texts;
}

std::vector<TShownMessage> TFormFixture::TakeShownMessages() {
    // Taking empties the record, so each message is returned once and a later check sees only new
    // ones.
    return std::exchange(messages_, {});
}

std::vector<std::string> TFormFixture::TakeBridgeTrace() {
    return std::exchange(bridgeTrace_, {});
}

void TFormFixture::ExpectOneMessageAfterClose(const std::string& text) {
    const auto shown = TakeShownMessages();
    // Stops this function before shown[0] is read from an empty list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_FALSE(shown[0].deviceOpen);
    EXPECT_FALSE(shown[0].pollTimerOn);
    EXPECT_EQ(shown[0].serialLabel, kNotConnectedLabel);
}

void TFormFixture::ExpectOneMessageBeforeClose(const std::string& text) {
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_TRUE(shown[0].deviceOpen);
    EXPECT_FALSE(shown[0].pollTimerOn);
    // Unlike the lines above, this looks at the form now, not at the time of the box.
    EXPECT_FALSE(form_->Programmer().IsOpen()) << "closed after the message";
}

size_t TFormFixture::Mark() const {
    return SimTraceMark();
}

TWrites TFormFixture::WritesSince(size_t mark) const {
    return SimWritesSince(mark);
}

std::vector<std::string> TFormFixture::CallsSince(size_t mark) const {
    return SimCallsSince(mark);
}

// Bytes are separated by single spaces, as in "82 00 80"; no bytes give an empty string.
std::string Hex(const TWrite& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(part);
    }
    return text;
}

void PrintTo(const TWrite& bytes, std::ostream* os) {
    *os << "[" << Hex(bytes) << "]";
}
