/*
 * Builds the EEPROM editor dialogs from tables. Each PageControl row names a control and gives its
 * byte, first bit and width in the image, its kind, label, items, radix and range. The rows form
 * pages: the area-1 and area-2 pages make up TAllSetRom1Dlg, and a subset of them makes up
 * TSetRom1Dlg. BitFieldBinder objects built on the same rows fill the controls from an image and
 * pack them back, and EepromCommands does the reading and writing. The editor's Load, Save and
 * Check buttons go through configfile and the owner's read, with Known gathering the bytes that
 * hold a value.
 */
#include "eeprom/EepromDialogs.h"

#include "dialogs/BitFieldPages.h"
#include "dialogs/FileNames.h"
#include "dialogs/SendingControls.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "eeprom/EepromCommands.h"
#include "commands/OptionSettings.h"
#include "eeprom/ConfigFile.h"
#include "readercfg/ReaderModes.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "controls/PageControl.h"
#include <algorithm>

namespace {

using namespace bitpages;

// ---- Page tables ---------------------------------------------------------------------------

constexpr Items kNoYes = {"しない", "する"};
// Two-item lists for one-bit radio groups: item 0 stands for bit value 0 and item 1 for bit value
// 1.
constexpr Items kZeroOne = {"0", "1"};
constexpr Items kWideZeroOne = {"０", "１"};
constexpr Items kOffOn = {"無効", "有効"};
// Radix for rows shown in hexadecimal.
constexpr int kHex = 16;

// The argument is not used; every call returns the operating-mode captions.
QStringList modeList(bool) { return OperatingModeCaptions(); }

using K = Kind;
// clang-format off
const PageControl kCodes[] = {
    // control            byte bit width   kind      label                                  items  radix max
    {{"EdTagId",          0,   0,  8},     K::Value, "タグＩＤ　　　　　 　 　　："},
    {{"EdProdCode",       1,   0,  8},     K::Value, "製品コード　　　 　　　："},
    {{"EdUserCode",       2,   0,  16},    K::Value, "ユーザーコード　　　 ："},
    {{"EdAFIValue",       5,   0,  8},     K::Value, "AFI値：",                              {},    kHex},
    {{"EdTimer1",         10,  0,  32},    K::Value, "ライト時のＡＣＫ待ち時間："},
    {{"EdTimer2",         14,  0,  32},    K::Value, "リード間隔時間："},
    {{"EdTimer3",         18,  0,  32},    K::Value, "ライト時のﾍﾞﾘﾌｧｲﾃﾞｰﾀ待ち時間："},
    {{"EdRetry",          22,  0,  8},     K::Value, "リトライ回数："},
    {{"EdChkDataNum",     24,  0,  16},    K::Value, "チェックするデータ数："},
    {{"EdOUTPTime",       26,  0,  8},     K::Value, "LED&&ポート出力時間："},
    {{"EdInputChkTime",   27,  0,  8},     K::Value, "入力信号チェック時間："},
    {{"EdRWID",           28,  0,  8},     K::Value, "R/W ＩＤ　　　　 　 　　："},
    {{"EdChkDataTime",    29,  0,  8},     K::Value, "タイマー（未使用）："},
    {{"EdTXOffTime1",     34,  0,  8},     K::Value, "TX OFF時間："},
    {{"EdTimRegData",     35,  0,  8},     K::Value, "タイミングレジスタ値：",               {},    kHex},
    {{"EdBlockSize",      36,  0,  8},     K::Value, "ブロックサイズ："},
    {{"EdmydBlockSize",   37,  0,  8},     K::Value, "my-dブロックサイズ："},
};
// A group with a width has one item per value, so three bits give the eight items for values 0 to
// 7. Groups without a width take one bit and two items.
const PageControl kS6700[] = {
    {{"RGTag",            4,   1,  3},     K::Radio, "", {"Direct Mode", "ISO14443(A)", "ISO15693(1/4)", "Reserved", "Tag-it",
                                                          "Reserved", "ISO15693(1/256)", "Configuration commnads"}},
    {{"RGModul",          4,   4},         K::Radio, "", {"10%", "100%"}},
    {{"RGAmFm",           4,   5},         K::Radio, "", {"FSK", "AM"}},
    {{"RGSpeed",          4,   6},         K::Radio, "", {"Low Baud rate", "High Baud rate"}},
};
// The combo box maps the whole byte 9 through kOperatingModeCodes. CBSpeed takes bits 6-7 through
// kSpeedCodes, with an extra item for other values.
const PageControl kOperation[] = {
    {{"ComboBox1",        9,   0,  8, kOperatingModeCodes}, K::List, "", {}, 10, kByWidth, State::Shown, modeList},
    {{"RGAntiCol",        8,   2},         K::Radio, "", {"単独読み取り", "複数同時読み取り"}},
    {{"GbReadMode",       8,   3},         K::Radio, "", {"シングル読み取り", "連続読み取り"}},
    {{"GbBuzzer",         8,   4},         K::Radio, "", {"鳴らさない", "鳴らす"}},
    {{"RGTxData",         8,   5},         K::Radio, "", {"ユーザーデータのみ", "ユーザーデータ＋ＵＩＤ"}},
    {{"CBSpeed",          8,   6,  2, kSpeedCodes, kSpeedOtherItem}, K::List, "", {}, 10, kByWidth, State::Shown, SpeedCaptions},
};
// Byte 6. The disabled row still takes part in fill and pack, so its bit is shown but cannot be
// changed.
const PageControl kMemorySwitch1[] = {
    {{"CBMode2",          6,   0,  2},     K::List,  "出力モード（ロングレンジ）",            {"TX1", "TX2", "TX1/TX2", "TX1+TX2"}},
    {{"RG5VCONT",         6,   2},         K::Radio, "送信キャリアのON/OFF制御",              {"行わない", "行う"}},
    {{"RGRF5VOFF_ST",     6,   3},         K::Radio, "パワーダウンモード",                    {"ＯＦＦ", "ＯＮ"}},
    {{"RGBRCOMD",         6,   4},         K::Radio, "ノーリードコマンド",                    {"未使用", "使用"}},
    {{"RGCHKDATANUM",     6,   5},         K::Radio, "タグのデータ数チェック",                {"しない", "する"}},
    {{"RGDCMDASCII",      6,   6},         K::Radio, "'D'コマンド、アスキーフォーマット",     {"未対応", "対応"}, 10, kByWidth, State::Disabled},
    {{"RGTWICECHK",       6,   7},         K::Radio, "システム予約（０固定）",                kNoYes},
};
// Byte 7. RGD_NOCHK lists "する" for bit value 0, the reverse of kNoYes.
const PageControl kMemorySwitch2[] = {
    {{"RGD_NOCHK",        7,   0},         K::Radio, "データのフォーマットチェック",          {"する", "しない"}},
    {{"RGMemSw9",         7,   1},         K::Radio, "書込コマンドのｲﾝﾍﾞﾝﾄﾘ時のＡＦＩのチェック", kNoYes},
    {{"RGMemSw10",        7,   2},         K::Radio, "書込コマンド時オプションフラグを０とする", {"ｵﾌﾟｼｮﾝ１", "ｵﾌﾟｼｮﾝ０"}},
    {{"RGMemSw11",        7,   3},         K::Radio, "書込コマンド時のUIDの使用",             kNoYes},
    {{"RGMemSw12",        7,   4},         K::Radio, "書き込み後のべリファイ（ACK未受信時）", kNoYes},
    {{"RGMemSw13",        7,   5},         K::Radio, "タグの自動識別",                        kNoYes},
    {{"RGMemSw14",        7,   6},         K::Radio, "スロット切り替え時間（i-code2対応）",   {"固定", "指定時間"}, 10, kByWidth, State::Disabled},
    {{"RGMemSw15",        7,   7},         K::Radio, "パワーダウンモード時のモード",          {"WAIT", "STOP"}},
};
// Byte 31, all eight bits, one group each.
const PageControl kMemorySwitch3[] = {
    {{"RGMemSW40",        31,  0},         K::Radio, "ＩＯ３の機能選択",                      {"RS485制御", "エラー出力"}},
    {{"RGMemSW41",        31,  1},         K::Radio, "Tag-it HF-I 2BlockWrite使用",           {"使用しない", "使用する"}},
    {{"RGMemSW42",        31,  2},         K::Radio, "インベントリコマンド間隔",              {"高速", "等間隔"}},
    {{"RGMemSW43",        31,  3},         K::Radio, "インベントリコマンド時のTXOFF",         kNoYes},
    {{"RGMemSW44",        31,  4},         K::Radio, "アンチコリジョン時のTXOFF",             kNoYes},
    {{"RGMemSW45",        31,  5},         K::Radio, "UIDを使用したCRCの計算",                kNoYes},
    {{"RGMemSW46",        31,  6},         K::Radio, "Timing Register",                       {"設定しない", "設定する"}},
    {{"RGMemSW47",        31,  7},         K::Radio, "検波信号の出力",                        {"ＯＦＦ", "出力する"}},
};
// Bits 3, 4, 5 and 7 of byte 30 have no control. Each port's group sits in the box of what
// it sets: its function, its direction, its level after reset.
constexpr const char *kPortFunctions = "ポートの機能";
constexpr const char *kDirections = "入／出力ポート";
constexpr const char *kDefaults = "デフォルト値";
constexpr Items kInOut = {"入力", "出力"};
// Designated initializers name the box each group goes into. Byte 30 holds the port functions,
// byte 32 the directions and byte 33 the levels after reset.
const PageControl kIoPorts[] = {
    {.field = {"RGPORTSEL1",     30,  0}, .kind = K::Radio, .label = "ポート1", .items = {"LED", "ポート"},     .box = kPortFunctions},
    {.field = {"RGPORTSEL2",     30,  1}, .kind = K::Radio, .label = "ポート2", .items = {"トリガー", "ポート"}, .box = kPortFunctions},
    {.field = {"RGPORTSEL3",     30,  2}, .kind = K::Radio, .label = "ポート3", .items = {"RS485", "ポート"},   .box = kPortFunctions},
    {.field = {"RGPORTSEL7",     30,  6}, .kind = K::Radio, .label = "ポート7", .items = {"ブザー", "ポート"},  .box = kPortFunctions},
    {.field = {"RGPORTIO1",      32,  0}, .kind = K::Radio, .label = "ポート1", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO2",      32,  1}, .kind = K::Radio, .label = "ポート2", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO3",      32,  2}, .kind = K::Radio, .label = "ポート3", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO4",      32,  3}, .kind = K::Radio, .label = "ポート4", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO5",      32,  4}, .kind = K::Radio, .label = "ポート5", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO6",      32,  5}, .kind = K::Radio, .label = "ポート6", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO7",      32,  6}, .kind = K::Radio, .label = "ポート7", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTIO8",      32,  7}, .kind = K::Radio, .label = "ポート8", .items = kInOut,   .box = kDirections},
    {.field = {"RGPORTDefault1", 33,  0}, .kind = K::Radio, .label = "ポート1", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault2", 33,  1}, .kind = K::Radio, .label = "ポート2", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault3", 33,  2}, .kind = K::Radio, .label = "ポート3", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault4", 33,  3}, .kind = K::Radio, .label = "ポート4", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault5", 33,  4}, .kind = K::Radio, .label = "ポート5", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault6", 33,  5}, .kind = K::Radio, .label = "ポート6", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault7", 33,  6}, .kind = K::Radio, .label = "ポート7", .items = kZeroOne, .box = kDefaults},
    {.field = {"RGPORTDefault8", 33,  7}, .kind = K::Radio, .label = "ポート8", .items = kZeroOne, .box = kDefaults},
};
// Byte 38, all eight bits.
const PageControl kMemorySwitch5[] = {
    {{"RGMemSW50",        38,  0},         K::Radio, "1BlockRead/Write時リトライする（R417）", kNoYes},
    {{"RGMemSW51",        38,  1},         K::Radio, "スレッシュホールドの設定を行う for AM", kOffOn},
    {{"RGMemSW52",        38,  2},         K::Radio, "アンチコリジョン時のデータ長０の処理",  kOffOn},
    {{"RGMemSW53",        38,  3},         K::Radio, "スロット切替EOF制御(W903,B742)",        {"10%/100%", "100%"}},
    {{"RGMemSW54",        38,  4},         K::Radio, "自励式ブザーの使用",                    kNoYes},
    {{"RGMemSW55",        38,  5},         K::Radio, "インベントリ時のトリガー入力",          kOffOn},
    {{"RGMemSW56",        38,  6},         K::Radio, "通信スピード 9600bps/38.4kbps",         {"9600", "38.4"}},
    {{"RGMemSW57",        38,  7},         K::Radio, "ビット７",                              kWideZeroOne},
};
// Byte 39: bit 0 switches auto-selection, and bits 1-3 hold the antenna number in hexadecimal.
const PageControl kMemorySwitch6[] = {
    {{"RGMemSW60",        39,  0},         K::Radio, "外部アンテナの自動切り替え機能",        kOffOn},
    {{"EdSelAntena",      39,  1,  3},     K::Value, "アンテナの選択：",                      {},    kHex},
    {{"RGMemSW64",        39,  4},         K::Radio, "自動切替のポートの選択(W903,B742)",     {"通常ポート", "拡張ポート"}},
    {{"RGMemSW65",        39,  5},         K::Radio, "カスケード接続",                        kNoYes},
    {{"RGMemSW66",        39,  6},         K::Radio, "自動切り替え時のパワー制御",            {"行う", "行わない"}},
    {{"RGMemSW67",        39,  7},         K::Radio, "アンテナのIDを出力する（識別機能有効）", kOffOn},
};
// Byte 23: the low four bits are one hexadecimal value, and bits 4-7 are single flags.
const PageControl kScanMode[] = {
    {{"EdScanM_mode",     23,  0,  4},     K::Value, "ScanMode：",                            {},    kHex},
    {{"RGEdScanM_bit4",   23,  4},         K::Radio, "ビット４",                              kWideZeroOne},
    {{"RGEdScanM_bit5",   23,  5},         K::Radio, "TX1, TX2 同時出力禁止",                 kWideZeroOne},
    {{"RGEdScanM_bit6",   23,  6},         K::Radio, "1/4 禁止",                              kWideZeroOne},
    {{"RGEdScanM_bit7",   23,  7},         K::Radio, "100%禁止　10%のみ",                     kWideZeroOne},
};

