/*
 * Waits for a programmer whose link was lost and reopens it once it is listed again. A LinkFailed
 * event on the bench starts the wait and stores the serial and the settings of that moment;
 * searches happen only inside Poll, which the owner has to keep calling. Poll hands a serial it
 * may take to BringBack, the same path TakeOtherProgrammer uses for a different one. The stored
 * settings outlive the wait, and SettingsToRestore and Restore both go through RestoreSequence, so
 * what is listed and what is set come from one place.
 */
#include "link/Reconnect.h"

#include "link/OperatorTexts.h"

#include <algorithm>

namespace {
std::string Ellipsis() {
    return "\u2026";
}
} // namespace

TReconnectWatch::TReconnectWatch(TBench& bench, TOptions options)
    : bench_(bench), options_(std::move(options)),
      clock_([] { return std::chrono::steady_clock::now(); }), lister_(ListProgrammers) {
    // The callback holds this object's address, so the subscription must end with the object. An
    // event without a failure value, or with NotOpen, starts no wait.
    subscription_ = bench_.Subscribe([this](const TBenchEvent& event) {
        if (event.kind == TBenchEventKind::LinkFailed && event.failure &&
            *event.failure != TLinkFailure::NotOpen)
            LinkLost();
    });
}

TReconnectWatch::~TReconnectWatch() {
    bench_.Unsubscribe(subscription_);
}

void TReconnectWatch::Tell(TReconnectNews news, int32_t serial, std::string text) {
    bench_.TellReconnect({news, SerialText(serial)}, std::move(text));
}

std::string TReconnectWatch::WaitingText() const {
    // Without a serial asked for, the line names none, although Poll still takes back only
    // awaited_ by itself.
    if (options_.serialFilter == kAnySerial)
        return "waiting for the programmer to come back" + Ellipsis();
    return "waiting for " + SerialText(awaited_) + " to come back" + Ellipsis();
}

void TReconnectWatch::LinkLost() {
    // A further failure during the wait must not replace the stored settings or restart the
    // patience.
    if (waiting_)
        return;
    awaited_ = bench_.Programmer().Serial();
    before_ = bench_.State();
    // A restore does not start the waves again, so the kept state does not show them running.
    before_.waves = false;
    otherSerial_.reset();
    waiting_ = true;
    // Setting lastSearch_ too puts the first search a full interval after the loss: with a loss at
    // 0 ms, a Poll at 300 ms only returns Waiting and the first one from 1000 ms on searches.
    lostAt_ = lastSearch_ = clock_();
    Tell(TReconnectNews::Disconnected, awaited_,
         "programmer " + SerialText(awaited_) + " disconnected");
    Tell(TReconnectNews::Waiting, awaited_, WaitingText());
}

void TReconnectWatch::StopWaiting(const std::string& why) {
    if (!waiting_)
        return;
    waiting_ = false;
    Tell(TReconnectNews::StoppedWaiting, awaited_,
         "stopped waiting for " + SerialText(awaited_) + ": " + why);
}

