#pragma once
// A captioned group of exclusive radio items with one selected index, like a radio
// group box of the classic toolkits: ItemIndexChanged fires whenever the selected item
// changes, by the operator or by the program, and never when the selected item is
// chosen again.
#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const;
    // Replaces the items; none is selected afterwards.
    void SetItems(const QStringList& items);

    // -1 when no item is selected.
    int ItemIndex() const;
    // Selects the item (ItemIndexChanged follows when it was not selected);
    // -1 clears the selection quietly.
    void SetItemIndex(int index);

    // The radio button of an item, for operator-like clicks in tests.
    QAbstractButton* ItemButton(int index) const;

signals:
    void ItemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
    QVBoxLayout* layout_;
};