// Area 2. Byte 0 has no control.
const PageControl kCascade[] = {
    {{"EdChgWaitTime",    1,   0,  8},     K::Value, "切り替え後のウエイト時間",              {},    10,   8, State::Shown, nullptr, "ms"},
    {{"EdANT1_SELNUM",    2,   0,  4},     K::Value, "アンテナ１出力",                        {},    10,   8},
    {{"EdANT2_SELNUM",    2,   4,  4},     K::Value, "アンテナ２出力",                        {},    10,   8},
    {{"EdANT3_SELNUM",    3,   0,  4},     K::Value, "アンテナ３出力",                        {},    10,   8},
    {{"EdANT4_SELNUM",    3,   4,  4},     K::Value, "アンテナ４出力",                        {},    10,   8},
    {{"EdANT5_SELNUM",    4,   0,  4},     K::Value, "アンテナ５出力",                        {},    10,   8},
    {{"EdANT6_SELNUM",    4,   4,  4},     K::Value, "アンテナ６出力",                        {},    10,   8},
    {{"EdANT7_SELNUM",    5,   0,  4},     K::Value, "アンテナ７出力",                        {},    10,   8},
    {{"EdANT8_SELNUM",    5,   4,  4},     K::Value, "アンテナ８出力",                        {},    10,   8},
};
// Byte 8 bits plus a 16-bit field at bytes 16-17; the unit text after the edit shows the formula
// for the buzzer frequency.
const PageControl kMemorySwitch7[] = {
    {{"RGMemSW70",        8,   0},         K::Radio, "Inventoryコマンド時、EOF発行",          kNoYes},
    {{"RGMemSW71",        8,   1},         K::Radio, "ブザー周波数の設定",                    {"5KHz固定", "設定周波数"}},
    {{"RGMemSW72",        8,   2},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW73",        8,   3},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW74",        8,   4},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW75",        8,   5},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW76",        8,   6},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW77",        8,   7},         K::Radio, "",                                      kZeroOne},
    {{"EdBuzFreq",        16,  0,  16},    K::Value, "ブザー周波数", {}, 10, kByWidth, State::Shown, nullptr, "1000000／100*8*2*設定値　KHZ"},
};
// Byte 9 of area 2, eight unlabelled one-bit groups.
const PageControl kMemorySwitch8[] = {
    {{"RGMemSW80",        9,   0},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW81",        9,   1},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW82",        9,   2},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW83",        9,   3},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW84",        9,   4},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW85",        9,   5},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW86",        9,   6},         K::Radio, "",                                      kZeroOne},
    {{"RGMemSW87",        9,   7},         K::Radio, "",                                      kZeroOne},
};
// Bytes 6 and 7 of area 2, which MnRDLoop1Click reads and writes as word 4.
const PageControl kRfLoop[] = {
    {{"EdRdStAddr",       6,   0,  8},     K::Value, "読み出しスタートブロック（0-255）"},
    {{"EdDataLen",        7,   0,  8},     K::Value, "読み出しデータ長（0-255)"},
};
// kNoByte rows have a control but no image byte: EdMem5 is hidden and EdMem9 disabled. The others
// are 16-bit hexadecimal words at bytes 10, 12, 14 and 18.
const PageControl kOtherArea2[] = {
    {{"EdMem5",           kNoByte, 0, 16}, K::Value, "アドレス５",                            {},    kHex, kByWidth, State::Hidden},
    {{"EdMem6",           10,  0,  16},    K::Value, "アドレス６",                            {},    kHex},
    {{"EdMem7",           12,  0,  16},    K::Value, "アドレス７",                            {},    kHex},
    {{"EdMem8",           14,  0,  16},    K::Value, "アドレス８",                            {},    kHex},
    {{"EdMem9",           kNoByte, 0, 16}, K::Value, "アドレス９",                            {},    kHex, kByWidth, State::Disabled},
    {{"EdMem10",          18,  0,  16},    K::Value, "アドレス１０",                          {},    kHex},
};
// clang-format on

