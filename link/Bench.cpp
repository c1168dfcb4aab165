/*
 * Keeps two copies of the settings: what was asked for (state_) and what listeners have been told
 * (told_). A setter checks its value, stores it in state_, opens a scope that names the cause and
 * hands the change to the programmer. BeforeCommand then tells the differences a command carries,
 * and the end of the scope tells whatever is left. The cause comes from two stacks, one of askers
 * and one of running operations, so operations may nest. Status replies become readings, and a
 * fault report starts an operation of its own that answers it.
 */
#include "link/Bench.h"

#include "link/BenchRules.h"
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
using TKind = TBenchSetting::TKind;

// What a pair's operation asks for, in words: the pins it changes (both when it changes
// neither), so that a rule's change names its real cause ("VPP switched off: pin P pull-up").
std::string PairWords(const std::array<TPinSetting, kPinCount>& pins, int first,
                      uint8_t TPinSetting::*field, uint8_t firstValue, uint8_t secondValue,
                      std::string (*words)(int pin, uint8_t value)) {
    // The pins must still hold their old values here, which is why SetPair asks for the words
    // before it stores the new ones.
    const bool firstChanges = pins[first].*field != firstValue;
    const bool secondChanges = pins[first + 1].*field != secondValue;
    if (firstChanges != secondChanges)
        return firstChanges ? words(first, firstValue) : words(first + 1, secondValue);
    return words(first, firstValue) + ", " + words(first + 1, secondValue);
}
} // namespace

TBench::TOperationScope::TOperationScope(TBench& bench, std::vector<TBenchSetting> own,
                                         std::string ownWords)
    : bench_(bench) {
    // The asker is copied from the top of the stack, so a TActing meant for this operation has to
    // be opened before the scope.
    bench_.operations_.push_back({bench_.askers_.back(), std::move(own), std::move(ownWords)});
}

TBench::TOperationScope::~TOperationScope() {
    // What is left is told before the pop, while this operation can still give it a cause. As
    // locals are destroyed in reverse order, the TActing opened before the scope is also still in
    // place.
    bench_.TellPending();
    bench_.operations_.pop_back();
}

TBench::TActing::TActing(TBench& bench, TBenchSource source, std::string why) : bench_(bench) {
    bench_.askers_.push_back({source, std::move(why)});
}

TBench::TActing::~TActing() {
    bench_.askers_.pop_back();
}

// The operator's entry at the bottom is pushed by no TActing and so popped by none, which keeps
// askers_.back() valid at any time.
TBench::TBench()
    : askers_{{TBenchSource::Operator, {}}},
      clock_([] { return std::chrono::system_clock::now(); }) {
    programmer_.SetFailureSink(this);
    programmer_.SetCommandWatcher(this);
}

TBench::~TBench() = default;

int TBench::Subscribe(TListener listener) {
    // Keys count up and are not handed out again after an Unsubscribe, so a stale key does not
    // remove a later listener.
    listeners_.emplace_back(nextListenerKey_, std::move(listener));
    return nextListenerKey_++;
}

void TBench::Unsubscribe(int key) {
    std::erase_if(listeners_, [key](const auto& entry) { return entry.first == key; });
}

void TBench::Tell(TBenchEvent event) {
    // The keys are collected first because a listener may change the list while it runs. One that
    // subscribes during an event does not hear that event.
    std::vector<int> keys;
    for (const auto& entry : listeners_)
        keys.push_back(entry.first);
    for (const int key : keys) {
        const auto entry = std::find_if(listeners_.begin(), listeners_.end(),
                                        [key](const auto& e) { return e.first == key; });
        if (entry == listeners_.end())
            continue; // unsubscribed by a listener before it
        // A copy: the listener may subscribe or unsubscribe while it runs.
        const TListener listener = entry->second;
        listener(event);
    }
}

