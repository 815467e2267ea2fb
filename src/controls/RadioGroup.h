#pragma once
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A titled group of radio buttons with one current item (ItemIndex, -1 = none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    explicit TRadioGroup(const QString &caption = QString(), QWidget *parent = nullptr);

    void SetItems(const QStringList &items, int columns = 1);
    int Count() const { return buttons_.size(); }
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton *Button(int index) const { return buttons_.value(index); }

Q_SIGNALS:
    // The user picked an item.
    void Click();

private:
    QButtonGroup *group_;
    QList<QRadioButton *> buttons_;
};
