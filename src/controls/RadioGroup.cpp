/*
 * Lays radio buttons out column by column in a grid and gives each its list index as group id, so
 * the group's checked id is the item index, -1 when none is checked.
 */
#include "controls/RadioGroup.h"

#include "controls/GroupCaption.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &caption, QWidget *parent) : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    new QGridLayout(this);
    KeepCaptionInFull(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum); // its buttons' height, not the page's
    // idClicked follows clicks, not setChecked, so SetItemIndex never emits Click.
    connect(group_, &QButtonGroup::idClicked, this, [this] { Q_EMIT Click(); });
}

void TRadioGroup::SetItems(const QStringList &items, int columns)
{
    qDeleteAll(buttons_);
    buttons_.clear();
    auto *grid = static_cast<QGridLayout *>(layout());
    columns = std::max(1, columns);
    // 5 items in 2 columns give 3 rows; item 3 then sits at row 0, column 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        group_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
        buttons_.append(button);
    }
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QRadioButton *b = Button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted while all
    // are cleared.
    group_->setExclusive(false);
    for (QRadioButton *b : buttons_)
        b->setChecked(false);
    group_->setExclusive(true);
}