const Page kArea1Pages[] = {
    {"各コードの設定", kCodes},           {"S6700制御モード", kS6700},       {"動作モード", kOperation},
    {"メモリスイッチ１", kMemorySwitch1}, {"メモリスイッチ２", kMemorySwitch2}, {"メモリースイッチ３", kMemorySwitch3},
    {"Ｉ／Ｏポートの設定", kIoPorts},     {"メモリースイッチ５", kMemorySwitch5}, {"メモリースイッチ６", kMemorySwitch6},
    {"ScanModeの設定", kScanMode},
};
// These follow the ten area-1 pages in the editor, which is what HideArea2Pages counts on.
const Page kArea2Pages[] = {
    {"切替基板カスケード接続", kCascade}, {"MemSw7", kMemorySwitch7}, {"MemSw8", kMemorySwitch8},
    {"RFLOOPモード", kRfLoop},             {"その他EEPROM2", kOtherArea2},
};

// The ROM/EEPROM settings dialog: a subset of the editor's pages.
const char *const kSetRomCodes[] = {"EdTagId", "EdProdCode", "EdUserCode", "EdChkDataNum",
                                    "EdOUTPTime", "EdInputChkTime", "EdRetry"};
// A page with no controls, so the dialog keeps the tab without binding the operating-mode byte.
const Page kEmptyOperation{"動作モード", {}};
// The first page is limited to the names in kSetRomCodes. The S6700, operating-mode and ScanMode
// pages are left out, so the fields fall in bytes 0-3, 6-7, 22-27, 30-33 and 38-39.
const PageSubset kSetRomPages[] = {
    {&kArea1Pages[0], kSetRomCodes}, {&kEmptyOperation}, {&kArea1Pages[3]}, {&kArea1Pages[4]},
    {&kArea1Pages[5]}, {&kArea1Pages[6]}, {&kArea1Pages[7]}, {&kArea1Pages[8]},
};

