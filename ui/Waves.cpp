// The LED choice and the wave generator, which toggles all eight pins until its
// box is unchecked and keeps the window alive between cycles.
#include "link/Protocol.h"
#include "ui/SendArray.h"
#include "ui/TForm1.h"

#include <QCoreApplication>

namespace {

// Each level lasts at least one programmer tick (1/60 µs).
constexpr int64_t kHalfWaveNs = 20;

} // namespace

void TForm1::RadioGroupLEDClick(QObject*) {
    SendArray(*this, LedWord(ui.RadioGroupLED->ItemIndex()));
}

void TForm1::CheckWavesClick(QObject* Sender) {
    if (!ui.CheckWaves->isChecked())
        return;
    // The bursts drive P, which must never happen with VPP on.
    if (ui.CheckVpp->isChecked())
        ApplyVppInterlock(Sender);

    // An operator's click repaints the box only after its handler has returned, so
    // without this the box would look unchecked for as long as the waves run.
    ui.CheckWaves->update();
    // Any handler, "Reload" and the window's close run inside processEvents; the
    // box is only looked at between whole cycles.
    while (ui.CheckWaves->isChecked()) {
        if (!SendArray(*this, kAllLowBurst))
            return;
        PauseNs(*this, kHalfWaveNs);
        if (!SendArray(*this, kAllHighBurst))
            return;
        PauseNs(*this, kHalfWaveNs);
        QCoreApplication::processEvents();
    }

    if (!SendArray(*this, kAllZBurst))
        return;
    // After the shutdown the programmer must stay released and unpowered.
    if (ShutdownDone())
        return;
    ComboBoxDCChange(Sender);
    ComboBoxILChange(Sender);
    ComboBoxPRChange(Sender);
    ComboBoxSTChange(Sender);
}
