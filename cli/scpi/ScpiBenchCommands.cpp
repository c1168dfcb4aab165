// The bench's branches: the supplies, the measurements, the pins, the LED, the waves, the
// fault report and the setup, each through the bench object.
#include "cli/Output.h"
#include "cli/scpi/ScpiCall.h"
#include "cli/scpi/ScpiNumber.h"
#include "link/OperatorTexts.h"
#include "link/SetupApply.h"

#include <cmath>

namespace {

// On a bad parameter ScpiLevelParameter has already queued the error, so the handler just does
// nothing; the other setters here follow the same pattern.
template <TSupply supply> void Level(TScpiCall& call) {
    if (const std::optional<int32_t> mv = ScpiLevelParameter(call, supply, call.Parameter(0)))
        call.Bench().SetSupplyLevel(supply, *mv);
}

// Without a parameter this answers the level that is set, not a measured one; with MIN, MAX or DEF
// it answers that limit instead. Millivolts go out as volts, so 3300 becomes "3.300".
template <TSupply supply> void LevelQuery(TScpiCall& call) {
    const TBenchSettings& s = call.Bench().State().settings;
    int32_t mv = supply == TSupply::Vdd ? s.vddMillivolts : s.vppMillivolts;
    if (call.HasParameter(0)) {
        // Parsed once without a unit just to learn its kind: a plain number has no meaning in this
        // query and is refused before ScpiLevelParameter, which takes numbers, sees it.
        const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::None);
        if (number.error || number.kind == TScpiNumber::TKind::Value) {
            call.Fail(TScpiCode::IllegalCharacterData, "MIN, MAX or DEF, not " + call.Parameter(0));
            return;
        }
        const std::optional<int32_t> limit = ScpiLevelParameter(call, supply, call.Parameter(0));
        if (!limit)
            return;
        mv = *limit;
    }
    call.Answer(ScpiThousandths(mv));
}

template <TSupply supply> void Output(TScpiCall& call) {
    if (const std::optional<bool> on = ScpiBooleanParameter(call, 0))
        call.Bench().SwitchSupply(supply, *on);
}

template <TSupply supply> void OutputQuery(TScpiCall& call) {
    const TBenchSettings& s = call.Bench().State().settings;
    call.Answer((supply == TSupply::Vdd ? s.vddOn : s.vppOn) ? "1" : "0");
}

// A reading asked for now: a request the background poll left outstanding was sent before
// the commands since, so its reply is taken first and a new one asked for.
const TReading* FreshReading(TScpiCall& call) {
    TBench& bench = call.Bench();
    // With a request pending the loop starts at round 0 and reads twice, the second reply being
    // the fresh one; otherwise it starts at 1 and reads once. A reply moves on to the next round,
    // and every other result leaves at once with null.
    for (int round = bench.Programmer().StatusPending() ? 0 : 1; round < 2; ++round) {
        const TStatusRead read = bench.ReadStatus(call.instrument.Wait());
        switch (read.result) {
        case TStatusRead::TResult::Reply:
            continue;
        case TStatusRead::TResult::TimedOut:
            call.Fail(TScpiCode::NoStatusReply, NoStatusReplyText());
            return nullptr;
        case TStatusRead::TResult::NotOpen:
            call.Fail(TScpiCode::HardwareMissing, kNotOpenedText);
            return nullptr;
        case TStatusRead::TResult::Interrupted:
            call.Fail(TScpiCode::ExecutionError, InterruptedText());
            return nullptr;
        case TStatusRead::TResult::Failed:
            return nullptr; // the link is lost: every session hears of it
        }
    }
    // Null at this point comes without a queued error; the callers then simply give no answer.
    const std::optional<TReading>& reading = bench.LastReading();
    return reading ? &*reading : nullptr;
}

// A fault report gives no voltage, so NAN is passed on and comes out as 9.91E+37 instead of an
// error.
void MeasureVdd(TScpiCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(ScpiMeasured(reading->status.isFaultReport ? NAN : reading->vddVolts, 3));
}

void MeasureVpp(TScpiCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(ScpiMeasured(reading->status.isFaultReport ? NAN : reading->vppVolts, 3));
}