QPushButton *newButton(const char *name, const char *text, QWidget *owner)
{
    auto *button = new QPushButton(QString::fromUtf8(text), owner);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default a focused extra button does not take the Enter key from the dialog's
    // default button.
    button->setAutoDefault(false);
    return button;
}

void setEditorButtons(TValueDialog &dlg)
{
    dlg.OKBtn->setText(QStringLiteral("書き込み(&O)"));
    dlg.CancelBtn->setText(QStringLiteral("キャンセル(&C)"));
}

// Kept in "caption|pattern" pairs; ChooseFileWithDialog turns it into the Qt filter form.
const QString kSetFileFilter = QStringLiteral("設定ファイル|*.QVX|全てのファイル|*.*");

} // namespace

const bitpages::Page &EditorPageOf(EditorPage page)
{
    switch (page) {
    case EditorPage::MemorySwitch1: return kArea1Pages[3];
    case EditorPage::IoPorts: return kArea1Pages[6];
    case EditorPage::MemorySwitch6: return kArea1Pages[8];
    case EditorPage::Cascade: return kArea2Pages[0];
    case EditorPage::MemorySwitch7: return kArea2Pages[1];
    case EditorPage::MemorySwitch8: return kArea2Pages[2];
    case EditorPage::RfLoop: return kArea2Pages[3];
    }
    // Reached only for a value outside the listed cases; it gives the codes page.
    return kArea1Pages[0];
}

