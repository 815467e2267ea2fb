/*
 * Builds the EEPROM setting dialogs from tables in which each row gives a control's name, byte,
 * bit, width, kind, label, items and radix. The same tables produce each dialog's static BitField
 * list, which callers hand to BitFieldBinder to fill the controls from an image and pack them
 * back. Because the widgets and the fields come from one table, a row's byte and bit decide both
 * what is shown and what is written. Handlers reach controls afterwards by object name through
 * findChild. Rows with kNoByte are shown but packed by code outside the tables.
 */
#include "eeprom/SettingDialogs.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "dialogs/BitFieldPages.h"
#include "eeprom/EepromDialogs.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include "controls/PageControl.h"
#include <QVBoxLayout>

namespace {

using namespace bitpages;
using K = Kind;

// Radix for edits that show and accept hexadecimal values.
constexpr int kHex = 16;
constexpr Items kNoYes = {"しない", "する"};
constexpr Items kZeroOne = {"0", "1"};
constexpr Items kCheckModes = {"Inventory", "Read", "Write", "Write/Read"};

// clang-format off
// ---- TSetEAS1Dlg: {on, off} -----------------------------------------------------------------
const PageControl kEas[] = {
    // control        byte bit width  kind      label           items radix
    {{"IntEdit1",     0,   0,  8},    K::Value, "ＥＡＳ　有効", {},   kHex},
    {{"IntEdit2",     1,   0,  8},    K::Value, "ＥＡＳ　無効", {},   kHex},
};
// Both EAS values are whole bytes at offsets 0 and 1 of whatever image the caller binds.
const Page kEasPage{"", kEas};

// ---- TSetAnt1Rom1Dlg: area 1 ------------------------------------------------------------------
const char *const kOutputMode[] = {"CBMode2"};

// ---- TKensaParaDlg ------------------------------------------------------------------------------
const PageControl kKensaArea1[] = {
    {{"EdOUTPTime",     26,  0,  8},  K::Value, "LED&&ポート出力時間：", {}, 10, kByWidth, State::Shown, nullptr, "× 50ms"},
    {{"EdInputChkTime", 27,  0,  8},  K::Value, "入力信号チェック時間：", {}, 10, kByWidth, State::Shown, nullptr, "× 10ms"},
    {{"EdAFIValue",     5,   0,  8},  K::Value, "ライトデータ（AFI値を使用）：", {}, kHex},
};
// RGCheckMode and RGWriteData use the same byte 18 positions as in kInspection, so both dialogs
// edit the same bits under different labels.
const PageControl kKensaArea2[] = {
    {{"RGCheckMode",    18,  0,  2},  K::Radio, "Check Mode",   kCheckModes},
    {{"RGWriteData",    18,  2},      K::Radio, "ライトデータ", {"AFI値を使用", "0xAA, 0x55を使用"}},
    {{"EdRdStAddr",     6,   0,  8},  K::Value, "読み出しスタートブロック（0-255）"},
    {{"EdDataLen",      7,   0,  8},  K::Value, "読み出しブロック長（0-255)[0で1Block]"},
};
// Kept as two pages so Area1Fields and Area2Fields each cover only their own image.
const Page kKensaArea1Page{"", kKensaArea1};
const Page kKensaArea2Page{"", kKensaArea2};

// ---- TSetEEPROM2Dlg: area 2 -------------------------------------------------------------------
const PageControl kOther[] = {
    {{"EdMem5",         kNoByte, 0, 16}, K::Value, "アドレス５", {}, kHex},
    {{"EdMem6",         10,  0,  16}, K::Value, "アドレス６", {}, kHex},
    {{"EdMem7",         12,  0,  16}, K::Value, "アドレス７", {}, kHex},
    {{"EdMem8",         14,  0,  16}, K::Value, "アドレス８", {}, kHex},
};
// Byte 18 is split fully: bits 0-1 are the check mode, bit 2 the write data, and bits 3-7 one
// radio each. Byte 19 is edited as a plain hex value.
const PageControl kInspection[] = {
    {{"RGCheckMode",    18,  0,  2},  K::Radio, "Check Mode",   kCheckModes},
    {{"RGWriteData",    18,  2},      K::Radio, "ライトデータ", {"AFIValue", "0xCC, 0x55"}},
    {{"RBKensa1_bit3",  18,  3},      K::Radio, "ビット３",     kZeroOne},
    {{"RBKensa1_bit4",  18,  4},      K::Radio, "ビット４",     kZeroOne},
    {{"RBKensa1_bit5",  18,  5},      K::Radio, "ビット５",     kZeroOne},
    {{"RBKensa1_bit6",  18,  6},      K::Radio, "ビット６",     kZeroOne},
    {{"RBKensa1_bit7",  18,  7},      K::Radio, "ビット７",     kZeroOne},
    {{"IntEdit1",       19,  0,  8},  K::Value, "MemSwKensa2",  {}, kHex},
};
// Narrows the cascade page to these eight edits for AntennaFields, so other cascade controls are
// not bound there.
const char *const kAntennaOutputs[] = {"EdANT1_SELNUM", "EdANT2_SELNUM", "EdANT3_SELNUM", "EdANT4_SELNUM",
                                       "EdANT5_SELNUM", "EdANT6_SELNUM", "EdANT7_SELNUM", "EdANT8_SELNUM"};

// ---- TParamSet3Dlg ------------------------------------------------------------------------------
const PageControl kParamArea1[] = {
    {{"EdRWID",         28,  0,  8},  K::Value, "R/WのID（RS485使用時以外は,0を設定）[0-255]"},
    {{"EdRetryNum",     22,  0,  8},  K::Value, "リトライ回数（２で１回リトライを行う）"},
    {{"EdBlockSize",    36,  0,  8},  K::Value, "ブロックサイズ(Tag-it HFI, I-code SLIの場合は4)"},
    {{"EdAFI",          5,   0,  8},  K::Value, "R/WのAFI値の設定値（16進[0-255]）", {}, kHex},
    {{"RGInvAFI",       7,   1},      K::Radio, "インベントリコマンド時のAFI値", {"使用しない", "使用する"}},
    {{"RGInvTrg",       38,  5},      K::Radio, "インベントリ時のトリガー入力",  {"無効", "有効"}},
    {{"RGBuzType",      38,  4},      K::Radio, "ブザー種別の設定（ハード設定）", {"標準", "ブザー音大"}},
    {{"RGIOPORT3",      31,  0},      K::Radio, "IOPORT3の機能",                {"RS485制御信号", "エラー出力"}},
    {{"RGBRCmd",        6,   4},      K::Radio, "ノーリードコマンド",            {"使用しない", "使用する"}},
    {{"RGUseUID1",      7,   3},      K::Radio, "シンプルライトコマンド時UIDを使用", kNoYes},
};
const PageControl kParamArea2[] = {
    {{"EdRdStAddr",     6,   0,  8},  K::Value, "RDLOOPモード：　読み出しスタートブロック（0-255）"},
    {{"EdDataLen",      7,   0,  8},  K::Value, "RDLOOPモード：　読み出しデータ長（0-255)"},
};
// Shown and packed by the handler: the anticollision pair and the tag-type preset.
const PageControl kParamChoices[] = {
    {{"RGAntic",        kNoByte},     K::Radio, "アンチコリジョン処理の設定", {"通常処理", "高速処理"}},
    {{"CBSelTag1",      kNoByte},     K::Check, "タグの選択を行う"},
    {{"RGTagSel",       kNoByte},     K::Radio, "", {"TI,my-d,フィリップス", "富士通"}},
};
// Disabled while CBSelTag1 is checked. RGAntic is listed too although it lives on the choices page
// and is packed by the handler.
const char *const kPresetLocked[] = {"EdRWID", "EdRetryNum", "EdBlockSize", "RGAntic", "RGInvAFI",
                                     "RGInvTrg", "RGBuzType", "RGIOPORT3", "RGBRCmd"};
// clang-format on

const Page kParamArea1Page{"", kParamArea1};
const Page kParamArea2Page{"", kParamArea2};
const Page kParamChoicesPage{"", kParamChoices};

// The preset's block size and retry count by RGTagSel index.
struct TagPreset {
    int blockSize;
    int retries;
};
// Example: index 0 sets EdBlockSize to 4 and EdRetryNum to 3, and index 1 sets 8 and 10. The order
// follows the RGTagSel items.
constexpr TagPreset kTagPresets[] = {{4, 3}, {8, 10}};

// Copies the braced list into a vector so one fieldsOf serves both single pages and mixed subsets.
std::vector<BitField> fieldsOfPages(std::initializer_list<PageSubset> parts)
{
    return fieldsOf(std::vector<PageSubset>(parts));
}

// A page-less dialog body made of parts.
void addBody(TValueDialog *dlg, QVBoxLayout *content, std::initializer_list<PageSubset> parts)
{
    content->addWidget(newPage(dlg, std::vector<PageSubset>(parts), false));
}

// Does nothing when no TIntEdit with that name exists.
void setMinimum(QWidget *root, const char *name, std::int32_t min)
{
    if (auto *edit = root->findChild<TIntEdit *>(QString::fromLatin1(name)))
        edit->SetMinValue(min);
}

const Page &cascadePage()
{
    // Built on first call and then reused, so the dialog and Fields/AntennaFields share one Page.
    // Its caption is the TSetEEPROM2Dlg::CascadePage text that ShowOnlyPage compares against.
    static const Page page{TSetEEPROM2Dlg::CascadePage, EditorPageOf(EditorPage::Cascade).controls};
    return page;
}

const Page kOtherPage{"その他", kOther};
const Page kInspectionPage{"検査モード", kInspection};

std::vector<PageSubset> eeprom2Pages()
{
    // The order sets both the tab order in the constructor and the field order in Fields. Both
    // call this function so they stay in step.
    return {{&cascadePage()},
            {&EditorPageOf(EditorPage::RfLoop)},
            {&EditorPageOf(EditorPage::MemorySwitch7)},
            {&EditorPageOf(EditorPage::MemorySwitch8)},
            {&kOtherPage},
            {&kInspectionPage}};
}

} // namespace

