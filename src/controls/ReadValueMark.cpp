/*
 * Swaps an editor's palette and a field's tip for the mark and back, saving the plain ones only on
 * the first Set so a repeated Set never saves the mark itself.
 */
#include "controls/ReadValueMark.h"

#include <QLineEdit>

void ReadValueMark::Set(QLineEdit *editor, QWidget *field, const QString &low, const QString &high)
{
    if (!on_) {
        // Whether the palette was set on the editor itself decides what Clear restores.
        hadOwnPalette_ = editor->testAttribute(Qt::WA_SetPalette);
        plainPalette_ = editor->palette();
        plainTip_ = field->toolTip();
    }
    on_ = true;
    // Only the red is the mark's own: every other colour keeps following the field's.
    QPalette p = hadOwnPalette_ ? plainPalette_ : QPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Text, Qt::red);
    editor->setPalette(p);
    field->setToolTip(QStringLiteral("読み出した値のままです（設定範囲 %1～%2 の外）").arg(low, high));
}

void ReadValueMark::Clear(QLineEdit *editor, QWidget *field)
{
    if (!on_)
        return;
    on_ = false;
    editor->setPalette(hadOwnPalette_ ? plainPalette_ : QPalette());
    field->setToolTip(plainTip_);
}
