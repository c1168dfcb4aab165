#include "ui/widgets/SpinEdit.h"

#include "link/LevelText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include <algorithm>
#include <limits>

bool ParseInteger(const QString& text, int& value) {
    const std::optional<int32_t> number = ParseWholeNumber(text.toStdString());
    if (number)
        value = *number;
    return number.has_value();
}

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TakeTypedLevel);
}

TTypedLevel TSpinEdit::CheckText(const QString& text) const {
    // Equal bounds mean no range, as in the classic spin edit.
    if (minValue_ == maxValue_)
        return CheckTypedLevel(text.toStdString(), std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max());
    return CheckTypedLevel(text.toStdString(), minValue_, maxValue_);
}

std::optional<int> TSpinEdit::TypedLevel() const {
    const TTypedLevel typed = CheckText(text());
    if (!typed.IsLevel())
        return std::nullopt;
    return typed.millivolts;
}

void TSpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(Clamp(value)));
}

void TSpinEdit::TakeTypedLevel() {
    const std::optional<int> typed = TypedLevel();
    if (!typed || *typed == level_)
        return;
    level_ = *typed;
    emit Changed();
}

// A level typed has been taken already; anything else is refused, and the level in
// force shown again.
void TSpinEdit::Commit() {
    const QString typed = text();
    if (typed.isEmpty()) {
        ShowLevel();
        return;
    }
    const TTypedLevel check = CheckText(typed);
    if (check.IsLevel())
        return;
    QString why = QString::fromStdString(
        RefusedLevelText(levelName_.toStdString(), typed.toStdString(), check));
    int number = 0;
    if (limitReason_ && ParseInteger(typed, number) && number > maxValue_)
        if (const QString reason = limitReason_(number); !reason.isEmpty())
            why = reason;
    ShowLevel();
    // Where the operator is looking; the field's own tooltip gives the range as well.
    QToolTip::showText(mapToGlobal(QPoint(0, height())), why, this);
    emit Refused(why);
}

void TSpinEdit::ShowLevel() {
    lineEdit()->setText(QString::number(level_));
}

namespace {
constexpr int kLineEditNoLimit = 32767; // QLineEdit's own default
}

int TSpinEdit::MaxLength() const {
    const int length = lineEdit()->maxLength();
    return length == kLineEditNoLimit ? 0 : length;
}

void TSpinEdit::SetMaxLength(int length) {
    lineEdit()->setMaxLength(length > 0 ? length : kLineEditNoLimit);
}

int TSpinEdit::Clamp(long long value) const {
    if (minValue_ == maxValue_)
        return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    return static_cast<int>(std::clamp<long long>(value, minValue_, maxValue_));
}

// No text steps from MinValue.
QString TSpinEdit::StepText(int steps) const {
    int value = 0;
    if (!ParseInteger(text(), value))
        value = minValue_;
    return QString::number(
        Clamp(static_cast<long long>(value) + static_cast<long long>(increment_) * steps));
}

// A step that would leave the text as it is (at the end of the range) is no step.
void TSpinEdit::stepBy(int steps) {
    const QString stepped = StepText(steps);
    if (stepped != text())
        lineEdit()->setText(stepped);
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (StepText(1) != text())
        enabled |= StepUpEnabled;
    if (StepText(-1) != text())
        enabled |= StepDownEnabled;
    return enabled;
}

// Any text may stand while typing: a separator or a letter is refused, with its reason,
// when the text is settled, rather than silently dropped (a German "4,5" would
// otherwise read as 45).
QValidator::State TSpinEdit::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

// Switching to another window or opening a menu does not leave the field: the operator
// comes back to the text as typed.
void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Commit();
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        ShowLevel();
        event->accept();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        Commit();
        break;
    default:
        break;
    }
    QAbstractSpinBox::keyPressEvent(event);
}