std::optional<ChosenFile> ChooseFileWithDialog(QWidget *owner, bool save, const QString &folder, const QString &filter)
{
    // "caption|pattern|caption|pattern" -> "caption (pattern);;caption (pattern)"
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Pairs are taken two at a time, so a trailing caption without a pattern is dropped. The
    // kSetFileFilter text gives "設定ファイル (*.QVX);;全てのファイル (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]));
    QString selected = filters.value(0);
    const QString joined = filters.join(QStringLiteral(";;"));
    const QString name = save ? QFileDialog::getSaveFileName(owner, QString(), folder, joined, &selected)
                              : QFileDialog::getOpenFileName(owner, QString(), folder, joined, &selected);
    // An empty name means the user cancelled, and the caller gets no file.
    if (name.isEmpty())
        return std::nullopt;
    // firstFilter is true only when the first filter is still selected, which decides whether the
    // extension is added.
    return ChosenFile{name, selected == filters.value(0)};
}

// ---- TAllSetRom1Dlg ----------------------------------------------------------------------

const std::vector<BitField> &TAllSetRom1Dlg::Area1Fields()
{
    // Built once on first use, from every row of every area-1 page in table order.
    static const std::vector<BitField> fields = fieldsOf(wholePages(kArea1Pages));
    return fields;
}

