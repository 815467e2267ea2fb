#include "main/Config1Dlg.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "dialogs/BitFieldPages.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include "controls/PageControl.h"
#include <QVBoxLayout>

namespace {

using namespace bitpages;
using K = Kind;
using D = TConfig1Dlg;

constexpr Items kUidItems = {"指定しない", "コマンドで指定", "カレントのＵＩＤを使用する"};
constexpr Items kZeroOne = {"0", "1"};

// clang-format off
const PageControl kEnvironment[] = {
    // control             byte                  bit width  kind      label / items
    {{"CBEnabLockBlock",   D::sEnabLockBlock},             K::Check, "ロックブロック機能有効"},
    {{"CBSelUID",          D::sUidFlag,          0,  8},   K::List,  "ＵＩＤの指定",                 kUidItems},
    {{"RGReadOption",      D::sReadOptionFlag},            K::Radio, "リード関係のコマンド：オプションフラグ", kZeroOne},
    {{"CBReadSelUID",      D::sReadUidFlag,      0,  8},   K::List,  "リード関係のコマンド：ＵＩＤの指定", kUidItems},
    {{"RGWriteOption",     D::sWriteOptionFlag},           K::Radio, "ライト関係のコマンド：オプションフラグ", kZeroOne},
    {{"CBWriteSelUID",     D::sWriteUidFlag,     0,  8},   K::List,  "ライト関係のコマンド：ＵＩＤの指定", kUidItems},
    {{"CBProgSetFlag",     D::sUSESetOption},              K::Check, "各フラグ設定", {}, 10, kByWidth, State::Hidden},
};
const PageControl kEas[] = {
    {{"IntEdEASON",        D::sEasOn,            0,  8},   K::Value, "EAS ON",  {}, 16, kByWidth, State::Shown, nullptr, "(1-0xff)"},
    {{"IntEdEASOFF",       D::sEasOff,           0,  8},   K::Value, "EAS OFF", {}, 16, kByWidth, State::Shown, nullptr, "(1-0xff)"},
};
const PageControl kDebug[] = {
    {{"CBfDispRecInfo",    D::sDispRecInfo},               K::Check, "fDispRecInfo"},
    {{"CBfDispTxInfo",     D::sDispTxInfo},                K::Check, "fDispTxInfo"},
    {{"CBfWrDebug1",       D::sWrDebug1},                  K::Check, "fWrDebug1"},
    {{"CBDispCont1",       D::sDispCont1},                 K::Check, "表示データの色を変える"},
    {{"EdRWID",            D::sIDNo,             0,  8},   K::Value, "Ｒ／ＷのＩＤ"},
    {{"EdBlockSize",       D::sTagBlockSize,     0,  8},   K::Value, "ブロックサイズ"},
    {{"CBInventory2",      D::sInventory2},                K::Check, "インベントリ２時、UIDデータも受信する"},
    {{"CBUseInOutFormat",  D::sUseInOutFormat},            K::Check, "入出フォーマットを使用する"},
    {{"RGChannelMode",     D::sInOutMode,        0,  8},   K::Radio, "", {"入／出モード", "チャンネルモード"}},
    {{"CBBinaryWrite",     D::sBinaryWrite},               K::Check, "1BlockWrite時バイナリデータの書き込みを行う"},
    {{"CBROMVer200",       D::sVER121},                    K::Check, "ＲＯＭバージョン1.21以降"},
    {{"CBGateCmd",         D::sGateCmd},                   K::Check, "ゲート用コマンドを有効にする", {}, 10, kByWidth, State::Hidden},
    {{"CBDispEXTSet1",     D::sDispEXTSet1},               K::Check, "拡張設定メニューの表示", {}, 10, kByWidth, State::Hidden},
    {{"CBInvTxOff",        D::sInvTxOff},                  K::Check, "Tag IT HF-I Light　連続リード", {}, 10, kByWidth, State::Hidden},
};
// The request-flags byte Prog15693FLAG.
const PageControl kFlags[] = {
    {{"CBUidFlag",         D::sProg15693FLAG,    0,  2},   K::List,  "ＵＩＤの指定", kUidItems},
    {{"RGSelect",          D::sProg15693FLAG,    2},       K::Radio, "select_flag",   kZeroOne},
    {{"RGAddress",         D::sProg15693FLAG,    3},       K::Radio, "address_flag",  kZeroOne},
    {{"RGOption",          D::sProg15693FLAG,    4},       K::Radio, "option_flag",   kZeroOne},
    {{"RGAFI",             D::sProg15693FLAG,    5},       K::Radio, "AFI_flag",      kZeroOne},
    {{"RGNBSlots",         D::sProg15693FLAG,    6},       K::Radio, "Nb_slots_flag", kZeroOne},
    {{"RBDummy1",          D::sProg15693FLAG,    7},       K::Radio, "未使用",        kZeroOne},
};
// clang-format on

const Page kPages[] = {
    {"動作環境", kEnvironment}, {"EASの設定", kEas}, {"デバッグ", kDebug}, {"フラグ設定", kFlags},
};
const char *const kPageNames[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheetFlag"};
constexpr int kDebugPage = 2;

// Preset option flags (read, write) of the two buttons.
struct OptionPreset {
    int read;
    int write;
};
constexpr OptionPreset kTagitPreset{0, 1};
constexpr OptionPreset kICode2Preset{0, 0};

QPushButton *newButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    parent->layout()->addWidget(button);
    return button;
}

void setOptions(QWidget *dlg, OptionPreset preset)
{
    dlg->findChild<TRadioGroup *>(QStringLiteral("RGReadOption"))->SetItemIndex(preset.read);
    dlg->findChild<TRadioGroup *>(QStringLiteral("RGWriteOption"))->SetItemIndex(preset.write);
}

} // namespace

