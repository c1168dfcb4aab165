// Which control signal runs which handler. The handlers' command traffic depends on
// exactly when they run, so these choices are deliberate:
//  - check boxes: toggled, which fires on every change of state, by program or operator;
//  - pull radios: toggled(true) only, so a radio reports becoming checked and nothing
//    else (a click on the checked one changes nothing);
//  - level combos: activated, the operator's choice only; setting the index by program
//    stays silent;
//  - spin edits: every change of their level (text that is no level within the range,
//    such as the digits on the way to one, reports nothing);
//  - LED group: every change of the selected item;
// all connected directly, so a handler runs inside the change that raised it.
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"

#include <QTimer>

#include <array>

namespace {
using THandler = void (TForm1::*)(QObject*);
constexpr Qt::ConnectionType kDirect = Qt::DirectConnection;

constexpr std::array<THandler, 4> kLevelHandlers{
    &TForm1::ComboBoxDCChange, &TForm1::ComboBoxILChange, &TForm1::ComboBoxPRChange,
    &TForm1::ComboBoxSTChange};
constexpr std::array<THandler, 4> kPullHandlers{&TForm1::RadioCDClick, &TForm1::RadioLIClick,
                                                &TForm1::RadioRPClick, &TForm1::RadioSTClick};
} // namespace

void TForm1::ConnectEventHandlers() {
    const auto run = [this](THandler handler, QObject* sender) {
        return [this, handler, sender] { (this->*handler)(sender); };
    };

    for (auto [box, handler] : {std::pair{ui.CheckVDD, &TForm1::CheckVDDClick},
                                std::pair{ui.CheckVpp, &TForm1::CheckVppClick},
                                std::pair{ui.CheckWaves, &TForm1::CheckWavesClick}})
        connect(box, &QCheckBox::toggled, this, run(handler, box), kDirect);

    const auto rows = PinRows(ui);
    for (int pin = 0; pin < kPinCount; ++pin) {
        const int pair = pin / 2;
        connect(rows[pin].level, &QComboBox::activated, this,
                run(kLevelHandlers[pair], rows[pin].level), kDirect);
        for (QRadioButton* radio : {rows[pin].pullNone, rows[pin].pullDown, rows[pin].pullUp}) {
            const auto handler = run(kPullHandlers[pair], radio);
            connect(
                radio, &QRadioButton::toggled, this,
                [handler](bool checked) {
                    if (checked)
                        handler();
                },
                kDirect);
        }
    }

    connect(ui.SpinEditVDD, &TSpinEdit::Changed, this,
            run(&TForm1::SpinEditVDDChange, ui.SpinEditVDD), kDirect);
    connect(ui.SpinEditVpp, &TSpinEdit::Changed, this,
            run(&TForm1::SpinEditVppChange, ui.SpinEditVpp), kDirect);
    connect(ui.RadioGroupLED, &TRadioGroup::ItemIndexChanged, this,
            run(&TForm1::RadioGroupLEDClick, ui.RadioGroupLED), kDirect);
    connect(ui.Button_Configure, &QPushButton::clicked, this,
            run(&TForm1::Button_ConfigureClick, ui.Button_Configure), kDirect);
    connect(Timer1, &QTimer::timeout, this, run(&TForm1::Timer1Timer, Timer1), kDirect);
}
