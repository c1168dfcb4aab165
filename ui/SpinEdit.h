#pragma once
// A numeric edit with arrow buttons that behaves like the classic toolkits' spin edit:
// the text is free while the operator types (any digits, even out of range), Value
// reads the text as an integer, and Changed fires on every change of the text,
// whatever made it (a keystroke, an arrow step, the clamp when the focus leaves).
#include <QAbstractSpinBox>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The text as a decimal integer (optional sign, ASCII digits, fits 32 bits),
    // else MinValue. Not held to the range while the operator types.
    int Value() const;
    // Sets the text to the value, clamped into the range.
    void SetValue(int value);

    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }
    // 0: no limit.
    int MaxLength() const;
    void SetMaxLength(int length);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void Changed();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Equal bounds mean no range, as in the classic spin edit.
    int Clamp(long long value) const;
    QString StepText(int steps) const;

    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
};

// Parses an optional sign and ASCII digits (C locale); false for anything else or
// a value outside 32 bits.
bool ParseInteger(const QString& text, int& value);