const std::vector<BitField> &TAllSetRom1Dlg::Area2Fields()
{
    static const std::vector<BitField> fields = fieldsOf(wholePages(kArea2Pages));
    return fields;
}

TAllSetRom1Dlg::TAllSetRom1Dlg(EepromCommands &owner)
    : TValueDialog(owner.Owner())
    , BtDefault(newButton("BtDefault", "デフォルト(&I)", this))
    , BtLoad(newButton("BtLoad", "Load", this))
    , BtSave(newButton("BtSave", "Save", this))
    , BtCheck1(newButton("BtCheck1", "&Check", this))
    , EdFName(new QLineEdit(this))
    , owner_(owner)
{
    setObjectName(QStringLiteral("AllSetRom1Dlg"));
    setWindowTitle(QStringLiteral("R/WのEEPROMの設定"));
    setEditorButtons(*this);
    // Area-1 pages come first and area-2 pages after them; HideArea2Pages relies on this order.
    std::vector<PageSubset> pages = wholePages(kArea1Pages);
    const std::vector<PageSubset> area2 = wholePages(kArea2Pages);
    pages.insert(pages.end(), area2.begin(), area2.end());
    PageControl1 = newPageControl(this, pages, owner.Option.fVER121 != 0);
    Content()->addWidget(PageControl1);

    EdFName->setObjectName(QStringLiteral("EdFName"));
    EdFName->setReadOnly(true);
    auto *files = new QHBoxLayout;
    files->addWidget(new QLabel(QStringLiteral("設定ファイル"), this));
    files->addWidget(EdFName, 1);
    for (QPushButton *b : {BtDefault, BtLoad, BtSave, BtCheck1})
        files->addWidget(b);
    Content()->addLayout(files);

    // One binder per area, so each area's image can be filled and packed on its own.
    area1_ = std::make_unique<BitFieldBinder>(this, Area1Fields());
    area2_ = std::make_unique<BitFieldBinder>(this, Area2Fields());
    connect(BtDefault, &QPushButton::clicked, this, &TAllSetRom1Dlg::BtDefaultClick);
    connect(BtLoad, &QPushButton::clicked, this, &TAllSetRom1Dlg::BtLoadClick);
    connect(BtSave, &QPushButton::clicked, this, &TAllSetRom1Dlg::BtSaveClick);
    connect(BtCheck1, &QPushButton::clicked, this, &TAllSetRom1Dlg::BtCheck1Click);
    // A write during a check would send the reader's values the check is filling in.
    if (const TTComXDlg *link = owner.Link())
        new SendingControls(*link, this, {BtCheck1, OKBtn});
}

