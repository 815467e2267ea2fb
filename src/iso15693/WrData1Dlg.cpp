/*
 * Builds the one-block write dialog on a single grid panel: an address field and four data-byte
 * fields, each made by hexByteField with the range 0..255. data_ keeps the data fields by index,
 * so EdData(n) gives EdDatan. The grid shows those fields the other way round, upper byte first.
 */
#include "iso15693/WrData1Dlg.h"

#include "controls/IntEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <array>

namespace {
TIntEdit *hexByteField(const QString &name, QWidget *parent)
{
    TIntEdit *field = NewIntEdit(name, parent);
    field->SetMinValue(0);
    field->SetMaxValue(255);
    field->SetRadix(-16);
    return field;
}
} // namespace

TWrData1Dlg::TWrData1Dlg(QWidget *owner) : TValueDialog(owner)
{
    setWindowTitle(QStringLiteral("１ブロック書込"));
    QGridLayout *grid = nullptr;
    QWidget *panel = AddPanel(QStringLiteral("Panel1"), &grid);
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("アドレス(HEX)"), panel);
    EdAddr = hexByteField(QStringLiteral("EdAddr"), panel);
    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("データ(HEX)"), panel);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("上位バイト"), panel);
    Label4 = NewLabel(QStringLiteral("Label4"), QStringLiteral("下位バイト"), panel);
    EdData3 = hexByteField(QStringLiteral("EdData3"), panel);
    EdData2 = hexByteField(QStringLiteral("EdData2"), panel);
    EdData1 = hexByteField(QStringLiteral("EdData1"), panel);
    EdData0 = hexByteField(QStringLiteral("EdData0"), panel);
    // Index order runs from EdData0 up, so EdData(3), the upper byte, is last here but first in
    // the row below.
    data_ = {EdData0, EdData1, EdData2, EdData3};

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EdAddr, 0, 1);
    // Row 1 stays empty; the data row sits on row 2 beside Label2, and AddByteRow gets Label3 and
    // Label4 to mark its upper and lower ends.
    grid->addWidget(Label2, 2, 0);
    AddByteRow(grid, 2, 1, std::array{EdData3, EdData2, EdData1, EdData0}, Label3, Label4);
}
