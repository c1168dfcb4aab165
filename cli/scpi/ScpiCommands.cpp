#include "cli/scpi/ScpiCommands.h"
#include "cli/Output.h"

#include "cli/SelfTestRun.h"
#include "cli/scpi/ScpiNumber.h"
#include "link/LevelText.h"
#include "link/OperatorTexts.h"
#include "link/SetupApply.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

struct TCall {
    TScpiInstrument& instrument;
    TScpiSession& session;
    const TScpiUnit& unit;
    std::vector<std::string>& answers;

    TBench& Bench() { return instrument.Bench(); }
    const std::string& Parameter(size_t i) const { return unit.parameters[i]; }
    bool HasParameter(size_t i) const { return unit.parameters.size() > i; }
    void Answer(std::string text) { answers.push_back(std::move(text)); }
    void Fail(int code, std::string detail = {}) { session.Error(code, std::move(detail)); }
};

using THandler = void (*)(TCall& call);

struct TCommand {
    const char* pattern; // "SOURce:VDD[:LEVel]"; a query ends in '?'
    bool changes;        // needs control of the bench
    size_t minParameters;
    size_t maxParameters;
    THandler run;
};

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Thousandths as a decimal, exactly: 3300 mV is "3.300" V.
std::string Thousandths(int32_t thousandths) {
    const int64_t mv = thousandths;
    const int64_t magnitude = mv < 0 ? -mv : mv;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", mv < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 1000),
                  static_cast<long long>(magnitude % 1000));
    return text;
}

// A measured value; SCPI's not-a-number when the calibration cannot convert.
std::string Measured(double value, int decimals) {
    if (!std::isfinite(value))
        return "9.91E+37";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* SupplyName(TSupply supply) {
    return supply == TSupply::Vdd ? "VDD" : "VPP";
}

// --- parameters --------------------------------------------------------------------

std::optional<int32_t> LevelParameter(TCall& call, TSupply supply, const std::string& text) {
    const TScpiNumber number = ParseScpiNumber(text, TScpiBaseUnit::Volt);
    if (number.error) {
        call.Fail(number.error, number.errorDetail);
        return std::nullopt;
    }
    switch (number.kind) {
    case TScpiNumber::TKind::Minimum:
        return SupplyMinMillivolts(supply);
    case TScpiNumber::TKind::Maximum:
        return call.instrument.Limits() ? call.instrument.Limits()->HighestMillivolts(supply)
                                        : SupplyMaxMillivolts(supply);
    case TScpiNumber::TKind::Default:
        return supply == TSupply::Vdd ? kVddStartMillivolts : kVppStartMillivolts;
    case TScpiNumber::TKind::Value:
        break;
    }
    const std::optional<int32_t> millivolts = number.Scaled(3);
    if (!millivolts)
        call.Fail(TScpiCode::DataOutOfRange,
                  std::string(SupplyName(supply)) + " level " + text + " is outside " +
                      LevelRangeText(SupplyMinMillivolts(supply), SupplyMaxMillivolts(supply)));
    return millivolts;
}

std::optional<bool> BooleanParameter(TCall& call, size_t i) {
    const std::optional<bool> on = ParseScpiBoolean(call.Parameter(i));
    if (!on)
        call.Fail(TScpiCode::IllegalCharacterData, "'" + call.Parameter(i) + "': ON, OFF, 1 or 0");
    return on;
}

// A pin letter, or ALL (-1) when all is allowed.
std::optional<int> PinParameter(TCall& call, bool allowAll) {
    const std::string& text = call.Parameter(0);
    if (allowAll && ScpiWordMatches(text, "ALL"))
        return -1;
    if (text.size() == 1)
        if (const std::optional<int> pin = PinIndex(text[0]))
            return pin;
    call.Fail(TScpiCode::IllegalCharacterData,
              "'" + text + "' is no pin (D, C, I, L, P, R, S, T" + (allowAll ? " or ALL)" : ")"));
    return std::nullopt;
}

// A setting's choices as SCPI words, each with its code, in the order a query lists them.
struct TScpiChoice {
    uint8_t code;
    const char* pattern; // "YELLow": either form
};
using TScpiChoices = std::array<TScpiChoice, 3>;
constexpr TScpiChoices kLevelChoices{{{kDriveZ, "Z"}, {kDriveLow, "0"}, {kDriveHigh, "1"}}};
constexpr TScpiChoices kPullChoices{{{kPullNone, "NONE"}, {kPullDown, "DOWN"}, {kPullUp, "UP"}}};
constexpr TScpiChoices kLedChoices{{{0, "NONE"}, {1, "YELLow"}, {2, "RED"}}};

std::string ChoiceWord(const TScpiChoices& choices, int code) {
    for (const TScpiChoice& choice : choices)
        if (choice.code == code)
            return Upper(choice.pattern);
    return Upper(choices[0].pattern);
}

std::optional<uint8_t> ChoiceParameter(TCall& call, size_t i, const TScpiChoices& choices) {
    for (const TScpiChoice& choice : choices)
        if (ScpiWordMatches(call.Parameter(i), choice.pattern))
            return choice.code;
    std::string words;
    for (const TScpiChoice& choice : choices)
        words += (words.empty() ? "" : ", ") + Upper(choice.pattern);
    call.Fail(TScpiCode::IllegalCharacterData, "'" + call.Parameter(i) + "': " + words);
    return std::nullopt;
}

// --- common commands -----------------------------------------------------------------

void Identify(TCall& call) {
    call.Answer(std::string("ZORVA,ZORVA programmer,") + call.Bench().SerialText() + "," +
                TesterVersion());
}

void Reset(TCall& call) {
    call.instrument.ReleaseAndOff(TBenchSource::Operator, "*RST from " + call.session.peer);
}

void ClearStatus(TCall& call) {
    call.session.errors.Clear();
    call.session.esr = 0;
}

void OperationComplete(TCall& call) {
    call.session.esr |= kEsrOperationComplete;
}

void OperationCompleteQuery(TCall& call) {
    call.Answer("1");
}

void Wait(TCall&) {} // every command has completed when the next one runs

void EventStatusRegister(TCall& call) {
    call.Answer(std::to_string(call.session.esr));
    call.session.esr = 0;
}

void EventStatusEnable(TCall& call) {
    const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::None);
    const std::optional<int32_t> mask = number.Scaled(0);
    if (number.error)
        call.Fail(number.error, number.errorDetail);
    else if (number.kind != TScpiNumber::TKind::Value || !mask || *mask < 0 || *mask > 255)
        call.Fail(TScpiCode::DataOutOfRange, "*ESE takes 0 to 255");
    else
        call.session.ese = static_cast<uint8_t>(*mask);
}