void TAllSetRom1Dlg::HideArea2Pages()
{
    // Pages from index 10 on, the number of area-1 pages, are the area-2 pages.
    for (int i = int(std::size(kArea1Pages)); i < PageControl1->count(); ++i)
        PageControl1->SetPageVisible(i, false);
}

void TAllSetRom1Dlg::BtDefaultClick()
{
    // The factory images replace what is shown. Marking them known lets Save write them even when
    // nothing was read from the reader.
    owner_.EepromToAllSetDlg(*this, eeprom::FactoryArea1);
    Known |= configfile::Area1();
    if (owner_.Option.fVER121) {
        owner_.Eeprom2ToAllSetDlg(*this, eeprom::FactoryArea2);
        Known |= configfile::Area2();
    }
}

std::optional<QString> TAllSetRom1Dlg::chooseSetFile(bool save)
{
    const QString folder = QFileInfo(owner_.IniPath()).absolutePath();
    // The dialog opens in the folder of the program's INI file.
    const std::optional<ChosenFile> chosen = ChooseFile(this, save, folder, kSetFileFilter);
    if (!chosen)
        return std::nullopt;
    // The .QVX extension is added only when the user kept the first filter; with "all files" the
    // name stays as typed.
    const QString extension = chosen->firstFilter ? configfile::QvxExtension : QString();
    return save ? NameToSave(this, chosen->name, extension) : WithExtension(chosen->name, extension);
}

