#pragma once
// The bench: one programmer and everything an operator has set on it, behind every front
// end. It owns the programmer and the settings, applies the bench rules (link/BenchRules.h:
// the supply ranges and a target's limits, the VPP/P interlock, the answer to a fault
// report, the release after the waves, the shutdown) and is the only way to change a
// setting. A front end maps its controls or commands to these operations and follows the
// events; what it shows, and which message box or error line it gives, stays its own.
//
// Events (link/BenchEvent.h) are told to every listener at the moment they happen, in the
// order of the wire: each change just before the command that carries it goes out (or
// would, when nothing is open), attributed to whoever asked for it; a change whose command
// never went out, at the end of the operation that asked for it or at the failure that
// stopped it.
#include "link/BenchEvent.h"
#include "link/BenchLimits.h"
#include "link/BenchSequence.h"
#include "link/Programmer.h"
#include "link/StatusRead.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TBench : private TLinkFailureSink, private TCommandWatcher {
  public:
    using TListener = std::function<void(const TBenchEvent& event)>;
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    TBench();
    // Writes nothing: a front end shuts the bench down (ShutDown) when it means to.
    ~TBench() override;
    TBench(const TBench&) = delete;
    TBench& operator=(const TBench&) = delete;

    // Listeners hear every event from now on, in the order they subscribed. A listener may
    // run operations of the bench itself (they nest) and may subscribe or unsubscribe.
    int Subscribe(TListener listener);
    void Unsubscribe(int key);
    // The time every later event carries (tests pin it down).
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    // See TProgrammer::SetQuitEndsCommands: a process that ends at a quit signal lets its
    // bench send nothing after one but the shutdown.
    void SetQuitEndsCommands(bool on) { programmer_.SetQuitEndsCommands(on); }
    // A target's limits, checked after the programmer's own ranges; nothing for none. Kept
    // by reference. What stands outside the new limits is brought within them at once, as
    // the limits say (TBenchLimits::Comply), each change the rules' with the limit as why.
    void SetLimits(const TBenchLimits* limits);

    // Who asks for the operations run while it lives: the operator unless one says
    // otherwise (a self-test, a shutdown). Scopes nest.
    class TActing {
      public:
        TActing(TBench& bench, TBenchSource source, std::string why);
        ~TActing();
        TActing(const TActing&) = delete;
        TActing& operator=(const TActing&) = delete;

      private:
        TBench& bench_;
    };

    // The connection. Open closes what is open (telling why), brings the programmer up
    // with the image, and starts it from the start settings as the rules write them (the
    // LED out, the supplies off, every pull released), for that reason. A bring-up that
    // failed with the device open (the FPGA refused its image, the reset word failed)
    // stays open for the caller to tell it and Close it.
    TOpenStatus Open(std::span<const uint8_t> image, int32_t serialFilter,
                     const std::string& imageWords, const std::string& why);
    void Close(const std::string& why);
    // Before a reopen: every pin released, both supplies off and the reset word, for that
    // reason, with the connection left open for the caller to close. The next Open starts
    // from the settings as they stood before it, so its start writes off what was on as it
    // would with nothing released. False when nothing was open or a write failed.
    bool ReleaseBeforeReopen(const std::string& why);
    // A failed write, read or queue query closes the connection at once (nothing more may
    // go out on that handle), telling why, and then tells the failure.
    bool IsOpen() const { return programmer_.IsOpen(); }
    const TProgrammer& Programmer() const { return programmer_; }
    // For what is no setting: the end of the process (CloseAtExit) and raw command traffic.
    TProgrammer& Programmer() { return programmer_; }
    std::string SerialText() const { return serial_; }
    // Tells what the wait for a programmer that went away has come to (link/Reconnect.h),
    // with the bench's time and settings.
    void TellReconnect(TReconnectEvent reconnect, std::string text);
    // Counts the closes: an operation that outlives its connection (the waves) learns that
    // the connection went away under it.
    uint64_t Closes() const { return closes_; }

    // The settings as asked for (also when a write failed: the programmer was told, or
    // will be told nothing more).
    const TBenchState& State() const { return state_; }
    // Each checks the ranges and limits first (a refusal is told and writes nothing) and
    // returns false when refused or when its first write failed. Levels and pins write even
    // when the setting does not change, so a front end can send one again.
    bool SetSupplyLevel(TSupply supply, int32_t millivolts);
    // On: the level, the pause, the power word; VPP releases pin P first and stops the
    // waves. Off: the power word alone.
    bool SwitchSupply(TSupply supply, bool on);
    // A new level and on, in one: the level goes out only once.
    bool SwitchSupplyOn(TSupply supply, int32_t millivolts);
    // A pin's level or pull goes out with its pair's other pin as it stands. Driving or
    // pulling P switches VPP off first.
    bool SetPinLevel(int pin, uint8_t drive);
    // A pair's two levels in its one command, for a front end whose control is the pair.
    bool SetPairLevels(TPinPair pair, uint8_t firstDrive, uint8_t secondDrive);
    bool SetPinPull(int pin, uint8_t pull);
    bool SetPairPulls(TPinPair pair, uint8_t firstPull, uint8_t secondPull);
    bool SetLed(int colour);
    // Any one setting by its kind, through the operation above that sets it. The waves
    // only stop here (RunWaves starts them): a 1 for the waves is refused.
    bool Set(TBenchSetting setting, int32_t value);
    // Why setting the value would be refused with the bench as it stands (the ranges, then
    // the limits); nothing when it would go ahead. Tells nothing.
    std::optional<TRefusal> Refusal(TBenchSetting setting, int32_t value) const;
    // The last refusal since ForgetRefusal (a sequence's step forgets it too): why the
    // operation a caller just asked for did not go ahead, when it was refused.
    const std::optional<TRefusal>& LastRefusal() const { return lastRefusal_; }
    void ForgetRefusal() { lastRefusal_.reset(); }

    // The steps in order, each told as a Step event ("power-up step 2 of 5: wait 20 ms")
    // before it runs. A wait goes through wait, which may cut it short. The first step
    // refused or failed (or a wait cut short) stops the sequence, told as a Step event
    // that says why ("power-up stopped at step 3 of 5: ...").
    TSequenceOutcome RunSequence(const std::string& title, const TBenchSequence& steps,
                                 const TWaitFunction& wait);
    // One step as RunSequence runs it, untold: false when refused, failed or cut short.
    bool RunStep(const TSequenceStep& step, const TWaitFunction& wait);

    // The square wave on every pin: VPP off first (the bursts drive P), then low burst,
    // tick, high burst, tick, and betweenCycles after each cycle (a window processes its
    // events there; a stop, a close or a shutdown inside it ends the loop). Returns once
    // the waves have stopped: every pin released in one burst and each pair back to its
    // level, unless the connection closed under it or the bench was shut down (nothing
    // more: the reset word stays the last write). A failed write ends it at once.
    void RunWaves(const std::function<void()>& betweenCycles);
    void StopWaves();
    bool WavesRunning() const { return waveLoops_ > 0; }

    // One step of the status exchange (see TProgrammer::Poll); nothing after a shutdown.
    // A reply is told as a reading; a fault report is answered (supplies off as the fault
    // asks, then the report cleared).
    TPollStep Poll();
    // One reading on demand, answered the same way.
    TStatusRead ReadStatus(const TWaitFunction& wait);
    // The reading of the last reply, converted with the calibration it was read under.
    const std::optional<TReading>& LastReading() const { return lastReading_; }

    // Every pull released, then every pin released, both supplies off and the reset word.
    // With no programmer to tell (none open, or its link failed) the settings go back to
    // their start with nothing written.
    void ReleaseAndSwitchOff();
    // The end: waves stopped, every pin released, both supplies off, the reset word, once.
    // Nothing polls after it; the device stays open for the caller to close.
    void ShutDown(const std::string& why);
    bool ShutDownDone() const { return shutDown_; }

  private:
    struct TAsker {
        TBenchSource source;
        std::string why;
    };
    // One operation: the settings it was asked to change (its own) and, for the changes the
    // rules make because of it, its words.
    struct TOperation {
        TAsker asker;
        std::vector<TBenchSetting> own;
        std::string ownWords;
    };
    // Changes told inside it belong to it; what it leaves untold is told as it ends.
    class TOperationScope {
      public:
        TOperationScope(TBench& bench, std::vector<TBenchSetting> own, std::string ownWords);
        ~TOperationScope();
        TOperationScope(const TOperationScope&) = delete;
        TOperationScope& operator=(const TOperationScope&) = delete;

      private:
        TBench& bench_;
    };

    bool Allowed(TBenchSetting setting, int32_t value);
    void Refuse(TRefusal refusal);
    bool Switch(TSupply supply, bool on, std::vector<TBenchSetting> own);
    // A pin setting that goes out a pair at a time: its kind, its field, its words, its rule.
    struct TPairField {
        TBenchSetting::TKind kind;
        uint8_t TPinSetting::*member;
        std::string (*words)(int pin, uint8_t value);
        bool (*apply)(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair);
    };
    bool SetPair(TPinPair pair, const TPairField& field, uint8_t firstValue, uint8_t secondValue);
    void TellChange(TBenchSetting setting);
    void TellChanges(const std::vector<TBenchSetting>& settings);
    void TellPending();
    void Tell(TBenchEvent event);
    TBenchEvent Event(TBenchEventKind kind, std::string text = {}) const;
    void CloseFor(const std::string& why, std::optional<TLinkFailure> failure);
    void StartFromScratch();
    void TakeReply(const TStatusReply& reply);
    void AnswerFault(uint8_t faultCode);
    void RunWaveCycles(const std::function<void()>& betweenCycles);
    std::string AskersWhy() const;

    void LinkFailed(TLinkFailure failure) override;
    void BeforeCommand(const TProgrammerCommand& command) override;

    TProgrammer programmer_;
    TBenchState state_;
    TBenchState told_;
    std::vector<TAsker> askers_;
    std::vector<TOperation> operations_;
    std::vector<std::pair<int, TListener>> listeners_;
    int nextListenerKey_ = 0;
    TClock clock_;
    TProgrammerRanges ranges_;
    const TBenchLimits* limits_ = nullptr;
    // What stopped the last operation refused, for a sequence or a front end to say.
    std::optional<TRefusal> lastRefusal_;
    std::optional<TLinkFailure> lastFailure_;
    std::string serial_;
    uint64_t closes_ = 0;
    int waveLoops_ = 0;
    bool shutDown_ = false;
    uint8_t faultBeingCleared_ = 0;
    std::optional<TReading> lastReading_;
    // The settings before ReleaseBeforeReopen, for the next Open's start.
    std::optional<TBenchState> releasedFrom_;
};
