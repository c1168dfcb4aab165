// The common commands (*IDN?, *RST, the status registers, the self-test) and the SYSTem
// branch: the error queue, control of the bench and its watchdog.
#include "cli/SelfTestRun.h"
#include "cli/scpi/ScpiCall.h"
#include "cli/scpi/ScpiNumber.h"
#include "link/OperatorTexts.h"

namespace {

// IEEE 488.2 expects four fields split by commas: maker, model, serial number and version. A comma
// inside the serial text or the version would shift the fields for a controller that splits on
// them.
void Identify(TScpiCall& call) {
    call.Answer(std::string("ZORVA,ZORVA programmer,") + call.Bench().SerialText() + "," +
                TesterVersion());
}

// Goes through ReleaseAndOff, so running waves are stopped first and the release follows them. It
// does not itself reset the session's error queue, its status registers or the watchdog time.
void Reset(TScpiCall& call) {
    call.instrument.ReleaseAndOff(TBenchSource::Operator, "*RST from " + call.session.peer);
}

// Acts on the asking session alone: other connections keep their queued errors and event bits, and
// the *ESE mask is left as it was.
void ClearStatus(TScpiCall& call) {
    call.session.errors.Clear();
    call.session.esr = 0;
}

void OperationComplete(TScpiCall& call) {
    call.session.esr |= kEsrOperationComplete;
}

void OperationCompleteQuery(TScpiCall& call) {
    call.Answer("1");
}

void Wait(TScpiCall&) {} // every command has completed when the next one runs

void EventStatusRegister(TScpiCall& call) {
    // Reading clears the register, so the answer must be built before it is zeroed; a second *ESR?
    // reports only what happened since.
    call.Answer(std::to_string(call.session.esr));
    call.session.esr = 0;
}

void EventStatusEnable(TScpiCall& call) {
    const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::None);
    // Rounds to a whole number, so 31.6 sets 32 and 255.4 still passes as 255. MINimum, MAXimum
    // and DEFault parse without error but are refused below as out of range.
    const std::optional<int32_t> mask = number.Scaled(0);
    if (number.error)
        call.Fail(number.error, number.errorDetail);
    else if (number.kind != TScpiNumber::TKind::Value || !mask || *mask < 0 || *mask > 255)
        call.Fail(TScpiCode::DataOutOfRange, "*ESE takes 0 to 255");
    else
        call.session.ese = static_cast<uint8_t>(*mask);
}

void EventStatusEnableQuery(TScpiCall& call) {
    call.Answer(std::to_string(call.session.ese));
}

// The link bit is worked out at each query and merged into the answer; it is not stored in the
// session.
void StatusByte(TScpiCall& call) {
    const bool gone = call.instrument.LinkLost();
    call.Answer(std::to_string(call.session.StatusByte() | (gone ? kStbProgrammerGone : 0)));
}

void SelfTest(TScpiCall& call) {
    if (!call.instrument.Config().allowSelfTest) {
        call.Fail(TScpiCode::SettingsConflict,
                  "the self-test needs a server started with --allow-selftest");
        return;
    }
    const TSelfTestOutcome outcome =
        RunSelfTestOnBench(call.instrument.Held(), call.instrument.Signals());
    // A failure shows twice: its summary goes to the error queue and the answer is 1, so the
    // controller can fetch the reason with SYSTem:ERRor?.
    if (!outcome.result.Passed())
        call.Fail(TScpiCode::SelfTestFailed, SelfTestSummary(outcome.result));
    call.Answer(outcome.result.Passed() ? "0" : "1");
}

void NextError(TScpiCall& call) {
    call.Answer(ScpiErrorReply(call.session.errors.Pop()));
}

void ErrorCount(TScpiCall& call) {
    call.Answer(std::to_string(call.session.errors.Size()));
}

void Version(TScpiCall& call) {
    call.Answer("1999.0");
}

void Lock(TScpiCall&) {} // control was taken before it ran

// 0 covers both a free bench and one controlled by another connection.
void LockQuery(TScpiCall& call) {
    call.Answer(call.instrument.Controls(call.session) ? "1" : "0");
}

// Does nothing for a session that is not the controller. Its table entry asks for no control,
// since taking it first would make a bystander the controller just to release the bench.
void Unlock(TScpiCall& call) {
    call.instrument.GiveUpControl(call.session, call.session.peer + " gave control up");
}

void Watchdog(TScpiCall& call) {
    const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::Second);
    if (number.error) {
        call.Fail(number.error, number.errorDetail);
        return;
    }
    // Seconds become milliseconds: 2.5 gives 2500, and "500 MS" gives 500. For the three keywords
    // this value is replaced below.
    std::optional<int32_t> ms = number.Scaled(3);
    if (number.kind == TScpiNumber::TKind::Minimum)
        ms = kWatchdogMinMs;
    else if (number.kind == TScpiNumber::TKind::Maximum)
        ms = kWatchdogMaxMs;
    else if (number.kind == TScpiNumber::TKind::Default)
        ms = static_cast<int32_t>(call.instrument.Config().watchdogMs);
    // The limits are cast to signed so that a negative time compares as negative instead of as a
    // huge unsigned number. A configured default passes through the same check.
    if (!ms || *ms < static_cast<int32_t>(kWatchdogMinMs) ||
        *ms > static_cast<int32_t>(kWatchdogMaxMs)) {
        call.Fail(TScpiCode::DataOutOfRange,
                  "the watchdog takes " + ScpiThousandths(kWatchdogMinMs) + " to " +
                      ScpiThousandths(kWatchdogMaxMs) + " s, not " + call.Parameter(0));
        return;
    }
    call.instrument.SetWatchdogMs(static_cast<uint32_t>(*ms));
}

void WatchdogQuery(TScpiCall& call) {
    call.Answer(ScpiThousandths(static_cast<int32_t>(call.instrument.WatchdogMs())));
}

} // namespace

// The flag marks commands that need control of the bench before they run; the two counts bound
// their parameters. The table is built on the first call and lives until the program ends, so
// references to it stay valid.
const std::vector<TScpiCommand>& ScpiCommonCommands() {
    static const std::vector<TScpiCommand> commands{
        {"*IDN?", false, 0, 0, Identify},
        {"*RST", true, 0, 0, Reset},
        {"*CLS", false, 0, 0, ClearStatus},
        {"*OPC", false, 0, 0, OperationComplete},
        {"*OPC?", false, 0, 0, OperationCompleteQuery},
        {"*WAI", false, 0, 0, Wait},
        {"*ESR?", false, 0, 0, EventStatusRegister},
        {"*ESE", false, 1, 1, EventStatusEnable},
        {"*ESE?", false, 0, 0, EventStatusEnableQuery},
        {"*STB?", false, 0, 0, StatusByte},
        {"*TST?", true, 0, 0, SelfTest},
        {"SYSTem:ERRor[:NEXT]?", false, 0, 0, NextError},
        {"SYSTem:ERRor:COUNt?", false, 0, 0, ErrorCount},
        {"SYSTem:VERSion?", false, 0, 0, Version},
        {"SYSTem:LOCK", true, 0, 0, Lock},
        {"SYSTem:LOCK?", false, 0, 0, LockQuery},
        {"SYSTem:UNLock", false, 0, 0, Unlock},
        {"SYSTem:WDOG", true, 1, 1, Watchdog},
        {"SYSTem:WDOG?", false, 0, 0, WatchdogQuery},
    };
    return commands;
}
