/*
 * Runs a TInputIntDlg for one integer. For a read start, the shown state is recorded before the
 * dialog opens and checked again after OK, together with an edit watch, so an untouched field
 * returns the read value unclamped.
 */
#include "dialogs/Prompts.h"

#include "controls/IntEdit.h"
#include "controls/UserEdits.h"
#include "dialogs/ValueDialogs.h"

#include <QLabel>

std::optional<std::int32_t> AskInt(QWidget *owner, const IntPrompt &p, PromptStart start)
{
    TInputIntDlg dlg(owner);
    dlg.setWindowTitle(QString::fromUtf8(p.caption));
    dlg.STTitle->setText(QString::fromUtf8(p.prompt));
    SetIntField(dlg.IntEd, p.radix, p.min, p.max, start.value);
    if (start.read)
        dlg.IntEd->ShowReadValue(start.value);
    const QString shown = ShownState(dlg.IntEd);
    bool typed = false;
    WatchUserEdits(dlg.IntEd, &dlg, [&typed] { typed = true; });
    if (dlg.ShowModal() != 1)
        return std::nullopt;
    if (start.read && !typed && ShownState(dlg.IntEd) == shown)
        return start.value; // as read, also outside the range
    return dlg.IntEd->GetValue();
}
