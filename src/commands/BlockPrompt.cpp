/*
 * Two modal byte prompts: each seeds its field from the caller's value, and only a dialog result
 * of 1 writes the entered number back and returns true.
 */
#include "commands/BlockPrompt.h"

#include "controls/IntEdit.h"
#include "dialogs/ValueDialogs.h"

#include <QLabel>

bool AskBlockNo(QWidget *owner, std::uint8_t &blockNo)
{
    TInputIntDlg dlg(owner);
    dlg.setWindowTitle(QStringLiteral("ブロックＮＯ"));
    dlg.STTitle->setText(QStringLiteral("ブロックＮＯを入力してください"));
    SetIntField(dlg.IntEd, 10, 0, 255, blockNo);
    if (dlg.ShowModal() != 1)
        return false;
    blockNo = static_cast<std::uint8_t>(dlg.IntEd->GetValue());
    return true;
}

bool AskHexByte(QWidget *owner, std::uint16_t &value)
{
    TInp3Data1Dlg dlg(owner);
    dlg.setWindowTitle(QStringLiteral("設定値の入力"));
    dlg.STTitle1->clear();
    dlg.STTitle2->clear();
    dlg.IntEd1->hide();
    dlg.IntEd2->hide();
    dlg.STTitle3->setText(QStringLiteral("データ（１６進）"));
    // Only the low byte seeds the field: a stored 0x1A5 opens as A5, and OK replaces all 16 bits
    // with the entered value.
    SetIntField(dlg.IntEd3, 16, 0, 255, value & 0xFF);
    if (dlg.ShowModal() != 1)
        return false;
    value = static_cast<std::uint16_t>(dlg.IntEd3->GetValue());
    return true;
}
