/*
 * Builds the gate's bit-field dialogs from constant tables: each PageControl row names a control,
 * the byte and first bit it covers in a byte image, and how it is shown, and each Page array
 * groups rows into tabs. TGateBitsDlg turns a Layout into a page control plus a BitFieldBinder
 * over the same pages, so callers fill a dialog from an image with Binder().Fill, run it modally
 * and Pack the edited bits back into the image. The subclasses only rename, hide or reveal pages
 * and controls, depending on the K714 flag or ShowAll. The two raw EEPROM dialogs instead send
 * words through the link when their button is pressed.
 */
#include "gate/GateDialogs.h"

#include "controls/IntEdit.h"
#include "dialogs/BitFieldPages.h"
#include "dialogs/SendingControls.h"
#include "dialogs/ValueDialog.h"
#include "link/ComXDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "controls/PageControl.h"
#include <QVBoxLayout>

using namespace bitpages;

// Everything a TGateBitsDlg constructor needs: the object name, the caption, the pages to build
// and the texts of the OK and Cancel buttons; caption and button texts are read as UTF-8.
struct TGateBitsDlg::Layout {
    const char *name;
    const char *caption;
    std::span<const Page> pages;
    const char *okText;
    const char *cancelText;
};

namespace {

using K = Kind;
// Item lists shared by several tables; kDirection, kErrorResponse, kDisabledEnabled, kEas and
// kLampTest serve both the mode byte's bits 2-6 and the high byte of memory switch 6, which carry
// the same settings.
constexpr Items kSounds = {"ピー　～", "ピッ、ピッ、･･･", "ピロ、ロ、･･･", "ツートトツー、･･･"};
constexpr Items kVolumes = {"OFF", "小", "中", "大"};
constexpr Items kLamps = {"消灯", "点滅", "点灯", "フラッシング"};
constexpr Items kBaseTimes = {"0.25 Sec", "0.5 Sec", "1.0 Sec", "10.0 Sec"};
// The same four times as kBaseTimes with another spelling of the unit, used by switches 5 and 6.
constexpr Items kBaseTimesLower = {"0.25 ｓec", "0.5 ｓec", "1.0 ｓec", "10.0 ｓec"};
constexpr Items kDirection = {"順方向", "逆方向"};
constexpr Items kErrorResponse = {"出力しない", "出力する"};
constexpr Items kDisabledEnabled = {"無効", "有効"};
constexpr Items kEas = {"EEPROM有効", "EASモード"};
constexpr Items kLampTest = {"無効", "テストモード"};
constexpr Items kOffOn = {"OFF", "ON"};
// The largest 4-bit value, used as the limit of the speaker volume field in byte 12 bits 0-3.
constexpr std::int32_t kVolumeMax = 15;

// Items of a 4-bit multiplier list, "0" to "15", so an item's index equals the field value; the
// K714 flag that list functions receive makes no difference here.
QStringList multipliers(bool)
{
    QStringList items;
    for (int i = 0; i < 16; ++i)
        items.append(QString::number(i));
    return items;
}

// Entry and exit voices: eight texts, codes 00h-07h; kK714Voices extends them to sixteen, the full
// range of a 4-bit field.
const char *const kEntryExitVoices[] = {
    "おはようございます", "おつかれさまでした", "いってらっしゃい", "おかえりなさい",
    "ピンポンパンポン(音階：右上り)", "ピンポンパンポン(音階：右下り)", "ウー　・　・　・     (音階：右上り後右下り)",
    "ピンポンパンポン(音階：右上り後右下り)"};
// Error voices common to both variants, codes 00h-03h.
const char *const kErrorVoices[] = {"ピンポンパンポン(音階：右上り)", "ピンポンパンポン(音階：右下り)",
                                    "ウー　・　・　・     (音階：右上り後右下り)", "ピンポンパンポン(音階：右上り後右下り)"};
// In the K714 error list these four follow the error voices at codes 04h-07h, and kK714Voices then
// takes 08h-0Fh.
const char *const kErrorVoicesK714[] = {"おはようございます", "おつかれさまでした", "いってらっしゃい", "おかえりなさい"};
const char *const kK714Voices[] = {
    "カウンターまでお戻りください", "不正持ち出しです。カウンターまでお戻りください", "カード読取エラーです",
    "ここから先は立ち入り禁止です", "ピー", "ピッピッピッピッ", "ピロロロロ", "ツートトツー"};

// "00h:text": the code in two lower-case hex digits.
void appendVoices(QStringList &items, std::span<const char *const> texts)
{
    // The code is the list's size before each append, so codes keep counting across calls: on a
    // list already holding 8 items the next call starts at 08h, and the eleventh item reads "0ah:"
    // followed by its text.
    for (const char *t : texts)
        items.append(QStringLiteral("%1h:%2").arg(items.size(), 2, 16, QLatin1Char('0')).arg(QString::fromUtf8(t)));
}

// Without the K714 this gives 8 items (00h-07h), with it 16 (00h-0Fh); it feeds the 4-bit fields
// at byte 4 bits 4-7 and byte 5 bits 0-3.
QStringList entryExitVoices(bool k714)
{
    QStringList items;
    appendVoices(items, kEntryExitVoices);
    if (k714)
        appendVoices(items, kK714Voices);
    return items;
}

// Without the K714 this gives 4 items, with it 4 + 4 + 8 = 16, ending at 0Fh, for the 4-bit field
// at byte 5 bits 4-7.
QStringList errorVoices(bool k714)
{
    QStringList items;
    appendVoices(items, kErrorVoices);
    if (k714) {
        appendVoices(items, kErrorVoicesK714);
        appendVoices(items, kK714Voices);
    }
    return items;
}

constexpr int kShown = 10; // radix of the rows below that need a later column

// clang-format off
const PageControl kMode[] = {
    {{"RG_bit01", 0, 0, 2}, K::Radio, "入出センサー　モード", {"未使用", "入", "出", "入・出"}},
    {{"RG_bit2",  0, 2},    K::Radio, "入出センサー　通過方向", kDirection},
    {{"RG_bit3",  0, 3},    K::Radio, "入出力センサー　エラー時レスポンス", kErrorResponse},
    {{"RG_bit4",  0, 4},    K::Radio, "人センサー", kDisabledEnabled},
    {{"RG_bit5",  0, 5},    K::Radio, "EASモード", kEas},
    {{"RG_bit6",  0, 6},    K::Radio, "ランプテストモード", kLampTest},
};
// Memory switch n: low byte 2(n-1), high byte 2(n-1)+1.
const PageControl kSwitch1[] = {
    {{"EEP1_Lbit012", 0, 0, 3}, K::Radio, "入時のブザー音", kSounds},
    {{"EEP1_Lbit34",  0, 3, 2}, K::Radio, "入時のブザー音量", kVolumes},
    {{"EEP1_Lbit567", 0, 5, 3}, K::Radio, "出時のブザー音", kSounds},
    {{"EEP1_Hbit01",  1, 0, 2}, K::Radio, "出時のブザー音量", kVolumes},
    {{"EEP1_Hbit234", 1, 2, 3}, K::Radio, "エラー時のブザー音", kSounds},
    {{"EEP1_Hbit56",  1, 5, 2}, K::Radio, "エラー時のブザー音量", kVolumes},
    {{"EEP1_Hbit7",   1, 7},    K::Radio, "音の選択", {"ブザー", "音声"}},
};
// Switch 2 covers bytes 2 and 3; by their captions the buzzer and lamp time is a base time in byte
// 2 bits 1-3 times a multiplier 0-15 in bits 4-7.
const PageControl kSwitch2[] = {
    {{"EEP2_Lbit0",    2, 0},    K::Radio, "ブザー＆ランプの連続", kOffOn},
    {{"EEP2_Lbit123",  2, 1, 3}, K::Radio, "ブザー＆ランプ時間のベースタイム", kBaseTimes},
    {{"EEP2_Lbit4567", 2, 4, 4}, K::List,  "ブザー＆ランプ時間　ベースタイム　×", {}, kShown, kByWidth, State::Shown, multipliers, "（秒）"},
    {{"EEP2_Hbit0",    3, 0},    K::Radio, "立上時DIPSWの有効指定", {"OFF ： DIPSW", "ON ： EEPROM"}},
    {{"EEP2_Hbit1",    3, 1},    K::Radio, "パネルLED使用の入出センサーテストモード", {"OFF ： パネルLED", "ON ： センサー入力"}},
    {{"EEP2_Hbit234",  3, 2, 3}, K::Radio, "入側のランプ", kLamps},
    {{"EEP2_Hbit567",  3, 5, 3}, K::Radio, "出側のランプ", kLamps},
};
// Low bit 3 has no control.
const PageControl kSwitch3[] = {
    {{"EEP3_Lbit012",  4, 0, 3}, K::Radio, "エラー時のランプ", kLamps},
    {{"EEP3_Lbit4567", 4, 4, 4}, K::List,  "入側の音声", {}, kShown, kByWidth, State::Shown, entryExitVoices},
    {{"EEP3_Hbit0123", 5, 0, 4}, K::List,  "出側の音声", {}, kShown, kByWidth, State::Shown, entryExitVoices},
    {{"EEP3_Hbit4567", 5, 4, 4}, K::List,  "エラー時の音声", {}, kShown, kByWidth, State::Shown, errorVoices},
};
// Low bit 4 has no control.
const PageControl kSwitch4[] = {
    {{"EEP4_Lbit0123", 6, 0, 4}, K::Radio, "音声出力回数", {"OFF ： 0 回", "ON ： 出力回数 1 回"}},
    {{"EEP4_Lbit567",  6, 5, 3}, K::Radio, "入出時タグ読取有効時間のベースタイム", kBaseTimes},
    {{"EEP4_Hbit0123", 7, 0, 4}, K::List,  "入出時タグ読取有効時間　ベースタイム　×", {}, kShown, kByWidth, State::Shown, multipliers, "（秒）"},
    {{"EEP4_Hbit45",   7, 4, 2}, K::Radio, "入出判断時赤外センサーの動作間隔時間（タグ先読時のみ）", {"0.0 Sec", "0.5 Sec", "1.0 Sec", "2.0 Sec"}},
    {{"EEP4_Hbit6",    7, 6},    K::Radio, "ブザー＆ランプ等の自動制御有無", {"0 ： 有り", "1 ： 無し"}},
    {{"EEP4_Hbit7",    7, 7},    K::Radio, "入出センサーの使用モード", {"0 ： 入出用", "1 ： 通過用"}},
};
// High bit 0 has no control.
const PageControl kSwitch5[] = {
    {{"EEP5_Lbit0123", 8, 0, 4}, K::List,  "入出赤外センサーセンシング時間　0.01 Sec　×", {}, kShown, kByWidth, State::Shown, multipliers},
    {{"EEP5_Lbit4567", 8, 4, 4}, K::List,  "入出センサーON/OFF後の無効時間　0.1 Sec　×", {}, kShown, kByWidth, State::Shown, multipliers},
    {{"EEP5_Hbit123",  9, 1, 3}, K::Radio, "人検知センサーON/OFF間のベースタイム", kBaseTimesLower},
    {{"EEP5_Hbit4567", 9, 4, 4}, K::List,  "人検知センサーON/OFF間の時間　ベースタイム　×", {}, kShown, kByWidth, State::Shown, multipliers},
};
// High bit 7 has no control.
const PageControl kSwitch6[] = {
    {{"EEP6_Lbit0",    10, 0},    K::Radio, "リレー出力連続", {"0 ： OFF", "1 ： ON"}},
    {{"EEP6_Lbit123",  10, 1, 3}, K::Radio, "リレー出力時間のベースタイム", kBaseTimesLower},
    {{"EEP6_Lbit4567", 10, 4, 4}, K::List,  "リレー出力時間　ベースタイム　×", {}, kShown, kByWidth, State::Shown, multipliers},
    {{"EEP6_Hbit01",   11, 0, 2}, K::Radio, "入出判断モード", {"0 ： OFF", "1 ： 入", "2 ： 出", "3 ： 入出"}},
    {{"EEP6_Hbit2",    11, 2},    K::Radio, "入出センサー　通過方向", kDirection},
    {{"EEP6_Hbit3",    11, 3},    K::Radio, "入出力センサー　エラー時レスポンス", kErrorResponse},
    {{"EEP6_Hbit4",    11, 4},    K::Radio, "人センサー", kDisabledEnabled},
    {{"EEP6_Hbit5",    11, 5},    K::Radio, "EASモード", kEas},
    {{"EEP6_Hbit6",    11, 6},    K::Radio, "ランプテストモード", kLampTest},
};
// Bits 4-15 have no control.
const PageControl kSwitch7[] = {
    {{"EdVolume", 12, 0, 4}, K::Value, "スピーカー音量", {}, 10, kVolumeMax, State::Shown, nullptr,
     "0～8：　0:OFF, 8:最大音量\n9～15：　未使用（設定時は、最大音量）"},
};
// Display and output image byte 0: one OFF/ON bit per output. ShowAll gives bit 7 a different
// caption.
const PageControl kDispOut1[] = {
    {{"DOS1_bit0", 0, 0}, K::Radio, "入側のブザー／音声出力", kOffOn},
    {{"DOS1_bit1", 0, 1}, K::Radio, "出側のブザー／音声出力", kOffOn},
    {{"DOS1_bit2", 0, 2}, K::Radio, "エラー時のブザー／音声出力", kOffOn},
    {{"DOS1_bit3", 0, 3}, K::Radio, "ランプLED　ゲート0点灯", kOffOn},
    {{"DOS1_bit4", 0, 4}, K::Radio, "ランプLED　ゲート1点灯", kOffOn},
    {{"DOS1_bit5", 0, 5}, K::Radio, "ランプLED　ゲート2点灯", kOffOn},
    {{"DOS1_bit6", 0, 6}, K::Radio, "ランプLED　ゲート3点灯", kOffOn},
    {{"DOS1_bit7", 0, 7}, K::Radio, "基板上のタグ読取確認用LED", kOffOn},
};
// Byte 1; bits 4-7 start hidden and appear only after TGDispOutStateDlg::ShowAll.
const PageControl kDispOut2[] = {
    {{"DOS2_bit0", 1, 0}, K::Radio, "入側LED", kOffOn},
    {{"DOS2_bit1", 1, 1}, K::Radio, "出側LED", kOffOn},
    {{"DOS2_bit2", 1, 2}, K::Radio, "エラー表示LED", kOffOn},
    {{"DOS2_bit3", 1, 3}, K::Radio, "外部リレー出力", kOffOn},
    {{"DOS2_bit4", 1, 4}, K::Radio, "レディ表示用LED", kOffOn, kShown, kByWidth, State::Hidden},
    {{"DOS2_bit5", 1, 5}, K::Radio, "リレー出力１", kOffOn, kShown, kByWidth, State::Hidden},
    {{"DOS2_bit6", 1, 6}, K::Radio, "リレー出力２", kOffOn, kShown, kByWidth, State::Hidden},
    {{"DOS2_bit7", 1, 7}, K::Radio, "リレー出力３", kOffOn, kShown, kByWidth, State::Hidden},
};
// Byte 2 bits 0-3, on the general I/O page, which the constructor hides and ShowAll reveals; bits
// 4-7 have no control.
const PageControl kDispOut3[] = {
    {{"DOS3_bit0", 2, 0}, K::Radio, "汎用ＩＯ１", {"0", "1"}},
    {{"DOS3_bit1", 2, 1}, K::Radio, "汎用ＩＯ２", {"0", "1"}},
    {{"DOS3_bit2", 2, 2}, K::Radio, "汎用ＩＯ３", {"0", "1"}},
    {{"DOS3_bit3", 2, 3}, K::Radio, "汎用ＩＯ４", {"0", "1"}},
};
// Sensor image byte 0, the release switch. Byte 1 has no row; TSensorStateDlg shows it as hex in
// ST_DIPSW.
const PageControl kReleaseSwitch[] = {
    {{"SW_bit0", 0, 0}, K::Radio, "解除SW", kOffOn},
};
// Sensor image byte 2; sensors 2-5 are listed in kK714Only and hidden unless the dialog is built
// for the K714.
const PageControl kIoSensors[] = {
    {{"IO_bit0", 2, 0}, K::Radio, "入出センサー0", kOffOn},
    {{"IO_bit1", 2, 1}, K::Radio, "入出センサー1", kOffOn},
    {{"IO_bit2", 2, 2}, K::Radio, "入出センサー2", kOffOn},
    {{"IO_bit3", 2, 3}, K::Radio, "入出センサー3", kOffOn},
    {{"IO_bit4", 2, 4}, K::Radio, "入出センサー4", kOffOn},
    {{"IO_bit5", 2, 5}, K::Radio, "入出センサー5", kOffOn},
};
// Sensor image byte 3.
const PageControl kPersonSensor[] = {
    {{"Person_bit0", 3, 0}, K::Radio, "人検知センサー", kOffOn},
};
// Count modes: memory switch n, low byte 2(n-1), high byte 2(n-1)+1.
const PageControl kCountSwitch1[] = {
    {{"EEP11_Lb0", 0, 0}, K::Radio, "赤外線センサー１の人数カウント機能", kDisabledEnabled},
    {{"EEP11_Lb1", 0, 1}, K::Radio, "赤外線センサー２の人数カウント機能", kDisabledEnabled},
    {{"EEP11_Lb4", 0, 4}, K::Radio, "赤外線センサー１のアラームカウント機能", kDisabledEnabled},
    {{"EEP11_Lb5", 0, 5}, K::Radio, "赤外線センサー２のアラームカウント機能", kDisabledEnabled},
    {{"EEP11_Hb0", 1, 0}, K::Radio, "赤外線センサー遮光回数の1/2カウント機能", kDisabledEnabled},
};
// A code without an item is written back as read.
const PageControl kCountSwitch2[] = {
    {{"EEP12_Lb03", 2, 0, 4, {}, 0, Unselected::KeepsAsRead}, K::List, "カウンタ値の自動送信モード",
     {"自動送信しない", "センサー遮光毎に上位へ送信", "インターバル毎に上位へ送信", "インターバル毎に上位へ送信＆クリア"}},
    {{"CBInterVal", 2, 4, 2, {}, 0, Unselected::KeepsAsRead}, K::List, "カウント値のインターバル送信時、ベース時間", {"分", "時間"}},
    {{"EEP12_Hb",   3, 0, 8}, K::Value, "カウント値のインターバル送信時、カウント時間(DEC)", {}, 10, kByWidth, State::Shown, nullptr,
     "（1～255、0：未使用）"},
};
// Count image bytes 4 and 5, the third count switch; its page is shown only for the K714.
const PageControl kCountSwitch3[] = {
    {{"RG_MW3_0",  4, 0}, K::Radio, "赤外線センサー３の人数カウント機能", kDisabledEnabled},
    {{"RG_MW3_1",  4, 1}, K::Radio, "赤外線センサー４の人数カウント機能", kDisabledEnabled},
    {{"RG_MW3_2",  4, 2}, K::Radio, "赤外線センサー３のアラームカウント機能", kDisabledEnabled},
    {{"RG_MW3_3",  4, 3}, K::Radio, "赤外線センサー４のアラームカウント機能", kDisabledEnabled},
    {{"RG_MW3_4",  4, 4}, K::Radio, "赤外線センサー５の人数カウント機能", kDisabledEnabled},
    {{"RG_MW3_5",  4, 5}, K::Radio, "赤外線センサー６の人数カウント機能", kDisabledEnabled},
    {{"RG_MW3_6",  4, 6}, K::Radio, "赤外線センサー５のアラームカウント機能", kDisabledEnabled},
    {{"RG_MW3_7",  4, 7}, K::Radio, "赤外線センサー６のアラームカウント機能", kDisabledEnabled},
    {{"RG_MW3_8",  5, 0}, K::Radio, "タグ検出モード（有効なモード）", {"タグ有りの時", "タグなしの時"}},
    {{"RG_MW3_9",  5, 1}, K::Radio, "ブザー音の出力選択", {"スピーカー", "ブザー"}},
    {{"RG_MW3_10", 5, 2}, K::Radio, "K390互換モード", {"有効", "無効"}},
};
// Melody & lamp command: byte 0 is the sub-code; no mode selected sends mode 3.
const PageControl kMelody[] = {
    {{"CB_CmdMode", 1, 0, 2, {}, 0, Unselected::PacksAllOnes}, K::List, "ブザー／メロディ制御モード",
     {"制御しない", "ブザー使用", "メロディ使用"}},
    {{"CBOnryou",   1, 2},    K::Check, "音量制御を行う（K714のみ有効）"},
    {{"CBUseTime",  1, 3},    K::Check, "鳴動時間、ランプ点灯時間のパラメータ有効"},
    {{"EdOto",      2, 0, 8}, K::Value, "音の選択"},
    {{"EdOnryou",   3, 0, 8}, K::Value, "音量の選択", {}, 10, kByWidth, State::Shown, nullptr, "［K714でのみ有効、０で音量OFF］"},
    {{"CBLanpMode", 4, 0, 8}, K::List,  "ランプ制御モード", {"制御しない", "点滅", "点灯", "点灯フラッシング"}},
    {{"EdTime",     5, 0, 16}, K::Value, "制御時間", {}, 10, kByWidth, State::Shown, nullptr, "× 10ms"},
};
// clang-format on

const Page kModePages[] = {{"動作モード", kMode}};
// Seven pages over 14 bytes, two per switch; index 6 (kSwitch7Page) is the seventh, with the
// speaker volume, shown only for the K714.
const Page kSwitchPages[] = {
    {"メモリースイッチ１", kSwitch1}, {"メモリースイッチ２", kSwitch2}, {"メモリースイッチ３", kSwitch3},
    {"メモリースイッチ４", kSwitch4}, {"メモリースイッチ5", kSwitch5},  {"メモリースイッチ6", kSwitch6},
    {"メモリースイッチ7", kSwitch7},
};
// Pages over the three-byte display and output image; index 2 is kGeneralIoPage.
const Page kDispOutPages[] = {
    {"ブザー／ＬＥＤ制御", kDispOut1}, {"パネルＬＥＤ／リレー制御", kDispOut2}, {"汎用I/O", kDispOut3}};
// The DIPSW page has no rows: TSensorStateDlg puts its own label on that page's grid, found by
// kDipSwitchPage.
const Page kSensorPages[] = {
    {"解除SW", kReleaseSwitch}, {"DIPSW", {}}, {"入出センサー", kIoSensors}, {"人検知センサー", kPersonSensor}};

// Six bytes in all; the third page, kCountSwitch3Page, holds the K714-only switch.
const Page kCountSwitchPages[] = {
    {"メモリースイッチ１", kCountSwitch1}, {"メモリースイッチ２", kCountSwitch2}, {"メモリースイッチ3", kCountSwitch3}};
// One page over bytes 1-6 of the 7-byte melody and lamp request; byte 0, the sub-code, has no row,
// and EdTime's 16 bits at byte 5 take bytes 5 and 6.
const Page kMelodyPages[] = {{"制御モード", kMelody}};

// Controls shown only for the K714; setShown finds them by object name.
const char *const kK714Only[] = {"IO_bit2", "IO_bit3", "IO_bit4", "IO_bit5"};
// Indices into the Page arrays above; each must follow any reordering of its array.
constexpr int kSwitch7Page = 6;
constexpr int kGeneralIoPage = 2;
constexpr int kDipSwitchPage = 1;
constexpr int kCountSwitch3Page = 2;

// Shows or hides each named child widget of root; a name with no matching child is skipped.
void setShown(QWidget *root, std::span<const char *const> names, bool shown)
{
    for (const char *name : names)
        if (auto *w = root->findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(shown);
}

} // namespace

// Builds the page control from every control of layout.pages and then the binder over the fields
// of those same pages, so the binder and the controls describe one image layout.
TGateBitsDlg::TGateBitsDlg(QWidget *owner, const Layout &layout, bool k714) : TValueDialog(owner)
{
    setObjectName(QString::fromLatin1(layout.name));
    setWindowTitle(QString::fromUtf8(layout.caption));
    OKBtn->setText(QString::fromUtf8(layout.okText));
    CancelBtn->setText(QString::fromUtf8(layout.cancelText));
    const std::vector<PageSubset> pages = wholePages(layout.pages);
    // k714 reaches only the page control; the item-list functions above are the ones that take
    // such a flag.
    PageControl1 = newPageControl(this, pages, k714);
    Content()->addWidget(PageControl1);
    // The binder is created after the page control has been added to Content(), with this dialog
    // and the fields of the same page subset.
    binder_ = std::make_unique<BitFieldBinder>(this, fieldsOf(pages));
}

// The mode byte only; no K714 variant.
TGDousaModeDlg::TGDousaModeDlg(QWidget *owner)
    : TGateBitsDlg(owner, {"GDousaModeDlg", "ゲートの動作モード", kModePages, "設定(&S)", "キャンセル(&C)"}, false)
{
}

TGEEPROMDlg::TGEEPROMDlg(QWidget *owner, bool k714)
    : TGateBitsDlg(owner, {"GEEPROMDlg", "ゲート用メモリースイッチの設定", kSwitchPages, "設定(&S)", "キャンセル(&C)"},
                   k714)
{
    // Names the seventh page TabSheet7 and shows it only for the K714, so without it the speaker
    // volume field is not offered.
    PageControl1->widget(kSwitch7Page)->setObjectName(QStringLiteral("TabSheet7"));
    PageControl1->SetPageVisible(kSwitch7Page, k714);
}

TGDispOutStateDlg::TGDispOutStateDlg(QWidget *owner)
    : TGateBitsDlg(owner, {"GDispOutStateDlg", "表示＆出力状態", kDispOutPages, "OK", "キャンセル"}, false)
{
    // The general I/O page is named TabSheet3 and hidden; only ShowAll brings it back.
    PageControl1->widget(kGeneralIoPage)->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->SetPageVisible(kGeneralIoPage, false);
}

TSensorStateDlg::TSensorStateDlg(QWidget *owner, bool k714)
    : TGateBitsDlg(owner, {"SensorStateDlg", "センサー状態表示", kSensorPages, "OK", "キャンセル"}, k714)
    , ST_DIPSW(new QLabel(this))
{
    ST_DIPSW->setObjectName(QStringLiteral("ST_DIPSW"));
    // The page has its grid already (with a stretch row below): the switch value goes on top.
    QWidget *page = PageControl1->widget(kDipSwitchPage);
    // The static_cast relies on the page control having given this page a QGridLayout; row 0 gets
    // the caption and ST_DIPSW, and column 1 takes the spare width.
    auto *grid = static_cast<QGridLayout *>(page->layout());
    grid->addWidget(new QLabel(QStringLiteral("DIPSW ："), page), 0, 0);
    grid->addWidget(ST_DIPSW, 0, 1);
    grid->setColumnStretch(1, 1);
    // Sensors 2-5 are hidden unless k714.
    setShown(this, kK714Only, k714);
}

// Fills the bit controls from the image, then shows byte 1 as two upper-case hex digits, e.g. 0x0a
// as "0A"; the image must hold at least two bytes.
void TSensorStateDlg::Show(std::span<const std::uint8_t> image)
{
    Binder().Fill(image);
    ST_DIPSW->setText(QStringLiteral("%1").arg(image[1], 2, 16, QLatin1Char('0')).toUpper());
}

// Reveals what the constructor and the tables hide: the general I/O page and every byte 1 control,
// including bits 4-7; the K714 output item calls it before filling.
void TGDispOutStateDlg::ShowAll()
{
    PageControl1->SetPageVisible(kGeneralIoPage, true);
    // Each control's name is wrapped in a one-element span for setShown.
    for (const PageControl &c : kDispOut2)
        setShown(this, std::span(&c.field.control, 1), true);
    // Relies on DOS1_bit7 being a QGroupBox; the new title replaces the caption from kDispOut1.
    findChild<QGroupBox *>(QStringLiteral("DOS1_bit7"))->setTitle(QStringLiteral("焦電センサー入力確認用ＬＥＤ"));
}

// Names the pages TabSheet1 to TabSheet3 and hides the third unless k714.
TMCountSetDlg::TMCountSetDlg(QWidget *owner, bool k714)
    : TGateBitsDlg(owner, {"MCountSetDlg", "人数カウント動作モードの設定", kCountSwitchPages, "ＯＫ", "キャンセル"}, k714)
{
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->widget(i)->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    PageControl1->SetPageVisible(kCountSwitch3Page, k714);
}

// The melody and lamp request; the caller fills it with its defaults before showing.
TGBuzLedDlg::TGBuzLedDlg(QWidget *owner)
    : TGateBitsDlg(owner, {"GBuzLedDlg", "メロディ＆LEDランプ制御", kMelodyPages, "OK", "キャンセル"}, false)
{
}

// ---- Raw EEPROM access ---------------------------------------------------------------------

TEEPROMRawDlg::TEEPROMRawDlg(QWidget *owner, TTComXDlg &link, bool write)
    : TValueDialog(owner), EdString(new QLineEdit(this)), link_(link)
{
    // One layout serves both directions; write picks the names, caption, labels and button text.
    setObjectName(write ? QStringLiteral("EEPROM_WriteDlg") : QStringLiteral("EEPROM_ReadDlg"));
    setWindowTitle(write ? QStringLiteral("EEPROM_WRITE") : QStringLiteral("EEPROM_READ"));
    QGridLayout *grid = nullptr;
    // Rows 0 and 1 hold the start block and the word count; both edits get the same integer field
    // setup.
    AddPanel(QStringLiteral("Panel1"), &grid);
    QLabel *prompt = nullptr;
    AddIntRow(grid, 0, prompt, QStringLiteral("Label1"), IntEd1, QStringLiteral("IntEd1"));
    prompt->setText(QStringLiteral("StartBlockNo"));
    AddIntRow(grid, 1, prompt, QStringLiteral("Label2"), IntEd2, QStringLiteral("IntEd2"));
    prompt->setText(write ? QStringLiteral("書込ワード数") : QStringLiteral("読込ワード数"));
    for (TIntEdit *e : {IntEd1, IntEd2})
        SetIntField(e, 10, 0, 14, 0);
    EdString->setObjectName(QStringLiteral("EdString"));
    // Row 2 holds the data text, input when writing and output when reading.
    grid->addWidget(new QLabel(write ? QStringLiteral("Hexデータ (MAX ： FFFF)") : QStringLiteral("データ"), this), 2, 0);
    grid->addWidget(EdString, 2, 1);
    Button = new QPushButton(write ? QStringLiteral("書込み") : QStringLiteral("読込み"), this);
    Button->setObjectName(write ? QStringLiteral("Bt_EEPROM_Write") : QStringLiteral("Bt_EEPROM_Read"));
    // The button is not auto-default, so it does not become the dialog's default button when
    // focused.
    Button->setAutoDefault(false);
    grid->addWidget(Button, 3, 1);
    // The button is handed to SendingControls together with the link.
    new SendingControls(link, this, {Button});
}

// Connects the shared button to the read handler; the write dialog does the same for writing.
TEEPROM_ReadDlg::TEEPROM_ReadDlg(QWidget *owner, TTComXDlg &link) : TEEPROMRawDlg(owner, link, false)
{
    connect(Button, &QPushButton::clicked, this, &TEEPROM_ReadDlg::Bt_EEPROM_ReadClick);
}

// Reads count words, 2 × count bytes, from the start block and shows each byte as upper-case hex
// followed by a space, e.g. count 2 may show "12 34 AB CD "; after a failed read the text is left
// as it was.
void TEEPROM_ReadDlg::Bt_EEPROM_ReadClick()
{
    const auto count = static_cast<std::uint8_t>(IntEd2->GetValue());
    // A count of 0 gives an empty buffer.
    std::vector<std::uint8_t> buf(size_t(2) * count);
    if (!link_.GateGetEEPROMCmd(static_cast<std::uint8_t>(IntEd1->GetValue()), count, buf))
        return;
    QString text;
    for (std::uint8_t b : buf)
        text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    EdString->setText(text);
}

TEEPROM_WriteDlg::TEEPROM_WriteDlg(QWidget *owner, TTComXDlg &link) : TEEPROMRawDlg(owner, link, true)
{
    connect(Button, &QPushButton::clicked, this, &TEEPROM_WriteDlg::Bt_EEPROM_WriteClick);
}

void TEEPROM_WriteDlg::Bt_EEPROM_WriteClick()
{
    // Only a value the user entered is written: text that is no 16-bit hex number is refused.
    bool ok = false;
    // The text is prefixed with 0x and parsed base 16, so "1A2B" gives 0x1A2B; text that does not
    // parse, or a value above FFFF, gets the message and nothing is sent.
    const qulonglong number = (QStringLiteral("0x") + EdString->text().trimmed()).toULongLong(&ok, 16);
    if (!ok || number > 0xFFFF) {
        ShowMessage(this, QStringLiteral("Hexデータは 0～FFFF の16進数で入力してください"));
        return;
    }
    const auto value = static_cast<std::uint16_t>(number);
    const auto count = static_cast<std::uint8_t>(IntEd2->GetValue());
    std::vector<std::uint8_t> buf;
    // The one value fills every word, low byte first: 0x1A2B with count 2 gives 2B 1A 2B 1A.
    for (int i = 0; i < count; ++i) {
        buf.push_back(static_cast<std::uint8_t>(value & 0xFF));
        buf.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    // Start block and count are cast to bytes, as in the read dialog.
    link_.GateSetEEPROMCmd(static_cast<std::uint8_t>(IntEd1->GetValue()), count, buf);
}