TConfig1Dlg::TConfig1Dlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("Config1Dlg"));
    setWindowTitle(QStringLiteral("環境設定"));
    PageControl1 = newPageControl(this, wholePages(kPages), false);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->widget(i)->setObjectName(QString::fromLatin1(kPageNames[i]));
    Content()->addWidget(PageControl1);
    Panel2 = PageControl1->widget(kDebugPage);
    Panel2->installEventFilter(this);
    QWidget *environment = PageControl1->widget(0);
    connect(newButton("BtSetTagit", "Tag-itの設定", environment), &QPushButton::clicked, this,
            &TConfig1Dlg::BtSetTagitClick);
    connect(newButton("BtSetICode2", "I-CODE2の設定", environment), &QPushButton::clicked, this,
            &TConfig1Dlg::BtSetICode2Click);
    if (auto *blockSize = findChild<TIntEdit *>(QStringLiteral("EdBlockSize")))
        blockSize->SetMinValue(1);
    for (const char *name : {"CBUseInOutFormat", "CBBinaryWrite", "CBROMVer200", "CBGateCmd"})
        connect(findChild<QCheckBox *>(QString::fromLatin1(name)), &QCheckBox::clicked, this,
                &TConfig1Dlg::CBUseInOutFormatClick);
}

const std::vector<BitField> &TConfig1Dlg::Fields()
{
    static const std::vector<BitField> fields = fieldsOf(wholePages(kPages));
    return fields;
}

void TConfig1Dlg::BtSetTagitClick() { setOptions(this, kTagitPreset); }
void TConfig1Dlg::BtSetICode2Click() { setOptions(this, kICode2Preset); }

void TConfig1Dlg::CBUseInOutFormatClick()
{
    findChild<QWidget *>(QStringLiteral("RGChannelMode"))
        ->setEnabled(findChild<QCheckBox *>(QStringLiteral("CBUseInOutFormat"))->isChecked());
}

void TConfig1Dlg::Panel2Click(Qt::KeyboardModifiers modifiers)
{
    auto *ext = findChild<QCheckBox *>(QStringLiteral("CBDispEXTSet1"));
    const bool unlock = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
    const bool visible = unlock && !ext->isVisibleTo(this);
    SetRowState(this, "CBDispEXTSet1", visible ? State::Shown : State::Hidden);
    SetRowState(this, "CBInvTxOff", visible ? State::Shown : State::Hidden);
}

bool TConfig1Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel2 && event->type() == QEvent::MouseButtonPress)
        Panel2Click(static_cast<QMouseEvent *>(event)->modifiers());
    return TValueDialog::eventFilter(watched, event);
}
