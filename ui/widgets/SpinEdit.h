#pragma once
// A numeric edit with arrow buttons for a supply level. The operator types freely, but
// only a whole number within MinValue..MaxValue is a level (the bench's rule for a
// typed level, link/LevelText.h): partial, empty, out-of-range or non-numeric text
// never is, so one stray keystroke cannot reach the supply. Changed fires whenever the
// level changes:
//  - a keystroke that completes a whole number within the range (a different one);
//  - a step of the arrow buttons, the arrow keys or Page Up/Down, from the text as it
//    stands (no text steps from MinValue), clamped into the range;
//  - SetValue.
// Enter, or leaving the field, settles the text: text that is no level is refused,
// never brought into the range; the field shows the level in force again, a tooltip
// at the field says why, and Refused tells it. An empty field shows the level again
// without a word. Escape puts the level back into the text.
#include "link/LevelText.h"

#include <QAbstractSpinBox>

#include <functional>
#include <optional>
#include <utility>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(int Value READ Level WRITE SetValue)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The level in force: the last whole number within the range that the text showed.
    int Level() const { return level_; }
    // The text's own level: set only while the text is a whole number within the range.
    std::optional<int> TypedLevel() const;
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

    // Names the level in what a refusal says ("VDD").
    void SetLevelName(const QString& name) { levelName_ = name; }
    // Why a whole number above the range is refused when the range has a reason of its own
    // (a target's limit); empty, or none set: the range says it.
    void SetLimitReason(std::function<QString(int value)> reason) { limitReason_ = std::move(reason); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void Changed();
    // Text that is no level was refused; why, with the text as typed.
    void Refused(const QString& why);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTypedLevel CheckText(const QString& text) const;
    void TakeTypedLevel();
    void Commit();
    void ShowLevel();
    // Equal bounds mean no range, as in the classic spin edit.
    int Clamp(long long value) const;
    QString StepText(int steps) const;

    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
    int level_ = 0;
    std::function<QString(int value)> limitReason_;
    QString levelName_ = QStringLiteral("Level");
};

// Parses an optional sign and ASCII digits (C locale), by the bench's rule; false for
// anything else or a value outside 32 bits.
bool ParseInteger(const QString& text, int& value);
