/*
 * Builds three modal value dialogs: LED control, the LED and buzzer of one port, and antenna relay
 * selection. Small helpers add rows to grid layouts placed in the dialog's Content() area. Each
 * byte field is a TIntEdit limited to 0..255 in a given radix. Each dialog's Fields() returns a
 * BitField table that names controls by object name, together with the byte, bit and width each
 * control fills. A BitFieldBinder packs values from the dialog or fills them back, so object names
 * must match the tables.
 */
#include "readercfg/ReaderCmdDialogs.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Captions of the mode combo box. Both dialogs share this one list, so a change here shows in
// both.
const QStringList kLedModes{QStringLiteral("指定時間ON/OFF"), QStringLiteral("点滅"), QStringLiteral("常時ON/OFF")};

// Each row names a control by object name and gives its byte, start bit and width. Every control
// here fills a whole byte, so the three packed bytes are the LED choice, the mode and the time, in
// that order.
const BitField kLedFields[] = {
    // control      byte bit width
    {"RadioGroup1", 0,   0,  8},
    {"ComboBox1",   1,   0,  8},
    {"EdTime",      2,   0,  8},
};

// Five whole bytes, in the order MnLEDBUZ1Click passes them to CNT_LEDBUZ_CMD as s[0] to s[4].
const BitField kLedBuzzerFields[] = {
    // control    byte bit width
    {"EdPort",    0,   0,  8},
    {"ComboBox1", 1,   0,  8},
    {"EdTime",    2,   0,  8},
    {"EdBuzMode", 3,   0,  8},
    {"EdBuzTime", 4,   0,  8},
};

// A byte field in one grid row: label, field, and a note after it.
TIntEdit *byteRow(QGridLayout *grid, const char *name, int radix, const char *label, const char *note, QWidget *parent)
{
    // The row count is taken before anything is added, so the label, field and note all land on
    // one new row below any earlier rows.
    const int row = grid->rowCount();
    TIntEdit *field = NewIntEdit(QString::fromLatin1(name), parent);
    SetIntField(field, radix, 0, 255, 0);
    grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, 0);
    grid->addWidget(field, row, 1);
    // An empty note adds no third-column label. Testing *note reads the first character, so note
    // must not be null.
    if (*note)
        grid->addWidget(new QLabel(QString::fromUtf8(note), parent), row, 2);
    return field;
}

QComboBox *modeRow(QGridLayout *grid, const char *label, QWidget *parent)
{
    const int row = grid->rowCount();
    // Every mode row gets the object name "ComboBox1", the name both field tables look up.
    QComboBox *combo = NewComboBox(QStringLiteral("ComboBox1"), kLedModes, parent);
    grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, 0);
    grid->addWidget(combo, row, 1);
    return combo;
}

QGridLayout *newGrid(QVBoxLayout *content)
{
    auto *grid = new QGridLayout;
    content->addLayout(grid);
    return grid;
}

} // namespace

TLEDContDlg::TLEDContDlg(QWidget *owner)
    : TValueDialog(owner)
{
    setWindowTitle(QStringLiteral("LED制御"));
    RadioGroup1 = NewRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("LEDの選択"),
                                {QStringLiteral("緑"), QStringLiteral("赤")}, this, 2);
    Content()->addWidget(RadioGroup1);
    QGridLayout *grid = newGrid(Content());
    ComboBox1 = modeRow(grid, "動作モード", this);
    EdTime = byteRow(grid, "EdTime", 10, "点灯時間／ON/OFF", "", this);
    EdTime->setToolTip(QStringLiteral("（時間：*50ms、ON->1,OFF->0）"));
    // Defaults are the first LED, the first mode and time 5. With the tooltip's 50 ms unit, 5
    // means 250 ms.
    RadioGroup1->SetItemIndex(0);
    ComboBox1->setCurrentIndex(0);
    EdTime->SetValue(5);
}

std::span<const BitField> TLEDContDlg::Fields()
{
    return kLedFields;
}

TSetLEDBUZDlg::TSetLEDBUZDlg(QWidget *owner)
    : TValueDialog(owner)
{
    // No defaults are set here. MnLEDBUZ1Click fills the fields from LedBuzSettings before showing
    // the dialog.
    QGridLayout *grid = newGrid(Content());
    EdPort = byteRow(grid, "EdPort", 16, "ポート［LED］指定(Hex)", "", this);
    ComboBox1 = modeRow(grid, "LED動作モード", this);
    // With the 200 ms unit in the note, a value of 5 means 1 s.
    EdTime = byteRow(grid, "EdTime", 10, "点灯時間／ON/OFF", "*200ms", this);
    EdBuzMode = byteRow(grid, "EdBuzMode", 16, "ブザー音の指定（Hex）", "（０で、ブザー使用しない）", this);
    EdBuzTime = byteRow(grid, "EdBuzTime", 10, "ブザー鳴動時価／鳴動指定", "*200ｍｓ", this);
}

std::span<const BitField> TSetLEDBUZDlg::Fields()
{
    return kLedBuzzerFields;
}

TRYSelDlg::TRYSelDlg(QWidget *owner)
    : TValueDialog(owner)
{
    setWindowTitle(QStringLiteral("アンテナの選択"));
    OKBtn->setText(QStringLiteral("設定"));
    QStringList antennas;
    // Eight captions. The chosen index, 0..7, is what MnSelRyClick writes to the relay port.
    for (const char *digit : {"１", "２", "３", "４", "５", "６", "７", "８"})
        antennas.append(QStringLiteral("アンテナ") + QString::fromUtf8(digit));
    RadioGroup1 = NewRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("アンテナの選択"), antennas, this, 2);
    Content()->addWidget(RadioGroup1);
}