void EventStatusEnableQuery(TCall& call) {
    call.Answer(std::to_string(call.session.ese));
}

void StatusByte(TCall& call) {
    call.Answer(std::to_string(call.session.StatusByte()));
}

void SelfTest(TCall& call) {
    if (!call.instrument.Config().allowSelfTest) {
        call.Fail(TScpiCode::SettingsConflict,
                  "the self-test needs a server started with --allow-selftest");
        return;
    }
    const TSelfTestOutcome outcome =
        RunSelfTestOnBench(call.instrument.Held(), call.instrument.Signals());
    if (!outcome.result.Passed())
        call.Fail(TScpiCode::SelfTestFailed, SelfTestSummary(outcome.result));
    call.Answer(outcome.result.Passed() ? "0" : "1");
}

// --- system --------------------------------------------------------------------------

void NextError(TCall& call) {
    call.Answer(ScpiErrorReply(call.session.errors.Pop()));
}

void ErrorCount(TCall& call) {
    call.Answer(std::to_string(call.session.errors.Size()));
}

void Version(TCall& call) {
    call.Answer("1999.0");
}

void Lock(TCall&) {} // control was taken before it ran

void LockQuery(TCall& call) {
    call.Answer(call.instrument.Controls(call.session) ? "1" : "0");
}

void Unlock(TCall& call) {
    call.instrument.GiveUpControl(call.session, call.session.peer + " gave control up");
}

void Watchdog(TCall& call) {
    const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::Second);
    if (number.error) {
        call.Fail(number.error, number.errorDetail);
        return;
    }
    std::optional<int32_t> ms = number.Scaled(3);
    if (number.kind == TScpiNumber::TKind::Minimum)
        ms = kWatchdogMinMs;
    else if (number.kind == TScpiNumber::TKind::Maximum)
        ms = kWatchdogMaxMs;
    else if (number.kind == TScpiNumber::TKind::Default)
        ms = static_cast<int32_t>(call.instrument.Config().watchdogMs);
    if (!ms || *ms < static_cast<int32_t>(kWatchdogMinMs) ||
        *ms > static_cast<int32_t>(kWatchdogMaxMs)) {
        call.Fail(TScpiCode::DataOutOfRange, "the watchdog takes " + Thousandths(kWatchdogMinMs) +
                                                 " to " + Thousandths(kWatchdogMaxMs) + " s, not " +
                                                 call.Parameter(0));
        return;
    }
    call.instrument.SetWatchdogMs(static_cast<uint32_t>(*ms));
}

void WatchdogQuery(TCall& call) {
    call.Answer(Thousandths(static_cast<int32_t>(call.instrument.WatchdogMs())));
}

// --- supplies ------------------------------------------------------------------------

