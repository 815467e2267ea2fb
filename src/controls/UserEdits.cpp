/*
 * Both functions test the control's type in order with qobject_cast, and the first match picks the
 * signal to watch or the state to read.
 */
#include "controls/UserEdits.h"

#include "controls/RadioGroup.h"
#include "controls/RevisedSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void WatchUserEdits(QWidget *control, QObject *context, std::function<void()> touched)
{
    // A spin edit is watched through its first QLineEdit child, whose textEdited fires only on
    // typing; other types connect nothing.
    if (auto *group = qobject_cast<TRadioGroup *>(control))
        QObject::connect(group, &TRadioGroup::Click, context, touched);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        QObject::connect(combo, &QComboBox::activated, context, touched);
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        QObject::connect(check, &QCheckBox::clicked, context, touched);
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        QObject::connect(line, &QLineEdit::textEdited, context, touched);
    else if (auto *spin = qobject_cast<TRevisedSpinEdit *>(control))
        if (auto *inner = spin->findChild<QLineEdit *>())
            QObject::connect(inner, &QLineEdit::textEdited, context, touched);
}

QString ShownState(const QWidget *control)
{
    if (auto *group = qobject_cast<const TRadioGroup *>(control))
        return QString::number(group->ItemIndex());
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return QString::number(combo->currentIndex());
    // The check state is 0, 1 or 2 for unchecked, partly checked and checked.
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return QString::number(check->checkState());
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return line->text();
    if (auto *spin = qobject_cast<const TRevisedSpinEdit *>(control))
        return spin->GetText();
    // Any other control always shows an empty string.
    return QString();
}
