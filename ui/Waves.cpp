// The LED choice and the wave generator, which toggles all eight pins until its
// box is unchecked and keeps the window alive between cycles.
#include "ui/TForm1.h"

#include <QCoreApplication>

namespace {

// Each level lasts at least one programmer tick (1/60 µs).
constexpr int64_t kHalfWaveNs = 20;

} // namespace

void TForm1::RadioGroupLEDClick(QObject*) {
    programmer_.SetLed(ui.RadioGroupLED->ItemIndex());
}

void TForm1::CheckWavesClick(QObject*) {
    if (!ui.CheckWaves->isChecked())
        return;
    // The bursts drive P, which must never happen with VPP on.
    ApplyVppInterlock();

    // An operator's click repaints the box only after its handler has returned, so
    // without this the box would look unchecked for as long as the waves run.
    ui.CheckWaves->update();
    const uint64_t closesBefore = closeCount_;
    // Any handler, "Reload" and the window's close run inside processEvents; the
    // box is only looked at between whole cycles.
    while (ui.CheckWaves->isChecked()) {
        if (!programmer_.DriveAllPins(TBurst::AllLow))
            return;
        programmer_.PauseNs(kHalfWaveNs);
        if (!programmer_.DriveAllPins(TBurst::AllHigh))
            return;
        programmer_.PauseNs(kHalfWaveNs);
        QCoreApplication::processEvents();
    }

    // A connection closed under the loop has been reported already; what is open now
    // (if anything) was brought up with its pins released.
    if (closeCount_ != closesBefore)
        return;
    // The shutdown released the pins already, and nothing may follow its reset word.
    if (ShutdownDone())
        return;
    if (!ReleasePinsAfterWaves(programmer_))
        return;
    TBenchSettings settings = BenchSettings();
    RestorePairLevels(programmer_, settings);
    ShowBenchSettings(settings);
}
