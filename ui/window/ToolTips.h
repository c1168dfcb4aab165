#pragma once
// What each control of the window does and its range, shown when the mouse rests on
// it. The layout's own hints (the three readings) stay as the layout gives them.
namespace Ui {
class TForm1;
}
struct TSetup;

void SetControlToolTips(Ui::TForm1& ui);
// The supplies' ranges as a setup's limits narrow them, and the pins by the setup's names
// ("D (MCLR)"); the programmer's ranges and the letters alone for none.
void SetSetupToolTips(Ui::TForm1& ui, const TSetup* setup);
