/*
 * Builds the program-side settings dialog from constant page tables. Each table row names a
 * control, the bit field of the settings image it shows, its kind and its label. wholePages turns
 * the same tables into both the pages and the list that Fields returns, so the controls and the
 * field list always share one layout. The constructor names the pages, adds two preset buttons,
 * sets the block size minimum and links the checkboxes that enable the channel mode radio group. A
 * mouse press on the debug page passes through eventFilter to Panel2Click, which shows or hides
 * two hidden debug rows.
 */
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
constexpr int kByteMax = 0xFF;

// The field of a setting's whole word.
constexpr BitField word(const char *control, D::Slot slot)
{
    // A setting's field starts at byte slot × SlotBytes, bit 0, and spans 32 bits; sEasOn (7), for
    // example, covers bytes 28 to 31 of the image.
    return {control, slot * D::SlotBytes, 0, D::SlotBytes * 8};
}

// clang-format off
// Every setting is a whole 32-bit word; the flag page shows the bits of Prog15693FLAG.
const PageControl kEnvironment[] = {
    // control             word                        kind      label / items
    {word("CBEnabLockBlock",  D::sEnabLockBlock),   K::Check, "ロックブロック機能有効"},
    {word("CBSelUID",         D::sUidFlag),         K::List,  "ＵＩＤの指定",                 kUidItems},
    {word("RGReadOption",     D::sReadOptionFlag),  K::Radio, "リード関係のコマンド：オプションフラグ", kZeroOne},
    {word("CBReadSelUID",     D::sReadUidFlag),     K::List,  "リード関係のコマンド：ＵＩＤの指定", kUidItems},
    {word("RGWriteOption",    D::sWriteOptionFlag), K::Radio, "ライト関係のコマンド：オプションフラグ", kZeroOne},
    {word("CBWriteSelUID",    D::sWriteUidFlag),    K::List,  "ライト関係のコマンド：ＵＩＤの指定", kUidItems},
    {word("CBProgSetFlag",    D::sUSESetOption),    K::Check, "各フラグ設定", {}, 10, kByWidth, State::Hidden},
};
// Both EAS values are entered in hexadecimal, and the control caps them at kByteMax.
const PageControl kEas[] = {
    {word("IntEdEASON",       D::sEasOn),           K::Value, "EAS ON",  {}, 16, kByteMax, State::Shown, nullptr, "(1-0xff)"},
    {word("IntEdEASOFF",      D::sEasOff),          K::Value, "EAS OFF", {}, 16, kByteMax, State::Shown, nullptr, "(1-0xff)"},
};
const PageControl kDebug[] = {
    {word("CBfDispRecInfo",   D::sDispRecInfo),     K::Check, "fDispRecInfo"},
    {word("CBfDispTxInfo",    D::sDispTxInfo),      K::Check, "fDispTxInfo"},
    {word("CBfWrDebug1",      D::sWrDebug1),        K::Check, "fWrDebug1"},
    {word("CBDispCont1",      D::sDispCont1),       K::Check, "表示データの色を変える"},
    {word("EdRWID",           D::sIDNo),            K::Value, "Ｒ／ＷのＩＤ", {}, 10, kByteMax},
    {word("EdBlockSize",      D::sTagBlockSize),    K::Value, "ブロックサイズ", {}, 10, D::BlockSizeMax},
    {word("CBInventory2",     D::sInventory2),      K::Check, "インベントリ２時、UIDデータも受信する"},
    {word("CBUseInOutFormat", D::sUseInOutFormat),  K::Check, "入出フォーマットを使用する"},
    {word("RGChannelMode",    D::sInOutMode),       K::Radio, "", {"入／出モード", "チャンネルモード"}},
    {word("CBBinaryWrite",    D::sBinaryWrite),     K::Check, "1BlockWrite時バイナリデータの書き込みを行う"},
    {word("CBROMVer200",      D::sVER121),          K::Check, "ＲＯＭバージョン1.21以降"},
    {word("CBGateCmd",        D::sGateCmd),         K::Check, "ゲート用コマンドを有効にする", {}, 10, kByWidth, State::Hidden},
    {word("CBDispEXTSet1",    D::sDispEXTSet1),     K::Check, "拡張設定メニューの表示", {}, 10, kByWidth, State::Hidden},
    {word("CBInvTxOff",       D::sInvTxOff),        K::Check, "Tag IT HF-I Light　連続リード", {}, 10, kByWidth, State::Hidden},
};
// Every flag control reads bits of the one word of sProg15693FLAG, slot 23, which starts at byte
// 92.
constexpr int kFlagByte = D::sProg15693FLAG * D::SlotBytes;
const PageControl kFlags[] = {
    // control        byte       bit width
    {{"CBUidFlag",    kFlagByte, 0,  2}, K::List,  "ＵＩＤの指定", kUidItems},
    {{"RGSelect",     kFlagByte, 2},     K::Radio, "select_flag",   kZeroOne},
    {{"RGAddress",    kFlagByte, 3},     K::Radio, "address_flag",  kZeroOne},
    {{"RGOption",     kFlagByte, 4},     K::Radio, "option_flag",   kZeroOne},
    {{"RGAFI",        kFlagByte, 5},     K::Radio, "AFI_flag",      kZeroOne},
    {{"RGNBSlots",    kFlagByte, 6},     K::Radio, "Nb_slots_flag", kZeroOne},
    {{"RBDummy1",     kFlagByte, 7},     K::Radio, "未使用",        kZeroOne},
};
// clang-format on