// ---- TSetEAS1Dlg ---------------------------------------------------------------------------------

TSetEAS1Dlg::TSetEAS1Dlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("SetEAS1Dlg"));
    setWindowTitle(QStringLiteral("EASモードの設定"));
    OKBtn->setText(QStringLiteral("設定"));
    addBody(this, Content(), {{&kEasPage}});
    // Both edits come from kEasPage, so findChild finds them once addBody has run.
    for (const char *name : {"IntEdit1", "IntEdit2"})
        findChild<TIntEdit *>(QString::fromLatin1(name))->setToolTip(QStringLiteral("0-255 (HEX)"));
}

const std::vector<BitField> &TSetEAS1Dlg::Fields()
{
    // Built on the first call and returned by reference afterwards, so each call shares one list.
    static const std::vector<BitField> fields = fieldsOfPages({{&kEasPage}});
    return fields;
}

// ---- TSetAnt1Rom1Dlg -----------------------------------------------------------------------------

namespace {
// MemorySwitch1 is limited to the names in kOutputMode and MemorySwitch6 is taken whole. The
// constructor and Fields use this one array, so the switch tab and its fields match.
const PageSubset kSwitchParts[] = {{&EditorPageOf(EditorPage::MemorySwitch1), kOutputMode},
                                   {&EditorPageOf(EditorPage::MemorySwitch6)}};
} // namespace

