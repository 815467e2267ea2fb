#include "controls/ReadValueMark.h"

#include <QLineEdit>

void ReadValueMark::Set(QLineEdit *editor, QWidget *field, const QString &low, const QString &high)
{
    QPalette p = editor->palette();
    if (!on_) {
        plainColor_ = p.color(QPalette::Text);
        plainTip_ = field->toolTip();
    }
    on_ = true;
    p.setColor(QPalette::Text, QColor(Qt::red));
    editor->setPalette(p);
    field->setToolTip(QStringLiteral("読み出した値のままです（設定範囲 %1～%2 の外）").arg(low, high));
}

void ReadValueMark::Clear(QLineEdit *editor, QWidget *field)
{
    if (!on_)
        return;
    on_ = false;
    QPalette p = editor->palette();
    p.setColor(QPalette::Text, plainColor_);
    editor->setPalette(p);
    field->setToolTip(plainTip_);
}
