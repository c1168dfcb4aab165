// What the window tells its feed, and where it learns it. The handlers' code stays as it
// is: the operator's actions are seen at the signals that run the handlers (observers
// connected before and after each handler), the window's own doings through scopes
// around the poll, the connection's close and the self-test.
#include "link/ProgrammerList.h"
#include "ui/EventLog.h"
#include "ui/MessageBox.h"
#include "ui/PinRows.h"
#include "ui/TForm1.h"

#include <QAbstractButton>
#include <QTimer>

namespace {

using TKind = TSettingKey::TKind;

QString LinkFailureWords(TLinkFailure failure) {
    switch (failure) {
    case TLinkFailure::WriteFailed:
        return QStringLiteral("communication error: a write to the programmer failed");
    case TLinkFailure::QueueFailed:
        return QStringLiteral("communication error: the receive queue could not be queried");
    case TLinkFailure::ReadFailed:
        return QStringLiteral("communication error: a read failed or came back short");
    // Leaves the switch for the text below, which also serves a value outside the enumeration.
    case TLinkFailure::NotOpen:
        break;
    }
    return QStringLiteral("no programmer open");
}

QString FaultWords(uint8_t code) {
    QStringList names;
    for (const std::string& name : FaultBitNames(code))
        names << QString::fromStdString(name);
    // Only the digits are put in upper case and they are not padded, so code 10 reads "0xA". Both
    // texts go into one arg call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("fault report 0x%1: %2")
        .arg(QString::number(code, 16).toUpper(), names.join(QStringLiteral(", ")));
}

} // namespace

TWindowSettings TForm1::WindowSettings() const {
    return {BenchSettings(), ui.RadioGroupLED->ItemIndex(), ui.CheckWaves->isChecked()};
}

// Called twice: before the handlers are connected (so these observers run first) and
// after (so they run last). Qt calls a signal's slots in the order they were connected.
void TForm1::ConnectEventObservers(bool afterHandlers) {
    // Each observed signal gets its Begin from the first call and its End from the second. Both
    // calls must therefore cover the same controls, or EndObservedEvent would pop a frame that was
    // never pushed.
    const auto observe = [this, afterHandlers](auto* control, auto signal, auto byOperator) {
        if (afterHandlers)
            connect(control, signal, this, [this] { EndObservedEvent(); }, Qt::DirectConnection);
        else
            connect(control, signal, this, byOperator, Qt::DirectConnection);
    };
    // A button the operator presses reports `pressed` before it changes its state.
    const auto pressedBy = [this](QAbstractButton* button, QObject* owner) {
        // The state change, and with it `toggled`, falls between `pressed` and `released`. While
        // it is delivered, pressed_ still names the button, which tells a click from a setChecked
        // in the code.
        connect(button, &QAbstractButton::pressed, this, [this, owner] { pressed_ = owner; });
        connect(button, &QAbstractButton::released, this, [this, owner] {
            if (pressed_ == owner)
                pressed_ = nullptr;
        });
    };

    for (QCheckBox* box : {ui.CheckVDD, ui.CheckVpp, ui.CheckWaves}) {
        if (!afterHandlers)
            pressedBy(box, box);
        // Only checking the wave box starts a loop; unchecking it ends one that is already
        // counted.
        observe(box, &QCheckBox::toggled, [this, box](bool checked) {
            BeginObservedEvent(box, pressed_ == box, box == ui.CheckWaves && checked);
        });
    }
    for (const TPinRow& row : PinRows(ui)) {
        observe(row.level, &QComboBox::activated, [this, level = row.level] {
            BeginObservedEvent(level, true, false);
        });
        for (QRadioButton* radio : {row.pullNone, row.pullDown, row.pullUp}) {
            if (!afterHandlers)
                pressedBy(radio, radio);
            // One click toggles two radio buttons, the one chosen and the one that loses its
            // check. Only the chosen one counts, so a click makes a single operator's action.
            observe(radio, &QRadioButton::toggled, [this, radio](bool checked) {
                BeginObservedEvent(radio, checked && pressed_ == radio, false);
            });
        }
    }
    // The presses come from the item buttons but the change is signalled by the group, so the
    // group is recorded as the owner. This is done in the first call only, or each press would be
    // handled twice.
    for (int item = 0; !afterHandlers && item < ui.RadioGroupLED->Items().size(); ++item)
        pressedBy(ui.RadioGroupLED->ItemButton(item), ui.RadioGroupLED);
    observe(ui.RadioGroupLED, &TRadioGroup::ItemIndexChanged, [this] {
        BeginObservedEvent(ui.RadioGroupLED, pressed_ == ui.RadioGroupLED, false);
    });
    for (TSpinEdit* edit : {ui.SpinEditVDD, ui.SpinEditVpp})
        observe(edit, &TSpinEdit::Changed, [this, edit] { BeginObservedEvent(edit, true, false); });
    observe(ui.Button_Configure, &QPushButton::clicked,
            [this] { BeginObservedEvent(ui.Button_Configure, true, false); });
}