TSetAnt1Rom1Dlg::TSetAnt1Rom1Dlg(QWidget *owner)
    : TValueDialog(owner), PageControl1(new TPageControl(this)),
      BtSetCascade(new QPushButton(QStringLiteral("カスケード接続の設定..."), this))
{
    setObjectName(QStringLiteral("SetAnt1Rom1Dlg"));
    OKBtn->setText(QStringLiteral("書き込み(&O)"));
    CancelBtn->setText(QStringLiteral("キャンセル(&C)"));
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const PageSubset ports{&EditorPageOf(EditorPage::IoPorts)};
    PageControl1->addTab(newPage(PageControl1, std::span(&ports, 1), false), QString::fromUtf8(PortPage));
    QWidget *switches = newPage(PageControl1, kSwitchParts, false);
    BtSetCascade->setObjectName(QStringLiteral("BtSetCascade"));
    BtSetCascade->setAutoDefault(false);
    // The cascade button goes at the end of the switch tab's layout, below the table controls.
    switches->layout()->addWidget(BtSetCascade);
    PageControl1->addTab(switches, QString::fromUtf8(SwitchPage));
    Content()->addWidget(PageControl1);
    // Hidden until RGMemSW65Click sees index 1. Filling values into RGMemSW65 does not go through
    // that handler here.
    BtSetCascade->hide();
    connect(findChild<TRadioGroup *>(QStringLiteral("RGMemSW65")), &TRadioGroup::Click, this,
            &TSetAnt1Rom1Dlg::RGMemSW65Click);
    connect(BtSetCascade, &QPushButton::clicked, this, &TSetAnt1Rom1Dlg::BtSetCascadeClick);
}

