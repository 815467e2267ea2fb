/*
 * Concrete value dialogs on TValueDialog: a one-integer prompt; a three-row prompt whose third row
 * each subclass fills with either an integer field or a text field; a command entry; and an
 * eight-byte UID entry. AskBlockPrompt drives the text variant and copies the results back into
 * its BlockPrompt. Each dialog builds its rows in the base's content layout. OK, Cancel, centring
 * and tab order therefore come from TValueDialog.
 */
#include "dialogs/ValueDialogs.h"

#include "controls/IntEdit.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A one-line text field wide enough for text.
QLineEdit *NewLineEdit(const QString &name, const QString &widthSample, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The minimum width is the advance of the sample string in the field's own font, plus 16
    // pixels.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widthSample) + 16);
    return edit;
}

} // namespace

TInputIntDlg::TInputIntDlg(QWidget *owner)
    : TValueDialog(owner)
{
    QGridLayout *grid = nullptr;
    Panel1 = AddPanel(QStringLiteral("Panel1"), &grid);
    // AddPanel fills in grid before AddIntRow uses it.
    AddIntRow(grid, 0, STTitle, QStringLiteral("STTitle"), IntEd, QStringLiteral("IntEd"));
}

TInp3Dlg::TInp3Dlg(QWidget *owner)
    : TValueDialog(owner)
{
    Panel1 = AddPanel(QStringLiteral("Panel1"), &grid_);
    AddIntRow(grid_, 0, STTitle1, QStringLiteral("STTitle1"), IntEd1, QStringLiteral("IntEd1"));
    AddIntRow(grid_, 1, STTitle2, QStringLiteral("STTitle2"), IntEd2, QStringLiteral("IntEd2"));
    // STTitle3 is created here, but each subclass places it in its own layout of the third row.
    STTitle3 = NewLabel(QStringLiteral("STTitle3"), QString(), Panel1);
}

TInp3Data1Dlg::TInp3Data1Dlg(QWidget *owner)
    : TInp3Dlg(owner)
{
    IntEd3 = NewIntEdit(QStringLiteral("IntEd3"), Panel1);
    // Row 2 follows the two rows that TInp3Dlg added.
    Grid()->addWidget(STTitle3, 2, 0);
    Grid()->addWidget(IntEd3, 2, 1);
    IntEd3->SetRadix(16);
    IntEd3->SetMinValue(0);
    IntEd3->SetMaxValue(-1);
}

TInp3Data2Dlg::TInp3Data2Dlg(QWidget *owner, int focusText, int)
    : TInp3Dlg(owner)
    , fFocusText(focusText)
{
    EdString = NewLineEdit(QStringLiteral("EdString"), QStringLiteral("0123456789ABCDEF0123456789"), Panel1);
    // The label spans both columns, and the text field takes a full-width row of its own below it.
    Grid()->addWidget(STTitle3, 2, 0, 1, 2);
    Grid()->addWidget(EdString, 3, 0, 1, 2);
}

void TInp3Data2Dlg::showEvent(QShowEvent *event)
{
    TValueDialog::showEvent(event);
    // Runs after the base has focused the first field. When focusText is non-zero and the text
    // field is shown, the focus moves to the text field instead.
    if (!event->spontaneous() && fFocusText != 0 && EdString->isVisibleTo(this))
        EdString->setFocus(Qt::OtherFocusReason);
}

TCmdOutpDlg::TCmdOutpDlg(QWidget *owner)
    : TValueDialog(owner)
{
    setWindowTitle(QStringLiteral("コマンド発行"));
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("コマンド列（例：02 00 78 02 01 40 03 C0 0D）"), this);
    Edit1 = NewLineEdit(QStringLiteral("Edit1"), QStringLiteral("02 00 78 02 01 40 03 C0 0D 02 00 78 02"), this);
    Content()->addWidget(Label1);
    Content()->addWidget(Edit1);
}

TSetUIDDlg::TSetUIDDlg(QWidget *owner)
    : TValueDialog(owner)
{
    setWindowTitle(QStringLiteral("UIDのセット"));
    auto *grid = new QGridLayout;
    Content()->addLayout(grid);
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("UID"), this);
    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("上位バイト"), this);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("下位バイト"), this);
    grid->addWidget(Label1, 1, 0);
    // The fields go in columns 1..8 of row 1, upper byte first; column 0 holds the UID label.
    for (int n = 1; n <= 8; ++n) {
        TIntEdit *field = NewIntEdit(QStringLiteral("IntEdit%1").arg(n), this);
        field->SetMinValue(0);
        field->SetMaxValue(255);
        field->SetRadix(-16);
        grid->addWidget(field, 1, n);
        fields_.append(field);
    }
    // The byte labels in row 0 each span two columns: the upper label over columns 1-2 and the
    // lower label over columns 7-8.
    grid->addWidget(Label2, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(Label3, 0, 7, 1, 2, Qt::AlignRight);
    IntEdit1 = fields_[0];
    IntEdit2 = fields_[1];
    IntEdit3 = fields_[2];
    IntEdit4 = fields_[3];
    IntEdit5 = fields_[4];
    IntEdit6 = fields_[5];
    IntEdit7 = fields_[6];
    IntEdit8 = fields_[7];
}

bool AskBlockPrompt(QWidget *owner, BlockPrompt &p)
{
    // With focusText 0, the focus stays on the first field that the base chose.
    TInp3Data2Dlg dlg(owner, 0);
    dlg.setWindowTitle(p.caption);
    dlg.STTitle1->setText(QStringLiteral("ブロックＮＯ"));
    SetIntField(dlg.IntEd1, 10, 0, 255, p.block);
    dlg.STTitle2->setText(p.secondTitle);
    // Only the radix and lower bound of the second field vary; its maximum stays 255.
    SetIntField(dlg.IntEd2, p.secondRadix, p.secondMin, 255, p.second);
    // An empty title hides the second field, and its empty label shows nothing.
    dlg.IntEd2->setVisible(!p.secondTitle.isEmpty());
    dlg.STTitle3->setText(p.textTitle);
    dlg.EdString->setText(p.text);
    // The text field is likewise hidden when textTitle is empty.
    dlg.EdString->setVisible(!p.textTitle.isEmpty());
    if (dlg.ShowModal() != 1)
        return false;
    // All three values are written back, even from hidden fields, so p.second returns as
    // SetIntField set it, saturated to its range.
    p.block = dlg.IntEd1->GetValue();
    p.second = dlg.IntEd2->GetValue();
    p.text = dlg.EdString->text();
    return true;
}