// Handlers can nest: a wave loop runs others inside processEvents, and a handler may change
// another control. Each delivery therefore pushes its own frame. With waves running, a click on
// CheckVDD puts a second frame above that of CheckWaves and takes it off again before the loop
// goes on.
void TForm1::BeginObservedEvent(QObject* control, bool byOperator, bool wavesStart) {
    observed_.push_back({byOperator, wavesStart});
    waveLoops_ += wavesStart ? 1 : 0;
    if (!byOperator)
        return;
    // Forgotten as soon as the action begins, so that a handler which sets the same control back
    // is not mistaken for a second click by the operator.
    pressed_ = nullptr;
    // Stays empty for Button_Configure, which has no setting of its own. The pull buttons of the
    // second row, for example, all give PinPull with pin 1.
    std::optional<TSettingKey> own;
    const auto rows = PinRows(ui);
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (control == rows[pin].level)
            own = TSettingKey{TKind::PinLevel, pin};
        for (const QRadioButton* radio : {rows[pin].pullNone, rows[pin].pullDown, rows[pin].pullUp})
            if (control == radio)
                own = TSettingKey{TKind::PinPull, pin};
    }
    if (control == ui.CheckVDD)
        own = TSettingKey{TKind::Vdd};
    else if (control == ui.SpinEditVDD)
        own = TSettingKey{TKind::VddLevel};
    else if (control == ui.CheckVpp)
        own = TSettingKey{TKind::Vpp};
    else if (control == ui.SpinEditVpp)
        own = TSettingKey{TKind::VppLevel};
    else if (control == ui.CheckWaves)
        own = TSettingKey{TKind::Waves};
    else if (control == ui.RadioGroupLED)
        own = TSettingKey{TKind::Led};
    changes_.BeginOperatorAction(own, QStringLiteral("Reload"));
}

// Slots run synchronously, so the innermost delivery ends first and the last frame is the one that
// belongs to this signal.
void TForm1::EndObservedEvent() {
    const TObservedFrame frame = observed_.back();
    observed_.pop_back();
    // RunSelfTestDialog refuses to start while this is above zero. The count covers the time when
    // the box is already unchecked but its loop has not yet returned.
    waveLoops_ -= frame.waveLoop ? 1 : 0;
    if (frame.operatorAction)
        changes_.End();
}

// The action has begun when this returns, so the caller must keep the scope in a variable for as
// long as the action lasts, as RunSelfTestDialog does.
TChangeScope TForm1::WindowActionScope(const QString& cause) {
    changes_.BeginWindowAction(cause);
    return TChangeScope(changes_);
}

// Must run while the programmer is still open: with none open nothing is told and the scope is
// empty.
TChangeScope TForm1::ClosingScope() {
    if (!programmer_.IsOpen())
        return TChangeScope();
    // A noted link failure takes precedence over the current cause. After a failed write the feed
    // reads "connection closed: communication error: a write to the programmer failed". The cause
    // is fetched before the new window action begins below.
    const QString why = linkFailure_ ? LinkFailureWords(*linkFailure_) : changes_.Cause();
    // Used once, so that a later, ordinary close is not blamed on this failure.
    linkFailure_.reset();
    events_.Tell(TEventKind::ConnectionClosed,
                 why.isEmpty() ? QStringLiteral("connection closed")
                               : QStringLiteral("connection closed: ") + why);
    return WindowActionScope(QStringLiteral("connection closed"));
}

void TForm1::TellConnected() {
    if (!programmer_.IsOpen())
        return;
    QString text = QStringLiteral("connected: %1 via %2")
                       .arg(QString::fromStdString(SerialText(programmer_.Serial())),
                            QString::fromStdString(TProgrammer::BackendName()));
    if (fpgaImage_)
        text += QStringLiteral(", FPGA image %1")
                    .arg(QString::fromStdString(DescribeFpgaImage(*fpgaImage_)));
    events_.Tell(TEventKind::Connected, text);
}

// Every reply is passed on as a reading, fault reports included; a fault report then adds an event
// of its own and becomes the cause of what follows.
void TForm1::TellStatusReply(const TStatusReply& reply) {
    events_.TellReading(reply, programmer_.Calibration(), SerialText(programmer_.Serial()));
    if (!reply.isFaultReport)
        return;
    events_.Tell(TEventKind::Fault, FaultWords(reply.faultCode));
    // What the window switches off for it is the doing of the fault it acts on.
    changes_.SetCause(QString::fromStdString(FaultName(reply.faultCode)));
}

// Keeps the failure until ClosingScope names it as the reason for the close. NotOpen is left out
// because there is no connection whose end it could explain.
void TForm1::NoteLinkFailure(TLinkFailure failure) {
    if (failure != TLinkFailure::NotOpen)
        linkFailure_ = failure;
}