const std::vector<BitField> &TSetAnt1Rom1Dlg::Fields()
{
    // The I/O port fields come first, then the switch fields, in the same order as the two tabs.
    static const std::vector<BitField> fields = [] {
        std::vector<BitField> all = fieldsOfPages({{&EditorPageOf(EditorPage::IoPorts)}});
        const std::vector<BitField> switches = fieldsOf(kSwitchParts);
        all.insert(all.end(), switches.begin(), switches.end());
        return all;
    }();
    return fields;
}

void TSetAnt1Rom1Dlg::RGMemSW65Click()
{
    BtSetCascade->setVisible(findChild<TRadioGroup *>(QStringLiteral("RGMemSW65"))->ItemIndex() == 1);
}

void TSetAnt1Rom1Dlg::BtSetCascadeClick()
{
    // OnCascade is optional: with no callback set, the button does nothing.
    if (OnCascade)
        OnCascade();
}

// ---- TKensaParaDlg -------------------------------------------------------------------------------

TKensaParaDlg::TKensaParaDlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("KensaParaDlg"));
    setWindowTitle(QStringLiteral("検査パラメータの設定"));
    OKBtn->setText(QStringLiteral("設定"));
    addBody(this, Content(), {{&kKensaArea1Page}, {&kKensaArea2Page}});
    // Keeps the output time at 1 or more, in steps of 50 ms.
    setMinimum(this, "EdOUTPTime", 1);
}

const std::vector<BitField> &TKensaParaDlg::Area1Fields()
{
    static const std::vector<BitField> fields = fieldsOfPages({{&kKensaArea1Page}});
    return fields;
}

const std::vector<BitField> &TKensaParaDlg::Area2Fields()
{
    static const std::vector<BitField> fields = fieldsOfPages({{&kKensaArea2Page}});
    return fields;
}

// ---- TSetEEPROM2Dlg ------------------------------------------------------------------------------

TSetEEPROM2Dlg::TSetEEPROM2Dlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("SetEEPROM2Dlg"));
    setWindowTitle(QStringLiteral("Ｒ／ＷのEEPROM2の設定"));
    // Each Page in eeprom2Pages becomes one tab, labelled with its caption.
    PageControl1 = newPageControl(this, eeprom2Pages(), false);
    Content()->addWidget(PageControl1);
}

const std::vector<BitField> &TSetEEPROM2Dlg::Fields()
{
    static const std::vector<BitField> fields = fieldsOf(eeprom2Pages());
    return fields;
}