TBenchEvent TBench::Event(TBenchEventKind kind, std::string text) const {
    TBenchEvent event;
    event.kind = kind;
    event.time = clock_();
    event.serial = serial_;
    // Events carry the settings as told so far, so a listener does not see a change in the state
    // before its own event arrives.
    event.state = told_;
    event.text = std::move(text);
    return event;
}

void TBench::TellReconnect(TReconnectEvent reconnect, std::string text) {
    TBenchEvent event = Event(TBenchEventKind::Reconnect, std::move(text));
    event.reconnect = std::move(reconnect);
    Tell(std::move(event));
}

std::string TBench::AskersWhy() const {
    return operations_.empty() ? askers_.back().why : operations_.back().asker.why;
}

void TBench::TellChange(TBenchSetting setting) {
    const int32_t from = SettingValue(told_, setting);
    const int32_t to = SettingValue(state_, setting);
    if (from == to)
        return;
    // Marked as told before the listeners run: a listener that starts another operation would
    // otherwise cause the same change to be told again.
    SetSettingValue(told_, setting, to);
    TSettingChange change{setting, from, to, TBenchSource::Rule, {}};
    if (!operations_.empty()) {
        const TOperation& operation = operations_.back();
        const bool own = std::find(operation.own.begin(), operation.own.end(), setting) !=
                         operation.own.end();
        // An empty own list claims all changes for the asker, as in a shutdown. With a list, a
        // setting missing from it is put down to the rules: when driving P switches VPP off, the
        // level is the asker's and the supply is the rules'. Outside an operation the change is a
        // rule's and has no reason.
        if (own || operation.own.empty()) {
            change.source = operation.asker.source;
            change.why = operation.asker.why;
        } else {
            // The rules' doing, because of what was asked: "VPP switched off: pin P driven to 1".
            change.why = operation.ownWords;
        }
    }
    std::string text = SettingWords(told_, setting, change.source != TBenchSource::Operator);
    if (!change.why.empty())
        text += ": " + change.why;
    TBenchEvent event = Event(TBenchEventKind::Changed, std::move(text));
    event.change = std::move(change);
    Tell(std::move(event));
}

void TBench::TellChanges(const std::vector<TBenchSetting>& settings) {
    for (const TBenchSetting setting : settings)
        TellChange(setting);
}

void TBench::TellPending() {
    if (told_ != state_)
        TellChanges(AllBenchSettings());
}

std::optional<TRefusal> TBench::Refusal(TBenchSetting setting, int32_t value) const {
    // The limits are asked once the ranges have let the value through, so a value outside both is
    // refused in the ranges' words.
    std::optional<TRefusal> refusal = ranges_.Check(state_, setting, value);
    if (!refusal && limits_)
        refusal = limits_->Check(state_, setting, value);
    return refusal;
}

bool TBench::Allowed(TBenchSetting setting, int32_t value) {
    std::optional<TRefusal> refusal = Refusal(setting, value);
    if (!refusal)
        return true;
    Refuse(std::move(*refusal));
    return false;
}

void TBench::Refuse(TRefusal refusal) {
    // A copy is kept before the original moves into the event, so a listener can already read it
    // through LastRefusal.
    lastRefusal_ = refusal;
    TBenchEvent event = Event(TBenchEventKind::Refused, "refused: " + refusal.reason);
    event.refusal = std::move(refusal);
    Tell(std::move(event));
}

void TBench::SetLimits(const TBenchLimits* limits) {
    limits_ = limits;
    if (!limits_)
        return;
    // The fixes are worked out once, from the settings before the first of them is applied. Each
    // goes through Set and is itself checked against the new limits, which are already in place.
    for (const TLimitFix& fix : limits_->Comply(state_)) {
        const TActing acting(*this, TBenchSource::Rule, fix.why);
        Set(fix.setting, fix.value);
    }
}

