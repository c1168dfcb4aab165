/*
 * Ties each pin letter to its label, level list and pull radios, so the window's code can loop
 * over the pins.
 */
#include "ui/window/PinRows.h"

#include "link/RecordingSample.h"

#include "ui_TForm1.h"

#include <QString>

std::array<TPinRow, kPinCount> PinRows(const Ui::TForm1& ui) {
    return {{
        {'D', ui.StaticTextD, ui.ComboBoxD, ui.RadioDPullNone, ui.RadioDPullD, ui.RadioDPullU},
        {'C', ui.StaticTextC, ui.ComboBoxC, ui.RadioCPullNone, ui.RadioCPullD, ui.RadioCPullU},
        {'I', ui.StaticTextI, ui.ComboBoxI, ui.RadioIPullNone, ui.RadioIPullD, ui.RadioIPullU},
        {'L', ui.StaticTextL, ui.ComboBoxL, ui.RadioLPullNone, ui.RadioLPullD, ui.RadioLPullU},
        {'P', ui.StaticTextP, ui.ComboBoxP, ui.RadioPPullNone, ui.RadioPPullD, ui.RadioPPullU},
        {'R', ui.StaticTextR, ui.ComboBoxR, ui.RadioRPullNone, ui.RadioRPullD, ui.RadioRPullU},
        {'S', ui.StaticTextS, ui.ComboBoxS, ui.RadioSPullNone, ui.RadioSPullD, ui.RadioSPullU},
        {'T', ui.StaticTextT, ui.ComboBoxT, ui.RadioTPullNone, ui.RadioTPullD, ui.RadioTPullU},
    }};
}

// ResetLabels sets this to wipe what was read: 'D' gives "Pin D:".
QString PinCaption(const TPinRow& row) {
    return QStringLiteral("Pin %1:").arg(QChar::fromLatin1(row.letter));
}

uint8_t ShownPinLevels(const TBenchState& state) {
    // The pins a recording calls read are the ones the window shows.
    return ReadPinsMask(state);
}