const Page kPages[] = {
    {"動作環境", kEnvironment}, {"EASの設定", kEas}, {"デバッグ", kDebug}, {"フラグ設定", kFlags},
};
// Object names given to the pages in table order; the constructor indexes this array by page
// number.
const char *const kPageNames[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheetFlag"};
// Index of the debug page in kPages, the page whose mouse presses Panel2Click handles.
constexpr int kDebugPage = 2;

// Preset option flags (read, write) of the two buttons.
struct OptionPreset {
    int read;
    int write;
};
// kTagitPreset sets read option 0 and write option 1; kICode2Preset clears both.
constexpr OptionPreset kTagitPreset{0, 1};
constexpr OptionPreset kICode2Preset{0, 0};

QPushButton *newButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default, focusing the button does not make Enter press it. The parent must
    // already have a layout, because the button is added to it.
    button->setAutoDefault(false);
    parent->layout()->addWidget(button);
    return button;
}

void setOptions(QWidget *dlg, OptionPreset preset)
{
    // Only the two option radio groups change; the UID lists keep their choice.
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
    // Panel2 is the debug page itself; the filter installed on it catches mouse presses there.
    Panel2 = PageControl1->widget(kDebugPage);
    Panel2->installEventFilter(this);
    QWidget *environment = PageControl1->widget(0);
    connect(newButton("BtSetTagit", "Tag-itの設定", environment), &QPushButton::clicked, this,
            &TConfig1Dlg::BtSetTagitClick);
    connect(newButton("BtSetICode2", "I-CODE2の設定", environment), &QPushButton::clicked, this,
            &TConfig1Dlg::BtSetICode2Click);
    // The table gives EdBlockSize its maximum; the minimum is set here, and only if the control
    // exists.
    if (auto *blockSize = findChild<TIntEdit *>(QStringLiteral("EdBlockSize")))
        blockSize->SetMinValue(BlockSizeMin);
    // A click on any of the four boxes reruns the same handler, which reads only CBUseInOutFormat.
    for (const char *name : {"CBUseInOutFormat", "CBBinaryWrite", "CBROMVer200", "CBGateCmd"})
        connect(findChild<QCheckBox *>(QString::fromLatin1(name)), &QCheckBox::clicked, this,
                &TConfig1Dlg::CBUseInOutFormatClick);
}

const std::vector<BitField> &TConfig1Dlg::Fields()
{
    // Built once, on the first call, from the same tables as the pages, so the field order matches
    // the controls.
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
    // Both Shift and Ctrl must be held. A press with both while the row is shown hides it again,
    // so the key combination toggles the rows, and any other press hides them.
    const bool unlock = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
    const bool visible = unlock && !ext->isVisibleTo(this);
    SetRowState(this, "CBDispEXTSet1", visible ? State::Shown : State::Hidden);
    SetRowState(this, "CBInvTxOff", visible ? State::Shown : State::Hidden);
}

bool TConfig1Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel2 && event->type() == QEvent::MouseButtonPress)
        Panel2Click(static_cast<QMouseEvent *>(event)->modifiers());
    // The press is passed on to the base filter, not consumed.
    return TValueDialog::eventFilter(watched, event);
}