// The commands the programmer is about to send carry these settings to the wire.
void TBench::BeforeCommand(const TProgrammerCommand& command) {
    using TCommand = TProgrammerCommand::TKind;
    // Pair n holds pins 2n and 2n + 1, so pair 1 is pins 2 and 3. The setters go the other way
    // with pin / 2.
    const int first = 2 * command.pair;
    switch (command.kind) {
    case TCommand::SupplyLevel:
        TellChange(SupplyLevelSetting(command.supply));
        return;
    case TCommand::SupplySwitch:
        TellChange(SupplyOnSetting(command.supply));
        return;
    case TCommand::PairLevels:
        TellChanges({{TKind::PinLevel, first}, {TKind::PinLevel, first + 1}});
        return;
    case TCommand::PairPulls:
        TellChanges({{TKind::PinPull, first}, {TKind::PinPull, first + 1}});
        return;
    case TCommand::Led:
        TellChange({TKind::Led});
        return;
    case TCommand::Burst:
        // A burst addresses all pins at once, so every level is compared, after the waves' own
        // change.
        TellChange({TKind::Waves});
        for (int pin = 0; pin < kPinCount; ++pin)
            TellChange({TKind::PinLevel, pin});
        return;
    case TCommand::AllSuppliesOff:
        TellChanges({{TKind::VddOn}, {TKind::VppOn}});
        return;
    case TCommand::Reset:
        // The reset word puts the LED out and releases every pull.
        TellChange({TKind::Led});
        for (int pin = 0; pin < kPinCount; ++pin)
            TellChange({TKind::PinPull, pin});
        Tell(Event(TBenchEventKind::Reset, ProgrammerResetWords(AskersWhy())));
        return;
    case TCommand::ClearFault: {
        TBenchEvent event =
            Event(TBenchEventKind::FaultCleared, FaultClearedWords(faultBeingCleared_));
        event.faultCode = faultBeingCleared_;
        Tell(std::move(event));
        return;
    }
    }
}

// Whatever the failed operation asked for is told before its failure.
void TBench::LinkFailed(TLinkFailure failure) {
    lastFailure_ = failure;
    // The order is changes, close, failure. Pending changes go first so that they keep the failed
    // operation as their cause, and a listener to the failure finds the connection already closed.
    TellPending();
    if (failure != TLinkFailure::NotOpen)
        CloseFor(LinkFailureReason(failure), failure);
    TBenchEvent event = Event(TBenchEventKind::LinkFailed, LinkFailureText(failure));
    event.failure = failure;
    Tell(std::move(event));
}

TOpenStatus TBench::Open(std::span<const uint8_t> image, int32_t serialFilter,
                         const std::string& imageWords, const std::string& why) {
    CloseFor(why, std::nullopt);
    // Taken and cleared before the attempt, so that an open that fails does not leave these
    // settings for a later one.
    const std::optional<TBenchState> releasedFrom = std::exchange(releasedFrom_, std::nullopt);
    const TOpenStatus status = programmer_.Open(image, serialFilter);
    // Also done when the bring-up failed with the device open, so the events that follow carry its
    // serial.
    if (programmer_.IsOpen())
        serial_ = ::SerialText(programmer_.Serial());
    if (status != TOpenStatus::Opened)
        return status;
    if (programmer_.IsOpen())
        Tell(Event(TBenchEventKind::Connected,
                   ConnectedWords(serial_, TProgrammer::BackendName(), imageWords)));
    const TActing acting(*this, TBenchSource::Rule, why);
    // What the release switched off has been told; the start writes it off once more.
    if (releasedFrom)
        state_ = *releasedFrom;
    StartFromScratch();
    return status;
}

