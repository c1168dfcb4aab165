#pragma once
// Shared set-up for the tests that run the tester window against the programmer
// simulator: a fresh simulator, a message recorder in place of the modal box, the
// window created as the program creates it, and the bytes of every write.
#include "ExpectedBytes.h"
#include "ui/window/TForm1.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>


// One message box as the operator would have seen it, with the connection's state at
// the moment it appeared.
struct TShownMessage {
    std::string text;
    bool deviceOpen = false;   // the window's device handle was set
    bool pollTimerOn = false;  // Timer1 was running
    std::string serialLabel;   // StaticTextSN's text
};

class TFormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // CreateForm1, as the program starts: the open sequence runs inside. A window
    // made by an earlier call is deleted first.
    TForm1& CreateForm(TTesterOptions options = {});
    TForm1& Form() { return *form_; }

    // Message texts shown since the last call (and their recorded states).
    std::vector<std::string> TakeMessages();
    std::vector<TShownMessage> TakeShownMessages();
    // Exactly one box since the last call, with this text, shown once the connection
    // had been closed and polling stopped.
    void ExpectOneMessageAfterClose(const std::string& text);
    // Exactly one box since the last call, shown while the device was still open
    // (closed afterwards) and polling was off.
    void ExpectOneMessageBeforeClose(const std::string& text);
    // While a box is "open", run the event loop for this long (0: return at once).
    void SetMessageBoxDuration(int milliseconds) { boxDurationMs_ = milliseconds; }

    // A position in the simulator's call trace.
    size_t Mark() const;
    // The bytes of every write to the programmer since the mark, one entry per write.
    TWrites WritesSince(size_t mark) const;
    // The names of every bridge call the simulator saw since the mark (SimCallsSince).
    std::vector<std::string> CallsSince(size_t mark) const;
    // The bridge wrappers' trace lines (e.g. "FT_Read, 9") since the last call.
    std::vector<std::string> TakeBridgeTrace();

    // Runs on every bridge trace line (before the call it describes; after it for
    // FT_GetQueueStatus), to look at the window or arm a fault at that moment.
    void OnTraceLine(std::function<void(std::string_view)> hook) { onTrace_ = std::move(hook); }
    // Runs before every FT_Write the tester makes.
    void OnEachWrite(std::function<void()> check);

    // One poll tick, as Timer1 would run it.
    void Tick() { form_->Timer1Timer(form_->Timer1); }

private:
    TForm1* form_ = nullptr;
    std::vector<TShownMessage> messages_;
    std::vector<std::string> bridgeTrace_;
    std::function<void(std::string_view)> onTrace_;
    int boxDurationMs_ = 0;
};

// The bytes as "21 80 80 81 90", for readable failures.
std::string Hex(const TWrite& bytes);
void PrintTo(const TWrite& bytes, std::ostream* os);
