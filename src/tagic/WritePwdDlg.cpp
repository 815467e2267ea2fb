/*
 * Builds a dialog that takes a four-byte hex password and, when shown, a block number from 0 to 7
 * and four data bytes. The constructor fills one grid: the password on row 1, the block number on
 * row 2 and the data bytes on row 4. byteRow creates each row of four fields so that array index 3
 * sits in the leftmost column. The named members EdData0..3 and EdWrdata0..3 are the same widgets
 * as password_ and data_. ShowBlockAndData only hides or shows the block and data widgets, so the
 * password row is always visible.
 */
#include "tagic/WritePwdDlg.h"

#include "controls/IntEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <initializer_list>

namespace {
// Each byte field accepts 0 to 255 and starts at 0. The radix argument is passed to SetIntField
// unchanged.
TIntEdit *byteField(const QString &name, int radix, QWidget *parent)
{
    TIntEdit *field = NewIntEdit(name, parent);
    SetIntField(field, radix, 0, 255, 0);
    return field;
}

// Four byte fields in a grid row under their byte-order labels, upper byte (index 3) leftmost.
std::array<TIntEdit *, 4> byteRow(const QString &prefix, QGridLayout *grid, int row, QLabel *upper, QLabel *lower,
                                  QWidget *parent)
{
    // The fields are named prefix0 to prefix3, and each name's digit is its index, so "EdData3" is
    // the upper byte.
    std::array<TIntEdit *, 4> fields{};
    for (int i = 0; i < 4; ++i)
        fields[static_cast<size_t>(i)] = byteField(prefix + QString::number(i), -16, parent);
    // The fields go in reverse index order, starting at column 1. With this, fields[3] lands
    // leftmost under the upper label and fields[0] lands rightmost under the lower label.
    AddByteRow(grid, row, 1, std::array{fields[3], fields[2], fields[1], fields[0]}, upper, lower);
    return fields;
}
} // namespace

TWritePwdDlg::TWritePwdDlg(QWidget *owner) : TValueDialog(owner)
{
    QGridLayout *grid = nullptr;
    QWidget *panel = AddPanel(QStringLiteral("Panel1"), &grid);
    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("パスワード(HEX)"), panel);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("上位バイト"), panel);
    Label4 = NewLabel(QStringLiteral("Label4"), QStringLiteral("下位バイト"), panel);
    grid->addWidget(Label2, 1, 0);
    password_ = byteRow(QStringLiteral("EdData"), grid, 1, Label3, Label4, panel);
    STTitle1 = NewLabel(QStringLiteral("STTitle1"), QString(), panel);
    IntEd1 = NewIntEdit(QStringLiteral("IntEd1"), panel);
    // The block number is decimal and limited to 0 to 7.
    SetIntField(IntEd1, 10, 0, 7, 0);
    grid->addWidget(STTitle1, 2, 0);
    grid->addWidget(IntEd1, 2, 1);
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("上位バイト"), panel);
    Label5 = NewLabel(QStringLiteral("Label5"), QStringLiteral("下位バイト"), panel);
    STTitle3 = NewLabel(QStringLiteral("STTitle3"), QString(), panel);
    grid->addWidget(STTitle3, 4, 0);
    data_ = byteRow(QStringLiteral("EdWrdata"), grid, 4, Label1, Label5, panel);
    // These copies must be assigned after byteRow returns. Until then the arrays are still null.
    EdData0 = password_[0];
    EdData1 = password_[1];
    EdData2 = password_[2];
    EdData3 = password_[3];
    EdWrdata0 = data_[0];
    EdWrdata1 = data_[1];
    EdWrdata2 = data_[2];
    EdWrdata3 = data_[3];
}

void TWritePwdDlg::ShowBlockAndData(bool shown)
{
    // Label2, Label3, Label4 and the EdData fields are not in this list, so the password row stays
    // on screen whatever shown is.
    for (QWidget *w : std::initializer_list<QWidget *>{STTitle1, IntEd1, STTitle3, EdWrdata0, EdWrdata1, EdWrdata2,
                                                       EdWrdata3, Label1, Label5})
        w->setVisible(shown);
}
