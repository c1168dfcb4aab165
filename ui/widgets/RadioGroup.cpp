/*
 * Builds a column of radio buttons inside a group box and lets a button group hold the selection.
 * A button's id in the group is its position in the item list, so ids serve directly as item
 * indexes; the group's toggle signal becomes ItemIndexChanged.
 */
#include "ui/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(8, 2, 8, 2);
    layout_->setSpacing(0);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The item losing the selection reports too; only the new one counts.
        if (checked)
            emit ItemIndexChanged(id);
    });
}

QStringList TRadioGroup::Items() const {
    QStringList items;
    for (QAbstractButton* button : buttons_->buttons())
        items << button->text();
    return items;
}

void TRadioGroup::SetItems(const QStringList& items) {
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        layout_->addWidget(button);
    }
}

int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // This also ends a -1 with nothing selected, so a checked button is certain to exist below.
    if (index == ItemIndex())
        return;
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    if (index == -1) {
        QAbstractButton* checked = buttons_->checkedButton();
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // that one call.
        buttons_->setExclusive(false);
        const QSignalBlocker quiet(buttons_);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

QAbstractButton* TRadioGroup::ItemButton(int index) const {
    return buttons_->button(index);
}
