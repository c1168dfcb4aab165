#include "ui/SpinEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <limits>

bool ParseInteger(const QString& text, int& value) {
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes a minus but not a plus.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TakeTypedLevel);
}

std::optional<int> TSpinEdit::TypedLevel() const {
    int value = 0;
    if (!ParseInteger(text(), value) || Clamp(value) != value)
        return std::nullopt;
    return value;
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

// The text is made to show a level: a number is clamped into the range (a new level),
// anything else gives way to the level in force.
void TSpinEdit::Commit() {
    int value = 0;
    if (ParseInteger(text(), value))
        SetValue(value);
    else
        ShowLevel();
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

// Anything made of a sign and digits may stand while typing; it becomes a level only
// within the range, or when committed.
QValidator::State TSpinEdit::validate(QString& input, int&) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        const bool sign = i == 0 && (c == u'+' || c == u'-');
        if (!sign && !(c >= u'0' && c <= u'9'))
            return QValidator::Invalid;
    }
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
