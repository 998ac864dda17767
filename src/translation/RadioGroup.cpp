/*
 * A group box showing one radio button per item in a vertical column, tied together by an
 * exclusive QButtonGroup. Each button's id in that group is its item index, and setItems rebuilds
 * the button list and the ids together. This keeps them in step, so checkedId serves directly as
 * the current index.
 */
#include "translation/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvantis {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent),
      layout_(new QVBoxLayout(this)),
      buttons_(new QButtonGroup(this))
{
    buttons_->setExclusive(true);
    // Only the newly ticked button emits. A switch signals once, with the new index, and not also
    // for the button that lost its tick.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit currentIndexChanged(id);
    });
}

QStringList RadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton* radio : radios_)
        texts.append(radio->text());
    return texts;
}

void RadioGroup::setItems(const QStringList& items)
{
    for (QRadioButton* radio : radios_) {
        buttons_->removeButton(radio);
        delete radio;
    }
    radios_.clear();
    for (const QString& text : items) {
        auto* radio = new QRadioButton(text, this);
        // The id equals the button's position, e.g. the third item gets id 2.
        buttons_->addButton(radio, static_cast<int>(radios_.size()));
        layout_->addWidget(radio);
        radios_.append(radio);
    }
}

int RadioGroup::count() const
{
    return static_cast<int>(radios_.size());
}

void RadioGroup::setItemText(int index, const QString& text)
{
    if (index >= 0 && index < count())
        radios_[index]->setText(text);
}

int RadioGroup::currentIndex() const
{
    return buttons_->checkedId();
}

void RadioGroup::setCurrentIndex(int index)
{
    if (index >= 0 && index < count()) {
        radios_[index]->setChecked(true);
        return;
    }
    // An exclusive group never lets its last ticked button go by itself.
    QAbstractButton* checked = buttons_->checkedButton();
    if (!checked)
        return;
    // Exclusivity is lifted just long enough to untick the button, then restored. The -1 is
    // emitted by hand because the idToggled handler ignores unticking.
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
    emit currentIndexChanged(-1);
}

} // namespace corvantis
