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