template <TSupply supply> void Level(TCall& call) {
    if (const std::optional<int32_t> mv = LevelParameter(call, supply, call.Parameter(0)))
        call.Bench().SetSupplyLevel(supply, *mv);
}

template <TSupply supply> void LevelQuery(TCall& call) {
    const TBenchSettings& s = call.Bench().State().settings;
    int32_t mv = supply == TSupply::Vdd ? s.vddMillivolts : s.vppMillivolts;
    if (call.HasParameter(0)) {
        const TScpiNumber number = ParseScpiNumber(call.Parameter(0), TScpiBaseUnit::None);
        if (number.error || number.kind == TScpiNumber::TKind::Value) {
            call.Fail(TScpiCode::IllegalCharacterData, "MIN, MAX or DEF, not " + call.Parameter(0));
            return;
        }
        const std::optional<int32_t> limit = LevelParameter(call, supply, call.Parameter(0));
        if (!limit)
            return;
        mv = *limit;
    }
    call.Answer(Thousandths(mv));
}

template <TSupply supply> void Output(TCall& call) {
    if (const std::optional<bool> on = BooleanParameter(call, 0))
        call.Bench().SwitchSupply(supply, *on);
}

template <TSupply supply> void OutputQuery(TCall& call) {
    const TBenchSettings& s = call.Bench().State().settings;
    call.Answer((supply == TSupply::Vdd ? s.vddOn : s.vppOn) ? "1" : "0");
}

// --- measurements --------------------------------------------------------------------

// A reading asked for now: a request the background poll left outstanding was sent before
// the commands since, so its reply is taken first and a new one asked for.
const TReading* FreshReading(TCall& call) {
    TBench& bench = call.Bench();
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
    const std::optional<TReading>& reading = bench.LastReading();
    return reading ? &*reading : nullptr;
}

void MeasureVdd(TCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(Measured(reading->status.isFaultReport ? NAN : reading->vddVolts, 3));
}

void MeasureVpp(TCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(Measured(reading->status.isFaultReport ? NAN : reading->vppVolts, 3));
}

void MeasureCurrent(TCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(
            Measured(reading->status.isFaultReport ? NAN : reading->cvppMilliamps / 1000.0, 6));
}

void MeasurePin(TCall& call) {
    const std::optional<int> pin = PinParameter(call, true);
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
    for (int p = 0; p < kPinCount; ++p)
        if (*pin < 0 || *pin == p)
            answer +=
                (answer.empty() ? "" : ",") + std::string(reading->status.PinHigh(p) ? "1" : "0");
    call.Answer(answer);
}

void MeasureButton(TCall& call) {
    if (const TReading* reading = FreshReading(call))
        call.Answer(reading->status.buttonPressed ? "1" : "0");
}

// --- pins, LED, waves ------------------------------------------------------------------

template <bool pull> void PinSet(TCall& call) {
    const std::optional<int> pin = PinParameter(call, true);
    const std::optional<uint8_t> code =
        pin ? ChoiceParameter(call, 1, pull ? kPullChoices : kLevelChoices) : std::nullopt;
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
    for (int pair = 0; pair < kPinCount / 2; ++pair) {
        const bool done = pull ? bench.SetPairPulls(static_cast<TPinPair>(pair), *code, *code)
                               : bench.SetPairLevels(static_cast<TPinPair>(pair), *code, *code);
        if (!done)
            return;
    }
}

template <bool pull> void PinQuery(TCall& call) {
    const std::optional<int> pin = PinParameter(call, true);
    if (!pin)
        return;
    std::string answer;
    for (int p = 0; p < kPinCount; ++p) {
        if (*pin >= 0 && *pin != p)
            continue;
        const TPinSetting& setting = call.Bench().State().settings.pins[p];
        answer += (answer.empty() ? "" : ",") + (pull ? ChoiceWord(kPullChoices, setting.pull)
                                                      : ChoiceWord(kLevelChoices, setting.drive));
    }
    call.Answer(answer);
}

void Led(TCall& call) {
    if (const std::optional<uint8_t> colour = ChoiceParameter(call, 0, kLedChoices))
        call.Bench().SetLed(*colour);
}

void LedQuery(TCall& call) {
    call.Answer(ChoiceWord(kLedChoices, call.Bench().State().led));
}

void Waves(TCall& call) {
    const std::optional<bool> on = BooleanParameter(call, 0);
    if (!on)
        return;
    if (*on)
        call.instrument.AskForWaves();
    else
        call.Bench().StopWaves();
}

void WavesQuery(TCall& call) {
    call.Answer(call.Bench().WavesRunning() || call.instrument.WavesAsked() ? "1" : "0");
}

void FaultQuery(TCall& call) {
    const uint8_t code = call.instrument.TakeLastFault();
    std::string names;
    if (code)
        for (const std::string& name : FaultBitNames(code))
            names += (names.empty() ? "" : ", ") + name;
    call.Answer(std::to_string(code) + ",\"" + names + "\"");
}