// The reading is in milliamperes and the answer in amperes, hence the division and the six
// decimals: 12.5 mA becomes "0.012500".
void MeasureCurrent(TScpiCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(
            ScpiMeasured(reading->status.isFaultReport ? NAN : reading->cvppMilliamps / 1000.0, 6));
}

// The pin is checked before the read, so a wrong letter costs no status request. A 0 or 1 has no
// not-a-number form, so a fault report is an error here, unlike for the voltages.
void MeasurePin(TScpiCall& call) {
    const std::optional<int> pin = ScpiPinParameter(call, true);
    if (!pin)
        return;
    const TReading* reading = FreshReading(call);
    if (!reading)
        return;
    if (reading->status.isFaultReport) {
        call.Fail(TScpiCode::FaultReport, FaultReportWords(reading->status.faultCode));
        return;
    }
    std::string answer;
    // A pin of -1 means ALL and lets each index through, giving a comma-separated list in index
    // order.
    for (int p = 0; p < kPinCount; ++p)
        if (*pin < 0 || *pin == p)
            answer +=
                (answer.empty() ? "" : ",") + std::string(reading->status.PinHigh(p) ? "1" : "0");
    call.Answer(answer);
}

void MeasureButton(TScpiCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(reading->status.buttonPressed ? "1" : "0");
}

template <bool pull> void PinSet(TScpiCall& call) {
    const std::optional<int> pin = ScpiPinParameter(call, true);
    // The choice is looked at only once the pin is good, so a command wrong in both queues one
    // error.
    const std::optional<uint8_t> code =
        pin ? ScpiChoiceParameter(call, 1, pull ? kPullChoices : kLevelChoices) : std::nullopt;
    if (!code)
        return;
    TBench& bench = call.Bench();
    if (*pin >= 0) {
        if (pull)
            bench.SetPinPull(*pin, *code);
        else
            bench.SetPinLevel(*pin, *code);
        return;
    }
    // ALL goes out pair by pair with the same code for both pins. It stops at the first pair that
    // reports failure, and the pairs set before it are not put back.
    for (int pair = 0; pair < kPinCount / 2; ++pair) {
        const bool done = pull ? bench.SetPairPulls(static_cast<TPinPair>(pair), *code, *code)
                               : bench.SetPairLevels(static_cast<TPinPair>(pair), *code, *code);
        if (!done)
            return;
    }
}

// Answers what has been set, as choice words such as "DOWN" or "Z", without a status read;
// MEASure:PIN? is the one that asks for the pins' real levels.
template <bool pull> void PinQuery(TScpiCall& call) {
    const std::optional<int> pin = ScpiPinParameter(call, true);
    if (!pin)
        return;
    std::string answer;
    for (int p = 0; p < kPinCount; ++p) {
        if (*pin >= 0 && *pin != p)
            continue;
        const TPinSetting& setting = call.Bench().State().settings.pins[p];
        answer +=
            (answer.empty() ? "" : ",") + (pull ? ScpiChoiceWord(kPullChoices, setting.pull)
                                                : ScpiChoiceWord(kLevelChoices, setting.drive));
    }
    call.Answer(answer);
}

void Led(TScpiCall& call) {
    if (const std::optional<uint8_t> colour = ScpiChoiceParameter(call, 0, kLedChoices))
        call.Bench().SetLed(*colour);
}

void LedQuery(TScpiCall& call) {
    call.Answer(ScpiChoiceWord(kLedChoices, call.Bench().State().led));
}

// Switching on is only asked of the instrument, while switching off goes straight to the bench.
void Waves(TScpiCall& call) {
    const std::optional<bool> on = ScpiBooleanParameter(call, 0);
    if (!on)
        return;
    if (*on)
        call.instrument.AskForWaves();
    else
        call.Bench().StopWaves();
}

// Waves that were asked for count as on even before the bench runs them.
void WavesQuery(TScpiCall& call) {
    call.Answer(call.Bench().WavesRunning() || call.instrument.WavesAsked() ? "1" : "0");
}

// The answer is the number, then the names in one quoted string, joined by commas; code 0 gives
// 0,"".
void FaultQuery(TScpiCall& call) {
    const uint8_t code = call.instrument.TakeLastFault();
    std::string names;
    if (code)
        for (const std::string& name : FaultBitNames(code))
            names += (names.empty() ? "" : ", ") + name;
    call.Answer(std::to_string(code) + ",\"" + names + "\"");
}