TReconnectWatch::TStep TReconnectWatch::Poll() {
    if (!waiting_)
        return TStep::Idle;
    if (bench_.IsOpen()) { // opened by other means (a Reload): nothing more to wait for
        waiting_ = false;
        return TStep::Idle;
    }
    const auto now = clock_();
    // Tested before the search, so a Poll that reaches the limit gives up without a last look:
    // with a patience of 5000 ms, a Poll at exactly 5000 ms returns GaveUp.
    if (options_.patience && now - lostAt_ >= *options_.patience) {
        StopWaiting("no programmer within " +
                    std::to_string(options_.patience->count() / 1000) + " s");
        return TStep::GaveUp;
    }
    if (now - lastSearch_ < kReconnectSearchInterval)
        return TStep::Waiting;
    // Stamped before the lister runs, so the interval counts from the start of one search to the
    // start of the next.
    lastSearch_ = now;
    ++searches_;
    const TProgrammerListing listing = lister_();
    const auto& found = listing.programmers;
    const bool anyAllowed = options_.serialFilter == kAnySerial;
    const auto same = std::find_if(found.begin(), found.end(), [&](const TListedProgrammer& p) {
        return p.serial == awaited_;
    });
    // With a serial asked for, other programmers in the list do not matter; without one, the
    // awaited programmer must be the only one listed. An awaited_ of kAnySerial names no
    // programmer and is not opened. A failed open returns Waiting, and the next due search tries
    // again.
    if (same != found.end() && !same->busy && (!anyAllowed || found.size() == 1) &&
        awaited_ != kAnySerial)
        return BringBack(awaited_) ? TStep::Back : TStep::Waiting;
    // otherSerial_ holds the last serial reported, so the same programmer found at each search is
    // told once, while a different one after it is told in turn.
    if (anyAllowed && found.size() == 1 && found.front().serial != awaited_ &&
        otherSerial_ != found.front().serial) {
        otherSerial_ = found.front().serial;
        Tell(TReconnectNews::OtherProgrammer, *otherSerial_,
             "another programmer, " + SerialText(*otherSerial_) + ", is attached instead of " +
                 SerialText(awaited_) + ": left alone");
        return TStep::OtherProgrammer;
    }
    return TStep::Waiting;
}

bool TReconnectWatch::BringBack(int32_t serial) {
    const TOpenStatus status =
        bench_.Open(options_.image, serial, options_.imageWords, SerialText(serial) + " back");
    if (status != TOpenStatus::Opened || !bench_.IsOpen()) {
        // The bench must be closed here: if it stayed open, the next Poll would take it as opened
        // by other means and end the wait.
        bench_.Close(SerialText(serial) + " did not come up");
        return false;
    }
    waiting_ = false;
    // After TakeOtherProgrammer this is a new serial, and from here on it counts as the one the
    // watch belongs to.
    awaited_ = serial;
    Tell(TReconnectNews::Back, serial,
         SerialText(serial) + " is back: everything released and off");
    return true;
}

// Opens the serial last reported without searching again. On failure the wait goes on and
// otherSerial_ is kept, so the front end can ask once more.
bool TReconnectWatch::TakeOtherProgrammer() {
    if (!waiting_ || !otherSerial_)
        return false;
    return BringBack(*otherSerial_);
}

// Settings at their released value give no step, and a pin with both a level and a pull gives two,
// level first. VDD on at 5000 mV with pin 3 driven and pulled gives three steps: the supply, the
// level of pin 3, the pull of pin 3.
TBenchSequence RestoreSequence(const TBenchState& state) {
    using TKind = TSequenceStep::TKind;
    TBenchSequence steps;
    const TBenchSettings& settings = state.settings;
    if (settings.vddOn)
        steps.push_back({TKind::Supply, TSupply::Vdd, true, settings.vddMillivolts});
    if (settings.vppOn)
        steps.push_back({TKind::Supply, TSupply::Vpp, true, settings.vppMillivolts});
    for (int pin = 0; pin < kPinCount; ++pin) {
        const TPinSetting& setting = settings.pins[pin];
        if (setting.drive != kDriveZ)
            steps.push_back({.kind = TKind::PinLevel, .pin = pin, .code = setting.drive});
        if (setting.pull != kPullNone)
            steps.push_back({.kind = TKind::PinPull, .pin = pin, .code = setting.pull});
    }
    return steps;
}

std::vector<std::string> TReconnectWatch::SettingsToRestore() const {
    std::vector<std::string> lines;
    for (const TSequenceStep& step : RestoreSequence(before_))
        lines.push_back(StepWords(step));
    if (before_.led != 0)
        lines.push_back(LedWords(before_.led));
    return lines;
}

TSequenceOutcome TReconnectWatch::Restore(const TWaitFunction& wait) {
    TSequenceOutcome outcome = bench_.RunSequence("restore", RestoreSequence(before_), wait);
    // The LED is touched only after a completed sequence. If it then fails, the outcome is turned
    // into a stopped one, though the supplies and pins stay as the steps set them.
    if (outcome.completed && before_.led != 0 && !bench_.SetLed(before_.led)) {
        outcome.completed = false;
        outcome.stopped = "the LED could not be set";
    }
    return outcome;
}