// The bring-up's reset released the pins; the rest goes out as the settings stood, in the
// order LED, VDD, VPP (before any pull of P, so no interlock fires), each pin's pull.
void TBench::StartFromScratch() {
    // The empty list gives every change here to the asker that Open set, with its reason.
    const TOperationScope operation(*this, {}, {});
    TBenchSettings& settings = state_.settings;
    if (state_.led != 0) {
        state_.led = 0;
        programmer_.SetLed(0);
    }
    for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp})
        if (SettingValue(state_, SupplyOnSetting(supply)) != 0)
            SwitchSupplyAs(programmer_, settings, supply, false);
    // No level command is sent for these, because the reset has already released the pins; the
    // changes are told when the scope ends.
    for (TPinSetting& pin : settings.pins)
        pin.drive = kDriveZ;
    // Pulls are released one pin at a time: with pins 2 and 3 both pulled, the first write
    // releases 2 and leaves 3 as it stands, and the second releases 3.
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (settings.pins[pin].pull == kPullNone)
            continue;
        settings.pins[pin].pull = kPullNone;
        ApplyPairPulls(programmer_, settings, static_cast<TPinPair>(pin / 2));
    }
    state_.waves = false;
    programmer_.ForgetPendingStatus();
}

void TBench::Close(const std::string& why) {
    CloseFor(why, std::nullopt);
}

bool TBench::ReleaseBeforeReopen(const std::string& why) {
    // Settings saved by an earlier release are dropped even when this call returns early.
    releasedFrom_.reset();
    if (!programmer_.IsOpen() || programmer_.Failure())
        return false;
    const TBenchState before = state_;
    const TActing acting(*this, TBenchSource::Rule, why);
    const TOperationScope operation(*this, {}, {});
    // The shutdown's sequence leaves the levels as they are and everything else at its start.
    TBenchState released;
    released.settings.vddMillivolts = state_.settings.vddMillivolts;
    released.settings.vppMillivolts = state_.settings.vppMillivolts;
    // Replaced before the shutdown sends anything, so BeforeCommand finds the differences and
    // tells each with the command that carries it. The old settings are saved before the writes
    // too, and so survive a write that fails.
    state_ = released;
    releasedFrom_ = before;
    return programmer_.Shutdown();
}

void TBench::CloseFor(const std::string& why, std::optional<TLinkFailure> failure) {
    // The event goes out while the programmer is still open, and not at all when nothing was open;
    // the count below rises either way.
    if (programmer_.IsOpen()) {
        TBenchEvent event = Event(TBenchEventKind::Closed, ClosedWords(why));
        event.failure = failure;
        Tell(std::move(event));
    }
    ++closes_;
    programmer_.Close();
    const TActing acting(*this, TBenchSource::Rule, "connection closed");
    const TOperationScope operation(*this, {}, {});
    // Only the waves end with the connection. The other settings stay as they were, and the next
    // Open starts by writing them off.
    state_.waves = false;
}

bool TBench::SetSupplyLevel(TSupply supply, int32_t millivolts) {
    const TBenchSetting setting = SupplyLevelSetting(supply);
    if (!Allowed(setting, millivolts))
        return false;
    // Stored before the write: BeforeCommand compares state_ with told_ as the command leaves, so
    // a value stored afterwards would be told late, apart from its command.
    SetSettingValue(state_, setting, millivolts);
    const TOperationScope operation(*this, {setting}, SupplyLevelWords(supply, millivolts));
    return ApplySupplyLevel(programmer_, state_.settings, supply);
}

bool TBench::SwitchSupply(TSupply supply, bool on) {
    const TBenchSetting setting = SupplyOnSetting(supply);
    if (!Allowed(setting, on ? 1 : 0))
        return false;
    return Switch(supply, on, {setting});
}

bool TBench::SwitchSupplyOn(TSupply supply, int32_t millivolts) {
    const TBenchSetting on = SupplyOnSetting(supply);
    const TBenchSetting level = SupplyLevelSetting(supply);
    // Both are checked before either is stored, so a refused switch leaves the level as it was.
    if (!Allowed(level, millivolts) || !Allowed(on, 1))
        return false;
    SetSettingValue(state_, level, millivolts);
    // Both settings are listed as own, so neither is put down to the rules.
    return Switch(supply, true, {on, level});
}

