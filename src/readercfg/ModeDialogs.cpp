/*
 * Builds the two reader-mode dialogs. TDousaMode1Dlg binds its controls to a two-byte image (mode
 * code, SysMode) through kModeFields. Its constructor fills the controls from the given bytes, and
 * ModeCode and SysModeByte pack the edits over a copy of those bytes. TModeSet2Dlg only creates
 * its controls; the caller binds them to the S6700 byte through TagModeFields().
 */
#include "readercfg/ModeDialogs.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "readercfg/ReaderModes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Byte 0 the mode code, byte 1 the SysMode byte.
const BitField kModeFields[] = {
    // control      byte bit width
    {"ComboBox1",   0,   0,  8, kOperatingModeCodes},
    {"RGAntiCol",   1,   2},
    {"GbReadMode",  1,   3},
    {"GbBuzzer",    1,   4},
    {"RGTxData",    1,   5},
    {"CBSpeed",     1,   6,  2, kSpeedCodes, kSpeedOtherItem},
};

// Tag data rate in bits 1-3: 2 is 1/4; any other value shows as 1/256.
constexpr std::uint32_t kTagRates[] = {2, 6};
// RGTag1 covers a three-bit field at bit 1 whose two items stand for the values in kTagRates.
// RGModul and RGAmFm take bits 4 and 5.
const BitField kTagModeFields[] = {
    // control  byte bit width
    {"RGTag1",  0,   1,  3, kTagRates, 1},
    {"RGModul", 0,   4},
    {"RGAmFm",  0,   5},
};

// The object name is the name the field tables use for the control.
TRadioGroup *twoItems(const char *name, const char *item0, const char *item1, QWidget *parent)
{
    return NewRadioGroup(QString::fromLatin1(name), QString(), {QString::fromUtf8(item0), QString::fromUtf8(item1)},
                         parent, 2);
}

QLabel *label(const char *text, QWidget *parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

} // namespace

// Button1 and Button2 point to the base dialog's OK and Cancel buttons under the names this dialog
// uses.
TDousaMode1Dlg::TDousaMode1Dlg(QWidget *owner, int pollingTime, std::uint8_t mode, std::uint8_t sysMode, bool ver121)
    : TValueDialog(owner)
    , Button1(OKBtn)
    , Button2(CancelBtn)
    , ComboBox1(NewComboBox(QStringLiteral("ComboBox1"), OperatingModeCaptions(), this))
    , RGAntiCol(twoItems("RGAntiCol", "単独読み取り", "複数同時読み取り", this))
    , GbReadMode(twoItems("GbReadMode", "シングル読み取り", "連続読み取り", this))
    , GbBuzzer(twoItems("GbBuzzer", "鳴らさない", "鳴らす", this))
    , RGTxData(twoItems("RGTxData", "ユーザーデータのみ", "ユーザーデータ＋ＵＩＤ", this))
    , CBSpeed(NewComboBox(QStringLiteral("CBSpeed"), SpeedCaptions(ver121), this))
    , LabelPol1(NewLabel(QStringLiteral("LabelPol1"), QStringLiteral("ポーリング時間："), this))
    , EdPolTime(NewIntEdit(QStringLiteral("EdPolTime"), this))
    , LabelPol2(NewLabel(QStringLiteral("LabelPol2"), QStringLiteral("× ２００ｍｓ"), this))
    , CBWriteEEPROM(new QCheckBox(QStringLiteral("EEPROMへの書き込みを行う"), this))
    , given_{mode, sysMode}
    , binder_(this, kModeFields)
{
    setWindowTitle(QStringLiteral("動作モードの設定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    CBWriteEEPROM->setObjectName(QStringLiteral("CBWriteEEPROM"));

    // Labels go in column 0 and controls span columns 1-2. The polling row puts its label, its
    // edit and its unit label in columns 0-2.
    auto *grid = new QGridLayout;
    Content()->addLayout(grid);
    grid->addWidget(label("動作モード：", this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(label("読み取りﾓｰﾄﾞ ：", this), 1, 0);
    grid->addWidget(RGAntiCol, 1, 1, 1, 2);
    grid->addWidget(GbReadMode, 2, 1, 1, 2);
    grid->addWidget(label("ポート状態：", this), 3, 0);
    grid->addWidget(GbBuzzer, 3, 1, 1, 2);
    grid->addWidget(label("送信データ ：", this), 4, 0);
    grid->addWidget(RGTxData, 4, 1, 1, 2);
    grid->addWidget(label("通信スピード：", this), 5, 0);
    grid->addWidget(CBSpeed, 5, 1, 1, 2);
    grid->addWidget(LabelPol1, 6, 0);
    grid->addWidget(EdPolTime, 6, 1);
    grid->addWidget(LabelPol2, 6, 2);
    Content()->addWidget(CBWriteEEPROM);

    // Decimal entry of 0-65535, starting at the polling time passed in.
    SetIntField(EdPolTime, 10, 0, 0xFFFF, pollingTime);
    // The fill happens before the signals are connected, so filling the combos does not run
    // ComboBox1Change.
    binder_.Fill(given_);
    // This explicit call sets the starting visibility of the polling row, since the fill above did
    // not trigger it.
    ComboBox1Change();
    // A change of speed also runs the handler, but visibility depends only on ComboBox1, so the
    // handler just applies the same state again.
    for (QComboBox *combo : {ComboBox1, CBSpeed})
        connect(combo, &QComboBox::currentIndexChanged, this, &TDousaMode1Dlg::ComboBox1Change);
}

void TDousaMode1Dlg::ComboBox1Change()
{
    // kPollingModeIndex is compared with the combo's item index, not with a mode code.
    const bool polling = ComboBox1->currentIndex() == kPollingModeIndex;
    for (QWidget *w : {static_cast<QWidget *>(EdPolTime), static_cast<QWidget *>(LabelPol1), static_cast<QWidget *>(LabelPol2)})
        w->setVisible(polling);
}

std::array<std::uint8_t, 2> TDousaMode1Dlg::packed() const
{
    // Packing starts from the bytes the dialog was given, so bits that no field covers keep those
    // values. Every call packs afresh from the current controls.
    std::array<std::uint8_t, 2> bytes = given_;
    binder_.Pack(bytes);
    return bytes;
}

TModeSet2Dlg::TModeSet2Dlg(QWidget *owner)
    : TValueDialog(owner)
    , RGTag1(twoItems("RGTag1", "ISO15693(1/4)", "ISO15693(1/256)", this))
    , RGModul(twoItems("RGModul", "10%", "100%", this))
    , RGAmFm(twoItems("RGAmFm", "FSK", "ASK", this))
    , CBWriteEEPROM(new QCheckBox(QStringLiteral("R/WのEEPROMへの書き込み"), this))
{
    setWindowTitle(QStringLiteral("タグの動作モードの設定"));
    // The OK button is relabeled; Cancel keeps the base text.
    OKBtn->setText(QStringLiteral("設定"));
    CBWriteEEPROM->setObjectName(QStringLiteral("CBWriteEEPROM"));
    // The three groups and the checkbox are stacked top to bottom in this order.
    for (QWidget *w : {static_cast<QWidget *>(RGTag1), static_cast<QWidget *>(RGModul), static_cast<QWidget *>(RGAmFm),
                       static_cast<QWidget *>(CBWriteEEPROM)})
        Content()->addWidget(w);
}

std::span<const BitField> TModeSet2Dlg::TagModeFields()
{
    // The table is static, so the caller builds its own binder over a one-byte image.
    return kTagModeFields;
}