void TAllSetRom1Dlg::BtLoadClick()
{
    const std::optional<QString> name = chooseSetFile(false);
    if (!name)
        return;
    const bool ver121 = owner_.Option.fVER121 != 0;
    // The file's keys over what the dialog shows: a key the file lacks leaves its control.
    eeprom::Area1Image area1 = Shown;
    // Packing the controls over Shown gives the values now on screen, so keys the file lacks keep
    // those values.
    Area1().Pack(area1);
    eeprom::Area2Image area2{};
    // Area 2 is packed over Eeprom2Copy for the same reason.
    owner_.AllSetDlgToEeprom2(*this, area2);
    const configfile::LoadResult loaded = configfile::LoadSetFile(*name, area1, area2, ver121);
    // An unusable file shows its reason and leaves the controls, Known and the file name
    // unchanged.
    if (!loaded.isSetFile()) {
        ShowMessage(this, loaded.error);
        return;
    }
    for (const QString &note : configfile::LoadNotes(*name, loaded))
        owner_.AddLog(note);
    Known |= loaded.loaded;
    // The loaded image is kept as the expected values that Check compares the reader against.
    EepromData = area1;
    EepromData2 = area2;
    owner_.EepromToAllSetDlg(*this, EepromData);
    FileName = *name;
    EdFName->setText(FileName);
    // Without VER121 the area-2 pages are not refreshed.
    if (ver121)
        owner_.Eeprom2ToAllSetDlg(*this, EepromData2);
}

void TAllSetRom1Dlg::BtSaveClick()
{
    const bool ver121 = owner_.Option.fVER121 != 0;
    eeprom::Area1Image area1{};
    eeprom::Area2Image area2{};
    // The controls are packed before the file is chosen; when VER121 is clear, area2 stays zero
    // and is masked out of the write.
    owner_.AllSetDlgToEeprom(*this, area1);
    if (ver121)
        owner_.AllSetDlgToEeprom2(*this, area2);
    const std::optional<QString> name = chooseSetFile(true);
    if (!name)
        return;
    // Area-2 bytes neither read nor loaded nor set are left out: the file keeps what it held.
    const configfile::ImageBytes written = Known & configfile::AllBytes(ver121);
    QString error;
    if (!configfile::SaveSetFile(*name, area1, area2, written, &error))
        ShowMessage(this, error);
}

void TAllSetRom1Dlg::BtCheck1Click()
{
    // Check needs EepromData from a loaded file, so without a file name it only shows a message.
    if (EdFName->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("設定ファイル情報が読み込まれていません！！"));
        return;
    }
    eeprom::Area1Image area1{};
    eeprom::Area2Image area2{};
    // A failed read leaves same false, and nothing is coloured.
    bool same = owner_.RxEepromData(area1, area2) != 0;
    if (same) {
        Known |= owner_.BytesRxEepromDataReads();
        same = owner_.CheckEeprom1(*this, area1, EepromData) != 0;
        if (owner_.Option.fVER121)
            same = owner_.CheckEeprom2(*this, area2, EepromData2) != 0 && same;
    }
    ShowMessage(this, same ? QStringLiteral("OK: 設定値は一致しました") : QStringLiteral("NG: 設定値は一致しませんでした"));
}

// ---- TSetRom1Dlg -------------------------------------------------------------------------

const std::vector<BitField> &TSetRom1Dlg::Fields()
{
    // The rows of kSetRomPages only, so TSetRom1Dlg packs and fills just its subset of the image.
    static const std::vector<BitField> fields = fieldsOf(kSetRomPages);
    return fields;
}

TSetRom1Dlg::TSetRom1Dlg(QWidget *owner)
    : TValueDialog(owner)
    , PageControl1(newPageControl(this, kSetRomPages, false))
    , BtDefault(newButton("BtDefault", "デフォルト(&I)", this))
{
    setObjectName(QStringLiteral("SetRom1Dlg"));
    setEditorButtons(*this);
    Content()->addWidget(PageControl1);
    Content()->addWidget(BtDefault, 0, Qt::AlignLeft);
    // In this dialog the bit-6 group of byte 38 is relabelled with the plain titles "ビット６" and
    // "０"/"１". Nothing changes if the group is not found.
    if (auto *bit6 = findChild<TRadioGroup *>(QStringLiteral("RGMemSW56"))) {
        bit6->setTitle(QStringLiteral("ビット６"));
        bit6->SetItems({QStringLiteral("０"), QStringLiteral("１")}, 2);
    }
}