bool TBench::Switch(TSupply supply, bool on, std::vector<TBenchSetting> own) {
    // VPP and the waves exclude each other; the last burst left P driven whatever its
    // setting says, so it is released before VPP comes up.
    const bool wavesHoldP = on && supply == TSupply::Vpp && state_.waves;
    if (wavesHoldP)
        state_.waves = false;
    const int32_t millivolts = SettingValue(state_, SupplyLevelSetting(supply));
    const TOperationScope operation(*this, std::move(own),
                                    SupplySwitchWords(supply, on, millivolts, false));
    return SwitchSupplyAs(programmer_, state_.settings, supply, on, wavesHoldP);
}

bool TBench::SetPinLevel(int pin, uint8_t drive) {
    const TBenchSetting setting{TKind::PinLevel, pin};
    if (!Allowed(setting, drive))
        return false;
    state_.settings.pins[pin].drive = drive;
    const TOperationScope operation(*this, {setting}, PinLevelWords(pin, drive));
    return ApplyPairLevels(programmer_, state_.settings, static_cast<TPinPair>(pin / 2));
}

bool TBench::SetPairLevels(TPinPair pair, uint8_t firstDrive, uint8_t secondDrive) {
    return SetPair(pair, {TKind::PinLevel, &TPinSetting::drive, PinLevelWords, ApplyPairLevels},
                   firstDrive, secondDrive);
}

bool TBench::SetPinPull(int pin, uint8_t pull) {
    const TBenchSetting setting{TKind::PinPull, pin};
    if (!Allowed(setting, pull))
        return false;
    state_.settings.pins[pin].pull = pull;
    const TOperationScope operation(*this, {setting}, PinPullWords(pin, pull));
    return ApplyPairPulls(programmer_, state_.settings, static_cast<TPinPair>(pin / 2));
}

bool TBench::SetPairPulls(TPinPair pair, uint8_t firstPull, uint8_t secondPull) {
    return SetPair(pair, {TKind::PinPull, &TPinSetting::pull, PinPullWords, ApplyPairPulls},
                   firstPull, secondPull);
}

// Both pins of a pair in one write, each checked first; the words name the pins that change.
bool TBench::SetPair(TPinPair pair, const TPairField& field, uint8_t firstValue,
                     uint8_t secondValue) {
    const int first = 2 * pair;
    const TBenchSetting firstSetting{field.kind, first};
    const TBenchSetting secondSetting{field.kind, first + 1};
    // Both pins are checked before either is stored, so a refused second value leaves the first
    // pin unchanged. Only the first refusal is told.
    if (!Allowed(firstSetting, firstValue) || !Allowed(secondSetting, secondValue))
        return false;
    std::string words = PairWords(state_.settings.pins, first, field.member, firstValue,
                                  secondValue, field.words);
    state_.settings.pins[first].*field.member = firstValue;
    state_.settings.pins[first + 1].*field.member = secondValue;
    const TOperationScope operation(*this, {firstSetting, secondSetting}, std::move(words));
    return field.apply(programmer_, state_.settings, pair);
}

bool TBench::SetLed(int colour) {
    const TBenchSetting setting{TKind::Led};
    if (!Allowed(setting, colour))
        return false;
    state_.led = colour;
    const TOperationScope operation(*this, {setting}, LedWords(colour));
    return programmer_.SetLed(colour);
}

bool TBench::Set(TBenchSetting setting, int32_t value) {
    switch (setting.kind) {
    case TKind::VddOn:
    case TKind::VppOn: {
        const TSupply supply = setting.kind == TKind::VddOn ? TSupply::Vdd : TSupply::Vpp;
        return SwitchSupply(supply, value != 0);
    }
    case TKind::VddLevel:
    case TKind::VppLevel:
        return SetSupplyLevel(setting.kind == TKind::VddLevel ? TSupply::Vdd : TSupply::Vpp,
                              value);
    case TKind::PinLevel:
        // Checked at full width before the cast: 256 would become 0 as a uint8_t and reach the
        // check in SetPinLevel as a different value.
        return Allowed(setting, value) && SetPinLevel(setting.pin, static_cast<uint8_t>(value));
    case TKind::PinPull:
        return Allowed(setting, value) && SetPinPull(setting.pin, static_cast<uint8_t>(value));
    case TKind::Led:
        return SetLed(value);
    case TKind::Waves:
        break;
    }
    // Only the waves get here; the other kinds have returned from the switch.
    if (value != 0) {
        Refuse({setting, value, "the waves start only as their loop"});
        return false;
    }
    StopWaves();
    return true;
}

