// What the window shows of the bench's events: the controls follow every change and
// refusal (set quietly: their handlers would send what the bench has just sent), the
// labels follow the readings and fault reports, a close clears what was read, and a
// failure of the link gets its message box.
#include "link/OperatorTexts.h"
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

void SetQuietly(QAbstractButton* button, bool checked) {
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// The item of the level list for a drive code, in the order the lists show them.
int LevelItem(uint8_t drive) {
    const auto named = std::find_if(kPinLevelNames.begin(), kPinLevelNames.end(),
                                    [drive](const TChoiceName& name) { return name.code == drive; });
    return named == kPinLevelNames.end() ? 0 : static_cast<int>(named - kPinLevelNames.begin());
}

void ShowLevel(TSpinEdit* edit, int32_t millivolts) {
    if (edit->Level() == millivolts)
        return;
    const QSignalBlocker blocker(edit);
    edit->SetValue(millivolts);
}

} // namespace

void TForm1::TakeBenchEvent(const TBenchEvent& event) {
    switch (event.kind) {
    case TBenchEventKind::Changed:
    case TBenchEventKind::Refused:
        ShowSettings(event.state);
        return;
    case TBenchEventKind::Reading:
        if (!event.reading->status.isFaultReport)
            ShowReading(*event.reading, event.state);
        return;
    case TBenchEventKind::Fault:
        ShowFaultReport(event.faultCode);
        return;
    case TBenchEventKind::FaultCleared:
        ui.StaticTextError->show();
        return;
    case TBenchEventKind::Closed:
        ShowClosed();
        return;
    case TBenchEventKind::LinkFailed:
        ReportLinkFailure(*event.failure);
        return;
    case TBenchEventKind::Reconnect:
        ShowReconnectNews(event);
        return;
    case TBenchEventKind::Connected:
    case TBenchEventKind::Reset:
    case TBenchEventKind::Step:
        return;
    }
}

void TForm1::ShowSettings(const TBenchState& state) {
    const TBenchSettings& settings = state.settings;
    SetQuietly(ui.CheckVDD, settings.vddOn);
    SetQuietly(ui.CheckVpp, settings.vppOn);
    SetQuietly(ui.CheckWaves, state.waves);
    ShowLevel(ui.SpinEditVDD, settings.vddMillivolts);
    ShowLevel(ui.SpinEditVpp, settings.vppMillivolts);
    if (ui.RadioGroupLED->ItemIndex() != state.led) {
        const QSignalBlocker blocker(ui.RadioGroupLED);
        ui.RadioGroupLED->SetItemIndex(state.led);
    }
    const auto rows = PinRows(ui);
    for (int pin = 0; pin < kPinCount; ++pin) {
        const TPinRow& row = rows[pin];
        row.level->setCurrentIndex(LevelItem(settings.pins[pin].drive)); // raises no handler
        const uint8_t pull = settings.pins[pin].pull;
        QRadioButton* chosen = pull == kPullDown ? row.pullDown
                               : pull == kPullUp ? row.pullUp
                                                 : row.pullNone;
        if (chosen->isChecked())
            continue;
        const QSignalBlocker none(row.pullNone);
        const QSignalBlocker down(row.pullDown);
        const QSignalBlocker up(row.pullUp);
        chosen->setChecked(true);
    }
}