const std::vector<BitField> &TSetEEPROM2Dlg::AntennaFields()
{
    // Only the eight EdANTn_SELNUM outputs of the cascade page are included.
    static const std::vector<BitField> fields = fieldsOfPages({{&cascadePage(), kAntennaOutputs}});
    return fields;
}

const std::vector<BitField> &TSetEEPROM2Dlg::RfLoopFields()
{
    static const std::vector<BitField> fields = fieldsOfPages({{&EditorPageOf(EditorPage::RfLoop)}});
    return fields;
}

void TSetEEPROM2Dlg::ShowOnlyPage(const char *caption)
{
    // Matching is on exact tab text. A caption matching no tab leaves every page hidden, and a
    // shared caption would leave several visible.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->SetPageVisible(i, PageControl1->tabText(i) == QString::fromUtf8(caption));
}

// ---- TParamSet3Dlg -------------------------------------------------------------------------------

TParamSet3Dlg::TParamSet3Dlg(QWidget *owner, int hasArea2) : TValueDialog(owner), HasArea2(hasArea2)
{
    setObjectName(QStringLiteral("ParamSet3Dlg"));
    setWindowTitle(QStringLiteral("R/Wのパラメータ設定"));
    addBody(this, Content(), {{&kParamArea1Page}, {&kParamArea2Page}, {&kParamChoicesPage}});
    // The container holding EdRWID serves as the Ctrl-click target that triggers OnDump. It gets
    // an object name and this dialog's event filter.
    Panel1 = findChild<QWidget *>(QStringLiteral("EdRWID"))->parentWidget();
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->installEventFilter(this);
    connect(findChild<QCheckBox *>(QStringLiteral("CBSelTag1")), &QCheckBox::clicked, this,
            &TParamSet3Dlg::CBSelTag1Click);
    connect(findChild<TRadioGroup *>(QStringLiteral("RGTagSel")), &TRadioGroup::Click, this,
            &TParamSet3Dlg::RGTagSelClick);
}

const std::vector<BitField> &TParamSet3Dlg::Area1Fields()
{
    static const std::vector<BitField> fields = fieldsOfPages({{&kParamArea1Page}});
    return fields;
}

const std::vector<BitField> &TParamSet3Dlg::Area2Fields()
{
    static const std::vector<BitField> fields = fieldsOfPages({{&kParamArea2Page}});
    return fields;
}

void TParamSet3Dlg::CBSelTag1Click()
{
    // Checked: every name in kPresetLocked is disabled and RGTagSel is enabled. Unchecked reverses
    // both.
    const bool preset = findChild<QCheckBox *>(QStringLiteral("CBSelTag1"))->isChecked();
    for (const char *name : kPresetLocked)
        findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(!preset);
    findChild<QWidget *>(QStringLiteral("RGTagSel"))->setEnabled(preset);
}

void TParamSet3Dlg::RGTagSelClick()
{
    // Picking a tag type only changes the edits while the preset is on.
    if (!findChild<QCheckBox *>(QStringLiteral("CBSelTag1"))->isChecked())
        return;
    const int index = findChild<TRadioGroup *>(QStringLiteral("RGTagSel"))->ItemIndex();
    // The range check skips ItemIndex values outside kTagPresets, such as a negative index.
    if (index < 0 || index >= int(std::size(kTagPresets)))
        return;
    findChild<TIntEdit *>(QStringLiteral("EdBlockSize"))->SetValue(kTagPresets[index].blockSize);
    findChild<TIntEdit *>(QStringLiteral("EdRetryNum"))->SetValue(kTagPresets[index].retries);
}

void TParamSet3Dlg::Panel1Click(Qt::KeyboardModifiers modifiers)
{
    // A click without Ctrl, or with no OnDump set, does nothing.
    if ((modifiers & Qt::ControlModifier) && OnDump)
        OnDump();
}

bool TParamSet3Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonPress)
        Panel1Click(static_cast<QMouseEvent *>(event)->modifiers());
    // Every event still goes on to the base filter, so the mouse press is observed here but not
    // consumed.
    return TValueDialog::eventFilter(watched, event);
}
