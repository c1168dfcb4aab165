// The labels after a bring-up, and the shutdown at close.
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"

#include "link/QuitSignals.h"

// The bench started the programmer from its start settings and the controls follow
// them; nothing read from the connection before may stay on screen.
void TForm1::ResetLabels() {
    for (const TPinRow& row : PinRows(ui))
        row.label->setText(PinCaption(row));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: "));
    ui.StaticTextError->setText(QStringLiteral("Error:"));
    ui.StaticTextError->hide();
}

// The bench stops the waves first: no poll tick may write after the shutdown, also not
// from inside a wave loop that goes on running until it sees the waves stopped.
void TForm1::FormCloseQuery(QObject*, bool&) {
    bench_.ShutDown(CloseWhy());
}

// A close that a quit signal asked for says so: the log must not read as the operator's.
std::string TForm1::CloseWhy() const {
    return QuitSignalCame() ? QuitSignalThatCame() : kWindowClosedWhy;
}