TPollStep TBench::Poll() {
    // Nothing goes out after the shutdown.
    if (shutDown_)
        return {TPollStep::TKind::Waiting, {}};
    const TPollStep step = programmer_.Poll();
    // By the time the caller gets the step, the reading has been told and any fault answered.
    if (step.kind == TPollStep::TKind::Reply)
        TakeReply(step.reply);
    return step;
}

TStatusRead TBench::ReadStatus(const TWaitFunction& wait) {
    // The leading :: picks the free function; the bare name would find this member instead.
    const TStatusRead read = ::ReadStatus(programmer_, wait);
    if (read.result == TStatusRead::TResult::Reply)
        TakeReply(read.reply);
    return read;
}

void TBench::TakeReply(const TStatusReply& reply) {
    TBenchEvent event = Event(TBenchEventKind::Reading);
    // The timestamp is made from the event's own time, so the reading and its event agree.
    event.reading = MakeReading(reply, programmer_.Calibration(), serial_,
                                LocalIsoTimestamp(event.time));
    // Stored before it is told, so a listener that asks for LastReading gets this one.
    lastReading_ = event.reading;
    Tell(std::move(event));
    if (!reply.isFaultReport)
        return;
    TBenchEvent fault = Event(TBenchEventKind::Fault, FaultReportWords(reply.faultCode));
    fault.faultCode = reply.faultCode;
    Tell(std::move(fault));
    AnswerFault(reply.faultCode);
}

void TBench::AnswerFault(uint8_t faultCode) {
    // With the fault as asker and an empty own list below, whatever the reaction switches off is
    // told as caused by this fault.
    const TActing acting(*this, TBenchSource::Fault, FaultName(faultCode));
    const TOperationScope operation(*this, {}, {});
    faultBeingCleared_ = faultCode;
    ReactToFaultReport(programmer_, state_.settings, faultCode);
}

void TBench::ReleaseAndSwitchOff() {
    const TOperationScope operation(*this, {}, {});
    state_.waves = false;
    // The reset word at the end puts the LED out.
    state_.led = 0;
    if (!programmer_.IsOpen() || programmer_.Failure()) {
        // This resets the levels as well as the switches and pins. With no command to carry them,
        // the changes are told as the scope ends.
        state_.settings = TBenchSettings{};
        return;
    }
    ReleaseEverything(programmer_, state_.settings);
}

void TBench::ShutDown(const std::string& why) {
    if (shutDown_)
        return;
    // Set before anything is told or written, so a listener that calls ShutDown or Poll meanwhile
    // gets an immediate return.
    shutDown_ = true;
    const TActing acting(*this, TBenchSource::Shutdown, why);
    const TOperationScope operation(*this, {}, {});
    state_.waves = false;
    // With nothing open, only the waves are cleared; the LED, the supplies and the pins keep their
    // settings.
    if (!programmer_.IsOpen())
        return;
    state_.led = 0;
    // The levels stay as they were: the shutdown switches the supplies off and sets no
    // level, so none may be told as changed.
    const int32_t vdd = state_.settings.vddMillivolts;
    const int32_t vpp = state_.settings.vppMillivolts;
    ShutDownBench(programmer_, state_.settings);
    // Put back before the scope ends, since its destructor tells any difference still standing.
    // With VDD at 3300 before the call it is 3300 again here, and no level change is told.
    state_.settings.vddMillivolts = vdd;
    state_.settings.vppMillivolts = vpp;
}
