#pragma once
// The eight pin rows of the window, in the order D, C, I, L, P, R, S, T.
#include "link/BenchEvent.h"

#include <array>
#include <cstdint>

class QComboBox;
class QString;
class QLabel;
class QRadioButton;
namespace Ui {
class TForm1;
}

struct TPinRow {
    char letter;
    QLabel* label;        // StaticTextD ...
    QComboBox* level;     // ComboBoxD ...
    QRadioButton* pullNone; // RadioDPullNone ...
    QRadioButton* pullDown; // RadioDPullD ...
    QRadioButton* pullUp;   // RadioDPullU ...
};

std::array<TPinRow, kPinCount> PinRows(const Ui::TForm1& ui);
// The row's label with no level shown ("Pin D:").
QString PinCaption(const TPinRow& row);
// Bit n set when pin n's read level is shown: the bench does not drive it and no waves run.
uint8_t ShownPinLevels(const TBenchState& state);