// Null means the error is already queued, so callers return without adding another.
const TSetup* SetupOrFail(TScpiCall& call) {
    const TSetup* setup = call.instrument.Setup();
    if (!setup)
        call.Fail(TScpiCode::SettingsConflict, "no setup: the server was started without --setup");
    return setup;
}

// Having no setup is an empty name here, not an error. A quote inside the name is doubled, so a"b
// goes out as "a""b".
void SetupName(TScpiCall& call) {
    const TSetup* setup = call.instrument.Setup();
    std::string name = setup ? setup->name : "";
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    call.Answer(quoted + "\"");
}

void SetupApply(TScpiCall& call) {
    if (const TSetup* setup = SetupOrFail(call))
        ApplySetup(call.Bench(), *setup, *call.instrument.Limits());
}

// A sequence that stops early becomes a SequenceStopped error with the outcome's own words;
// nothing is undone here.
template <bool up> void SetupPower(TScpiCall& call) {
    const TSetup* setup = SetupOrFail(call);
    if (!setup)
        return;
    const TSequenceOutcome outcome = up ? PowerUp(call.Bench(), *setup, call.instrument.Wait())
                                        : PowerDown(call.Bench(), *setup, call.instrument.Wait());
    if (!outcome.completed)
        call.Fail(TScpiCode::SequenceStopped, outcome.stopped);
}

// The tree. Optional nodes in brackets; the first match wins.

} // namespace

// Each row gives the pattern, whether it needs control of the bench, the fewest and most
// parameters, and the handler. RunScpiUnit checks the counts first, so a handler may read its
// required parameters without HasParameter; only the level queries, with 0 to 1, have to ask. A
// setter and its query are separate rows told apart by the '?'.
const std::vector<TScpiCommand>& ScpiBenchCommands() {
    static const std::vector<TScpiCommand> commands{
        {"SOURce:VDD[:LEVel]", true, 1, 1, Level<TSupply::Vdd>},
        {"SOURce:VDD[:LEVel]?", false, 0, 1, LevelQuery<TSupply::Vdd>},
        {"SOURce:VPP[:LEVel]", true, 1, 1, Level<TSupply::Vpp>},
        {"SOURce:VPP[:LEVel]?", false, 0, 1, LevelQuery<TSupply::Vpp>},
        {"OUTPut:VDD[:STATe]", true, 1, 1, Output<TSupply::Vdd>},
        {"OUTPut:VDD[:STATe]?", false, 0, 0, OutputQuery<TSupply::Vdd>},
        {"OUTPut:VPP[:STATe]", true, 1, 1, Output<TSupply::Vpp>},
        {"OUTPut:VPP[:STATe]?", false, 0, 0, OutputQuery<TSupply::Vpp>},
        {"MEASure[:VOLTage]:VDD?", false, 0, 0, MeasureVdd},
        {"MEASure[:VOLTage]:VPP?", false, 0, 0, MeasureVpp},
        {"MEASure:CURRent[:VPP]?", false, 0, 0, MeasureCurrent},
        {"MEASure:PIN?", false, 1, 1, MeasurePin},
        {"MEASure:BUTTon?", false, 0, 0, MeasureButton},
        {"PIN:LEVel", true, 2, 2, PinSet<false>},
        {"PIN:LEVel?", false, 1, 1, PinQuery<false>},
        {"PIN:PULL", true, 2, 2, PinSet<true>},
        {"PIN:PULL?", false, 1, 1, PinQuery<true>},
        {"LED", true, 1, 1, Led},
        {"LED?", false, 0, 0, LedQuery},
        {"WAVes[:STATe]", true, 1, 1, Waves},
        {"WAVes[:STATe]?", false, 0, 0, WavesQuery},
        {"STATus:FAULt?", false, 0, 0, FaultQuery},
        {"SETup:NAME?", false, 0, 0, SetupName},
        {"SETup:APPLy", true, 0, 0, SetupApply},
        {"SETup:POWer:UP", true, 0, 0, SetupPower<true>},
        {"SETup:POWer:DOWN", true, 0, 0, SetupPower<false>},
    };
    return commands;
}