// --- the setup -------------------------------------------------------------------------

const TSetup* SetupOrFail(TCall& call) {
    const std::optional<TSetup>& setup = call.instrument.Config().setup;
    if (!setup)
        call.Fail(TScpiCode::SettingsConflict, "no setup: the server was started without --setup");
    return setup ? &*setup : nullptr;
}

void SetupName(TCall& call) {
    const std::optional<TSetup>& setup = call.instrument.Config().setup;
    std::string name = setup ? setup->name : "";
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    call.Answer(quoted + "\"");
}

void SetupApply(TCall& call) {
    if (const TSetup* setup = SetupOrFail(call))
        ApplySetup(call.Bench(), *setup, *call.instrument.Limits());
}

template <bool up> void SetupPower(TCall& call) {
    const TSetup* setup = SetupOrFail(call);
    if (!setup)
        return;
    const TSequenceOutcome outcome = up ? PowerUp(call.Bench(), *setup, call.instrument.Wait())
                                        : PowerDown(call.Bench(), *setup, call.instrument.Wait());
    if (!outcome.completed)
        call.Fail(TScpiCode::SequenceStopped, outcome.stopped);
}

// The tree. Optional nodes in brackets; the first match wins.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands{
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

struct TNode {
    std::string_view word;
    bool optional;
};

std::vector<TNode> PatternNodes(std::string_view pattern) {
    std::vector<TNode> nodes;
    while (!pattern.empty()) {
        const bool optional = pattern.front() == '[';
        if (optional)
            pattern.remove_prefix(1);
        if (!pattern.empty() && (pattern.front() == ':' || pattern.front() == '*'))
            pattern.remove_prefix(1);
        const size_t end = pattern.find_first_of(":[]?");
        nodes.push_back({pattern.substr(0, end), optional});
        pattern.remove_prefix(end == std::string_view::npos ? pattern.size() : end);
        if (!pattern.empty() && pattern.front() == ']')
            pattern.remove_prefix(1);
        if (!pattern.empty() && pattern.front() == '?')
            pattern.remove_prefix(1);
    }
    return nodes;
}

bool PathMatches(const std::vector<TScpiMnemonic>& path, size_t at, const std::vector<TNode>& nodes,
                 size_t node) {
    if (node == nodes.size())
        return at == path.size();
    if (at < path.size() && ScpiWordMatches(path[at].name, nodes[node].word) &&
        PathMatches(path, at + 1, nodes, node + 1))
        return true;
    return nodes[node].optional && PathMatches(path, at, nodes, node + 1);
}

bool Matches(const TCommand& command, const TScpiUnit& unit) {
    const std::string_view pattern = command.pattern;
    if ((pattern.front() == '*') != unit.common || (pattern.back() == '?') != unit.query)
        return false;
    return PathMatches(unit.path, 0, PatternNodes(pattern), 0);
}

std::string HeaderText(const TScpiUnit& unit) {
    std::string text = unit.common ? "*" : "";
    for (const TScpiMnemonic& word : unit.path)
        text += (text.empty() || unit.common ? "" : ":") + word.name +
                (word.suffix ? std::to_string(*word.suffix) : "");
    return text + (unit.query ? "?" : "");
}

} // namespace

void RunScpiUnit(TScpiInstrument& instrument, TScpiSession& session, const TScpiUnit& unit,
                 std::vector<std::string>& answers) {
    const TCommand* command = nullptr;
    for (const TCommand& candidate : Commands())
        if (Matches(candidate, unit)) {
            command = &candidate;
            break;
        }
    if (!command) {
        session.Error(TScpiCode::UndefinedHeader, HeaderText(unit));
        return;
    }
    for (const TScpiMnemonic& word : unit.path)
        if (word.suffix && *word.suffix != 1) {
            session.Error(TScpiCode::HeaderSuffixOutOfRange, HeaderText(unit));
            return;
        }
    if (unit.parameters.size() > command->maxParameters) {
        session.Error(TScpiCode::ParameterNotAllowed,
                      HeaderText(unit) + " takes " + std::to_string(command->maxParameters));
        return;
    }
    if (unit.parameters.size() < command->minParameters) {
        session.Error(TScpiCode::MissingParameter,
                      HeaderText(unit) + " needs " + std::to_string(command->minParameters));
        return;
    }
    if (command->changes && !instrument.TakeControl(session))
        return;
    TCall call{instrument, session, unit, answers};
    command->run(call);
}

std::vector<std::string> ScpiCommandList() {
    std::vector<std::string> list;
    for (const TCommand& command : Commands())
        list.emplace_back(command.pattern);
    return list;
}
