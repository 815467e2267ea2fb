/*
 * Builds the memory-switch dialog: a page control with three tabs, one for each switch byte. One
 * table fills the tabs; each row gives a control's name, byte, bit and width, plus its label and
 * item captions. A row with more than two captions becomes a labelled combo box; any other row
 * becomes a radio group. A row's byte also chooses its tab. Fields() turns the same table into the
 * BitField list used to pack and fill the three bytes, so the tab placement and the packed bytes
 * always agree.
 */
#include "readercfg/SetPaDataDlg.h"

#include "controls/RadioGroup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include "controls/PageControl.h"
#include <array>

namespace {

// One control of a memory switch: a radio group for one bit (items for 0 and 1), or a
// combo box when it has more items.
struct SwitchControl {
    // The byte chooses both the packed byte and the tab, so it must lie in 0..2, the range of
    // kPages.
    BitField field;
    const char *label;
    // Unused trailing slots stay null, and itemsOf skips them. Four slots fit the widest row,
    // CBMode2, whose two bits give four values.
    std::array<const char *, 4> items;
    // A disabled row is shown greyed out but is still listed in Fields().
    bool enabled = true;
};

constexpr bool kDisabled = false;

// Within each byte the rows run in bit order. CBMode2 takes bits 0-1, so the one-bit switches of
// byte 0 start at bit 2.
const SwitchControl kSwitches[] = {
    // control          byte bit width  label                                                   items (0 / 1 ...)
    {{"CBMode2",        0,   0,  2}, "出力モード（ロングレンジ）",                        {"TX1", "TX2", "切替えモード１", "切替えモード２"}},
    {{"RG5VCONT",       0,   2},     "送信キャリアのON/OFF制御\n（トリガー、ポーリングモード時）", {"行わない", "行う"}},
    {{"RGRF5VOFF_ST",   0,   3},     "パワーダウンモード",                                 {"ＯＦＦ", "ＯＮ"}},
    {{"RGBRCOMD",       0,   4},     "ノーリードコマンド",                                 {"未使用", "使用"}},
    {{"RGCHKDATANUM",   0,   5},     "タグのデータ数チェック",                             {"しない", "する"}},
    {{"RGDCMDASCII",    0,   6},     "'D'コマンド、アスキーフォーマット",                  {"未対応", "対応"}, kDisabled},
    {{"RGTWICECHK",     0,   7},     "２度読み禁止（トリガー、ポーリング時）",             {"しない", "する"}},
    {{"RGD_NOCHK",      1,   0},     "データのフォーマットチェック",                       {"する", "しない"}},
    {{"RGMemSw9",       1,   1},     "書込コマンドのｲﾝﾍﾞﾝﾄﾘ時のＡＦＩのチェック",          {"しない", "する"}},
    {{"RGMemSw10",      1,   2},     "書込コマンド時オプションフラグを０とする",           {"ｵﾌﾟｼｮﾝ１", "ｵﾌﾟｼｮﾝ０"}},
    {{"RGMemSw11",      1,   3},     "書込コマンド時のUIDの使用",                          {"しない", "する"}},
    {{"RGMemSw12",      1,   4},     "書き込み後のべリファイ（ACK未受信時）",              {"しない", "する"}},
    {{"RGMemSw13",      1,   5},     "タグの自動識別",                                     {"しない", "する"}},
    {{"RGMemSw14",      1,   6},     "スロット切り替え時間（i-code2対応）",                {"固定", "指定時間"}, kDisabled},
    {{"RGMemSw15",      1,   7},     "パワーダウンモード時のモード",                       {"WAIT", "STOP"}},
    {{"RGMemSW40",      2,   0},     "ＩＯ３の機能選択",                                   {"RS485制御", "エラー出力"}},
    {{"RGMemSW41",      2,   1},     "Tag-it HF-I 2BlockWrite使用",                        {"使用しない", "使用する"}},
    {{"RGMemSW42",      2,   2},     "インベントリコマンド間隔",                           {"高速", "等間隔"}},
    {{"RGMemSW43",      2,   3},     "インベントリコマンド時のTXOFF",                      {"しない", "する"}},
    {{"RGMemSW44",      2,   4},     "アンチコリジョン時のTXOFF",                          {"しない", "する"}},
    {{"RGMemSW45",      2,   5},     "UIDを使用したCRCの計算",                             {"しない", "する"}},
    {{"RGMemSW46",      2,   6},     "Timing Register",                                    {"設定しない", "設定する"}},
    {{"RGMemSW47",      2,   7},     "検波信号の出力",                                     {"ＯＦＦ", "出力する"}},
};

// Tab captions. Tab i holds the switches of byte i.
const char *const kPages[] = {"メモリスイッチ１", "メモリスイッチ２", "メモリースイッチ３"};

QStringList itemsOf(const SwitchControl &c)
{
    QStringList items;
    // Any null slot is skipped, not only trailing ones.
    for (const char *item : c.items)
        if (item)
            items.append(QString::fromUtf8(item));
    return items;
}

// The control of one row, placed in the page's grid.
void addControl(const SwitchControl &c, QWidget *page, QGridLayout *grid)
{
    const QString name = QString::fromLatin1(c.field.control);
    const QString label = QString::fromUtf8(c.label);
    const QStringList items = itemsOf(c);
    QWidget *control = nullptr;
    const int row = grid->rowCount();
    // For example, CBMode2 has four items and gets a label and a combo box. RG5VCONT has two items
    // and gets a radio group that spans both columns, with the label as the group title.
    if (items.size() > 2) {
        grid->addWidget(new QLabel(label, page), row, 0);
        control = NewComboBox(name, items, page);
        grid->addWidget(control, row, 1);
    } else {
        control = NewRadioGroup(name, label, items, page, 2);
        grid->addWidget(control, row, 0, 1, 2);
    }
    control->setEnabled(c.enabled);
}

} // namespace

TSetPaDataDlg::TSetPaDataDlg(QWidget *owner)
    : TValueDialog(owner)
    , PageControl1(new TPageControl(this))
{
    setWindowTitle(QStringLiteral("メモリスイッチの設定"));
    OKBtn->setText(QStringLiteral("セット(&O)"));
    CancelBtn->setText(QStringLiteral("Ｃｌｏｓｅ(&C)"));
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Content()->addWidget(PageControl1);
    // The grids are kept by tab index, because the rows below look up their page by index and need
    // that page's layout too.
    std::array<QGridLayout *, std::size(kPages)> grids{};
    for (size_t i = 0; i < std::size(kPages); ++i) {
        auto *page = new QWidget(PageControl1);
        grids[i] = new QGridLayout(page);
        PageControl1->addTab(page, QString::fromUtf8(kPages[i]));
    }
    for (const SwitchControl &c : kSwitches) {
        const auto page = static_cast<size_t>(c.field.byte);
        // widget(page) returns tabs in the order they were added, so byte 0 goes to the first tab.
        addControl(c, PageControl1->widget(static_cast<int>(page)), grids[page]);
    }
}

const std::vector<BitField> &TSetPaDataDlg::Fields()
{
    // Built on the first call; every later call returns a reference to the same vector, in
    // kSwitches order.
    static const std::vector<BitField> fields = [] {
        std::vector<BitField> f;
        for (const SwitchControl &c : kSwitches)
            f.push_back(c.field);
        return f;
    }();
    return fields;
}
