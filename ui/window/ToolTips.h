#pragma once
// What each control of the window does and its range, shown when the mouse rests on
// it. The layout's own hints (the three readings) stay as the layout gives them.
namespace Ui {
class TForm1;
}

void SetControlToolTips(Ui::TForm1& ui);
