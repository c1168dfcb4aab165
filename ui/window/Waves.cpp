// The LED choice and the wave generator: the bench runs the square wave and gives the
// window its turn between cycles, until the box is unchecked (or anything else stops it).
#include "ui/window/TForm1.h"

#include <QCoreApplication>

void TForm1::RadioGroupLEDClick(QObject*) {
    bench_.SetLed(ui.RadioGroupLED->ItemIndex());
}

void TForm1::CheckWavesClick(QObject*) {
    if (!ui.CheckWaves->isChecked()) {
        bench_.StopWaves();
        return;
    }
    // An operator's click repaints the box only after its handler has returned, so
    // without this the box would look unchecked for as long as the waves run.
    ui.CheckWaves->update();
    // Any handler, "Reload" and the window's close run between cycles.
    bench_.RunWaves([] { QCoreApplication::processEvents(); });
}
