#include "dialogs/Prompts.h"

#include "controls/IntEdit.h"
#include "dialogs/ValueDialogs.h"

#include <QLabel>

std::optional<std::int32_t> AskInt(QWidget *owner, const IntPrompt &p, std::int32_t start)
{
    TInputIntDlg dlg(owner);
    dlg.setWindowTitle(QString::fromUtf8(p.caption));
    dlg.STTitle->setText(QString::fromUtf8(p.prompt));
    SetIntField(dlg.IntEd, p.radix, p.min, p.max, start);
    if (dlg.ShowModal() != 1)
        return std::nullopt;
    return dlg.IntEd->GetValue();
}
