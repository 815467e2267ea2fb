// Reader settings one at a time: parameter numbers 160-177, single EEPROM words, the AFI,
// the error rate and the polling write.
#include "readercfg/ReaderSettingsCommands.h"

#include "controls/BitFieldBinder.h"
#include "controls/IntEdit.h"
#include "link/ComXDlg.h"
#include "dialogs/HexText.h"
#include "commands/SilentRun.h"
#include "dialogs/ValueDialogs.h"
#include "platform/CodePage.h"
#include "dialogs/Prompts.h"
#include "readercfg/SetPaDataDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// ---- Parameter numbers -------------------------------------------------------------------

struct ParamItem {
    // Object name of the menu item that picks this entry.
    const char *sender;
    // Reader parameter number. 164, 165 and 171 are missing here because the memory-switch dialog
    // handles them.
    std::uint8_t number;
    // Radix of the value prompt: 16 for hex entry, 10 for decimal.
    int radix;
    const char *prompt;
};
// Each entry is a one-byte parameter, so every prompt accepts 0-255.
const ParamItem kParamItems[] = {
    // item                  number radix prompt
    {"MnSetTagID",           160,   16,   "タグＩＤの値を入力してください[hex]"},
    {"MnSetProductCode",     161,   16,   "プロダクトコードの値を入力してください[hex]"},
    {"MnSetAFICode",         162,   16,   "ＡＦＩの値を入力してください[hex]"},
    {"MnSetRWIDNUNM",        163,   16,   "R/WのＩＤの設定値を入力してください[hex]"},
    {"MnSetRETRYNO",         166,   10,   "リトライ回数を入力してください"},
    {"MnSetCHKDATANUM",      167,   10,   "データチック時のデータ数を入力してください"},
    {"MnSetLedTagDetCou",    168,   10,   "LED点灯時間を入力してください *100ms"},
    {"MnSetINSIGCHKNUM",     169,   10,   "トリガー入力検出時間の入力してください *10ms"},
    {"MnSetChkDataTime",     170,   10,   "２度読み禁止時間を入力してください *200ms"},
    {"MnSetBlockSize1",      172,   10,   "ブロックサイズを入力してください"},
    {"MnSetmydBlockSize1",   173,   10,   "ブロックサイズ(my-d)を入力してください"},
    {"MnSetTimRegData",      174,   16,   "TimRegDataへの設定値を入力してください[hex]"},
    {"MnSetScanMode",        175,   16,   "ScanModeへの設定値を入力してください[hex]"},
    {"MnSetdummy1",          176,   16,   "メモリ－スイッチ５への設定値を入力してください[hex]"},
    {"MnSetdummy2",          177,   16,   "メモリ－スイッチ６への設定値を入力してください[hex]"},
};

// Memory switches 1, 2 and 3, the bytes of TSetPaDataDlg in order.
constexpr std::uint8_t kMemorySwitchNumbers[] = {164, 165, 171};

// ---- EEPROM words ------------------------------------------------------------------------

enum class Dialog { OneValue, ThreeValues };         // TInputIntDlg, TInp3Data1Dlg
// What editWords does when the EEPROM read fails: show the read-failure message, or return without
// one.
enum class ReadFailure { Message, Stop };
constexpr bool kSilent = true;
constexpr bool kWait = true;

// One value field: its control (IntEd, IntEd1 ..) and place in the words read, prompt, radix, range.
struct WordPrompt {
    // The value field's control name and the place of its value in the word image (byte offset,
    // bit, width).
    BitField at;
    const char *prompt;
    int radix;
    // The value range of the field, passed to SetIntField.
    std::int32_t min;
    std::int32_t max;
};

} // namespace

// A read-edit-write of EEPROM area-1 words; what no field covers is written back as read.
struct WordEdit {
    const char *caption;
    // Number of the first EEPROM word; each word is two bytes of the image.
    std::uint8_t firstWord;
    // Word count; the image holds 2 × words bytes and may hold at most kMostWordBytes.
    std::uint8_t words;
    Dialog dialog;
    // Fields whose byte offsets fall inside the image; bytes no field covers go back as read.
    std::span<const WordPrompt> fields;
    bool silent;                          // window disabled and logging off for the whole run
    ReadFailure onReadFailure;            // a failed read ends the edit, with or without a message
    // Whether WaitAck follows the write.
    bool waitAfterWrite;
};

namespace {

constexpr std::int32_t kFullRange = -1; // MaxValue of an unsigned field over 0..4294967295

// Fields over the four-byte image of words 1-2: byte 0 is the tag ID, byte 1 the product code, and
// bytes 2-3 the user code, low byte first.
const WordPrompt kUserCode[] = {
    // control     byte bit width  prompt             radix range
    {{"IntEd1",    1,   0,  8},    "製品コード",      10,   0, 255},
    {{"IntEd2",    0,   0,  8},    "タグＩＤ",        10,   0, 255},
    {{"IntEd3",    2,   0,  16},   "ユーザーコード",  10,   0, 65535},
};
// Word 4 in full; kAntennaByte edits only its first byte and writes the second back as read.
const WordPrompt kMemorySwitchWord[] = {{{"IntEd", 0, 0, 16}, "設定値（１６進）を入力してください", 16, 0, 65535}};
const WordPrompt kAntennaByte[] = {{{"IntEd", 0, 0, 8}, "データを入力してください(HEX)", 16, 0, 255}};
// Three 32-bit values at byte offsets 0, 4 and 8, which fill the 12 bytes of words 6-11.
const WordPrompt kWaitTimes[] = {
    {{"IntEd1", 0, 0, 32}, "ライト時のＡＣＫ待ち時間", 10, 0, kFullRange},
    {{"IntEd2", 4, 0, 32}, "リード間隔時間", 10, 0, kFullRange},
    {{"IntEd3", 8, 0, 32}, "ライト時のﾍﾞﾘﾌｧｲデータ待ち時間", 10, 0, kFullRange},
};
// Retry count in byte 0 of word 12; kScanMode edits byte 1 of the same word.
const WordPrompt kRetryCount[] = {{{"IntEd", 0, 0, 8}, "リトライ回数を入力してください[回]", 10, 0, 255}};
const WordPrompt kScanMode[] = {{{"IntEd", 1, 0, 8}, "設定値（１６進）を入力してください", 16, 0, 255}};
// Word 15 holds the R/W ID in byte 0 and the double-read inhibit time in byte 1.
const WordPrompt kRwId[] = {{{"IntEd", 0, 0, 8}, "Ｒ／ＷのＩＤを入力してください", 10, 0, 255}};
const WordPrompt kInhibitTime[] = {{{"IntEd", 1, 0, 8}, "禁止時間を入力してください［×200ms］", 10, 0, 255}};
// Word 18 holds the TX-off time in byte 0 and the timing register in byte 1.
const WordPrompt kTxOffTime[] = {{{"IntEd", 0, 0, 8}, "設定時間を入力してください[×100us]", 10, 0, 255}};
const WordPrompt kTimingRegister[] = {{{"IntEd", 1, 0, 8}, "設定値入力してください[hex]", 16, 0, 255}};
// The my-d block size (second byte) has no shown field: it goes back as read.
const WordPrompt kBlockSize[] = {{{"IntEd1", 0, 0, 8}, "ブロックサイズ", 10, 1, 255}};

using RF = ReadFailure;
using D = Dialog;
//                                  caption                                          word n  dialog          fields             silent   read fails    wait
const WordEdit kUserCodeEdit     {"ユーザーコードの設定",                            1,   2, D::ThreeValues, kUserCode,         false,   RF::Message, false};
const WordEdit kMemorySwitchEdit {"メモリースイッチの設定",                          4,   1, D::OneValue,    kMemorySwitchWord, kSilent, RF::Message, false};
const WordEdit kAntennaEdit      {"データの入力",                                    4,   1, D::OneValue,    kAntennaByte,      kSilent, RF::Stop,    kWait};
const WordEdit kWaitTimerEdit    {"ウエイト時間の設定(*3.2usec)",                    6,   6, D::ThreeValues, kWaitTimes,        kSilent, RF::Message, false};
const WordEdit kRetryEdit        {"リトライ回数の設定",                              12,  1, D::OneValue,    kRetryCount,       kSilent, RF::Message, kWait};
const WordEdit kScanModeEdit     {"ScanModeの設定",                                  12,  1, D::OneValue,    kScanMode,         kSilent, RF::Message, false};
const WordEdit kRwIdEdit         {"Ｒ／ＷのＩＤの設定",                              15,  1, D::OneValue,    kRwId,             kSilent, RF::Message, false};
const WordEdit kInhibitTimeEdit  {"２度読み禁止時間の設定",                          15,  1, D::OneValue,    kInhibitTime,      kSilent, RF::Message, false};
const WordEdit kTxOffTimeEdit    {"インベントリコマンド時のTX OFF時間の設定",        18,  1, D::OneValue,    kTxOffTime,        false,   RF::Message, false};
const WordEdit kTimingRegEdit    {"Timing Registerの設定",                           18,  1, D::OneValue,    kTimingRegister,   false,   RF::Message, false};
const WordEdit kBlockSizeEdit    {"タグのブロックサイズの設定",                      19,  1, D::ThreeValues, kBlockSize,        kSilent, RF::Message, false};

// The largest image, the six words of kWaitTimerEdit; editWords' buffer has this size.
constexpr size_t kMostWordBytes = 12;
// The user code edit reads two words starting at word 1.
constexpr std::uint8_t kUserCodeWord = 1;

// The prompt label beside a value field: STTitle for IntEd, STTitle1 for IntEd1 ...
QLabel *promptOf(QWidget *dlg, const char *field)
{
    // mid(5) drops the leading "IntEd": "IntEd2" gives "STTitle2", and "IntEd" gives "STTitle".
    return dlg->findChild<QLabel *>(QStringLiteral("STTitle") + QString::fromLatin1(field).mid(5));
}

// The value dialog of a word edit with its fields set up; unused fields of the
// three-value dialog are hidden.
std::unique_ptr<TValueDialog> wordDialog(QWidget *owner, const WordEdit &edit)
{
    std::unique_ptr<TValueDialog> dlg;
    if (edit.dialog == Dialog::OneValue) {
        dlg = std::make_unique<TInputIntDlg>(owner);
    } else {
        auto three = std::make_unique<TInp3Data1Dlg>(owner);
        // All three fields are hidden and their labels cleared, then the loop below shows only the
        // fields the edit uses; kBlockSize, for example, shows IntEd1 alone.
        for (TIntEdit *f : {three->IntEd1, three->IntEd2, three->IntEd3})
            f->hide();
        for (QLabel *l : {three->STTitle1, three->STTitle2, three->STTitle3})
            l->clear();
        dlg = std::move(three);
    }
    dlg->setWindowTitle(QString::fromUtf8(edit.caption));
    for (const WordPrompt &p : edit.fields) {
        auto *field = dlg->findChild<TIntEdit *>(QString::fromLatin1(p.at.control));
        field->show();
        // The starting value 0 is replaced when the binder fills the field from the read image.
        SetIntField(field, p.radix, p.min, p.max, 0);
        promptOf(dlg.get(), p.at.control)->setText(QString::fromUtf8(p.prompt));
    }
    return dlg;
}

// The BitField parts are copied into a vector that must outlive the binder built on it in
// editWordImage.
std::vector<BitField> bindingsOf(const WordEdit &edit)
{
    std::vector<BitField> fields;
    for (const WordPrompt &p : edit.fields)
        fields.push_back(p.at);
    return fields;
}

// The pattern "0.###": at most three decimals, no trailing zeros.
QString rateText(double rate)
{
    // Example: 0.5 gives "0.500", then "0.5"; 1.0 gives "1.000", then "1.", then "1".
    QString text = QString::number(rate, 'f', 3);
    while (text.endsWith(QChar('0')))
        text.chop(1);
    if (text.endsWith(QChar('.')))
        text.chop(1);
    return text;
}

// Mode code sent with the polling write.
constexpr std::uint8_t kPollingWriteMode = 0x23;
constexpr std::int32_t kPollingWriteTime = 500; // above the field's range: the field saturates it

} // namespace

// ---- Parameter numbers ---------------------------------------------------------------------

void ReaderSettingsCommands::MnSetTagIDClick(const QString &sender)
{
    // A sender missing from kParamItems does nothing.
    const auto item = std::find_if(std::begin(kParamItems), std::end(kParamItems),
                                   [&sender](const ParamItem &p) { return sender == QLatin1String(p.sender); });
    if (item == std::end(kParamItems))
        return;
    std::uint8_t value = 0;
    // A failed read returns without a message or a prompt.
    if (!Link()->RXParamData(item->number, value))
        return;
    // The prompt starts at the value just read.
    const auto entered = AskInt(Owner(), {"パラメータの設定", item->prompt, item->radix, 0, 255}, ReadStart(value));
    if (!entered)
        return;
    Link()->TxSetParamData(item->number, static_cast<std::uint8_t>(*entered));
    Link()->WaitAck();
}

void ReaderSettingsCommands::MnSetMemSw11Click()
{
    std::array<std::uint8_t, std::size(kMemorySwitchNumbers)> switches{};
    for (size_t i = 0; i < switches.size(); ++i) {
        // The first switch that does not answer stops the whole edit, so nothing is shown or
        // written.
        if (!Link()->RXParamData(kMemorySwitchNumbers[i], switches[i])) {
            ShowMessage(Owner(), QStringLiteral("応答がありません!！"));
            return;
        }
    }
    TSetPaDataDlg dlg(Owner());
    BitFieldBinder binder(&dlg, TSetPaDataDlg::Fields());
    binder.Fill(switches);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(switches);
    // Each switch is written and acknowledged in turn: 164, 165, then 171.
    for (size_t i = 0; i < switches.size(); ++i) {
        Link()->TxSetParamData(kMemorySwitchNumbers[i], switches[i]);
        Link()->WaitAck();
    }
}

// ---- EEPROM words ---------------------------------------------------------------------------

void ReaderSettingsCommands::editWords(const WordEdit &edit)
{
    // The silent scope covers the read, the dialog and the write, because editWordImage runs while
    // it is alive.
    const SilentRun silent = Silently(edit.silent ? SilentRun::LogAndWindow : SilentRun::Nothing);
    std::array<std::uint8_t, kMostWordBytes> image{};
    // Example: kRetryEdit has one word, so the span covers the first 2 bytes of the 12.
    const auto words = std::span(image).first(size_t(2) * edit.words);
    if (!Link()->EEPROM_RDWR_CMD_RX(edit.firstWord, edit.words, words)) {
        // RF::Stop (the antenna edit) returns without a message.
        if (edit.onReadFailure == ReadFailure::Message)
            tellReadFailure();
        return;
    }
    editWordImage(edit, words);
}

void ReaderSettingsCommands::editWordImage(const WordEdit &edit, std::span<std::uint8_t> words)
{
    const std::unique_ptr<TValueDialog> dlg = wordDialog(Owner(), edit);
    const std::vector<BitField> fields = bindingsOf(edit);
    BitFieldBinder binder(dlg.get(), fields);
    binder.Fill(words);
    // Cancelling writes nothing to the EEPROM.
    if (dlg->ShowModal() != 1)
        return;
    // Only field bits are changed, and the whole word range read is written back.
    binder.Pack(words);
    Link()->EEPROM_RDWR_CMD_TX(edit.firstWord, edit.words, words);
    if (edit.waitAfterWrite)
        Link()->WaitAck();
}

// Reads EEPROM words 1-2 with only logging suppressed; the scope closes before the outputs are
// set. The outputs are assigned whether or not the read succeeded.
bool ReaderSettingsCommands::ReadEepromWord(std::uint8_t &first, std::uint8_t &second, std::uint16_t &word)
{
    std::array<std::uint8_t, 4> words{};
    bool ok = false;
    {
        const SilentRun quiet = Silently(SilentRun::LogOnly);
        ok = Link()->EEPROM_RDWR_CMD_RX(kUserCodeWord, 2, words);
    }
    first = words[0];
    second = words[1];
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    word = static_cast<std::uint16_t>(words[2] | words[3] << 8);
    return ok;
}

// Reads words 1-2 through ReadEepromWord, which suppresses only logging, then edits and writes
// them like the other word edits.
void ReaderSettingsCommands::MnSetUserCodeClick()
{
    std::uint8_t tagId = 0;
    std::uint8_t productCode = 0;
    std::uint16_t userCode = 0;
    if (!ReadEepromWord(tagId, productCode, userCode)) {
        tellReadFailure();
        return;
    }
    // Rebuilds the byte layout that kUserCode's fields expect.
    std::array<std::uint8_t, 4> words{tagId, productCode, static_cast<std::uint8_t>(userCode & 0xFF),
                                      static_cast<std::uint8_t>(userCode >> 8)};
    editWordImage(kUserCodeEdit, words);
}

void ReaderSettingsCommands::MnSetMemSWClick() { editWords(kMemorySwitchEdit); }
void ReaderSettingsCommands::MnEEPROMClick() { editWords(kAntennaEdit); }
void ReaderSettingsCommands::MnSetWaitTimerClick() { editWords(kWaitTimerEdit); }
void ReaderSettingsCommands::MnSetRetryClick() { editWords(kRetryEdit); }
void ReaderSettingsCommands::MnScanModeSetClick() { editWords(kScanModeEdit); }
void ReaderSettingsCommands::MnSetRWIDNUMClick() { editWords(kRwIdEdit); }
void ReaderSettingsCommands::MnChkDataTimeClick() { editWords(kInhibitTimeEdit); }
void ReaderSettingsCommands::MnTXOffTime1Click() { editWords(kTxOffTimeEdit); }
void ReaderSettingsCommands::MnTimingRegister1Click() { editWords(kTimingRegEdit); }
void ReaderSettingsCommands::MnSetBlockSizeClick() { editWords(kBlockSizeEdit); }

// ---- AFI, error rate, polling write ---------------------------------------------------------

void ReaderSettingsCommands::MnSetAFIClick()
{
    // The read stores straight into MainFields.AFIValue, so that value changes even if the prompt
    // is cancelled.
    if (!Link()->AFI_RDWR_CMD_RX(MainFields.AFIValue)) {
        tellReadFailure();
        return;
    }
    const auto afi = AskInt(Owner(), {"AFI値の設定", "設定値（16進[0-255]）を入力してください", 16, 0, 255},
                            ReadStart(MainFields.AFIValue));
    if (!afi)
        return;
    // Stored before sending, so MainFields holds the new AFI whether or not the write succeeds.
    MainFields.AFIValue = static_cast<std::uint8_t>(*afi);
    Link()->AFI_RDWR_CMD_TX(MainFields.AFIValue);
}

void ReaderSettingsCommands::MnGetErrRateClick()
{
    std::uint32_t succeeded = 0;
    std::uint32_t failed = 0;
    // A failed read returns without logging anything.
    if (!Link()->ERR_RATE_CMD_RX(succeeded, failed))
        return;
    const std::uint64_t sum = std::uint64_t(succeeded) + failed; // no 32-bit overflow
    // With no attempts the rate is shown as 0. Example: 3 succeeded and 1 failed gives 0.75,
    // logged as "0.75".
    const double rate = sum ? double(succeeded) / double(sum) : 0.0;
    AddLog(QStringLiteral("成功率: %1[%2, %3]").arg(rateText(rate)).arg(succeeded).arg(failed));
}

void ReaderSettingsCommands::MnClearErrRateClick()
{
    Link()->ERR_RATE_CMD_TX();
}

void ReaderSettingsCommands::MnPolWrite1Click()
{
    // The second prompt value starts at kPollingWriteTime, and the text starts at the last text
    // entered.
    BlockPrompt p{Prompts.LastMBlockNo, QStringLiteral("ポーリング時間(*10ms)"), kPollingWriteTime,
                  QStringLiteral("データ（文字列）"), Prompts.LastDataText};
    if (!AskBlockPrompt(Owner(), p))
        return;
    // Block and text are kept as the starting values of the next prompt.
    Prompts.LastMBlockNo = static_cast<std::uint8_t>(p.block);
    Prompts.LastDataText = p.text;
    const QByteArray text = platform::EncodeCp932(Prompts.LastDataText);
    // The data length is the encoded text length cut to TagWriteNum and kept within 0-255.
    // Example: 10 bytes of text with TagWriteNum 8 gives 8.
    const auto n = static_cast<size_t>(std::clamp<qsizetype>(std::min<qsizetype>(text.size(), Option.TagWriteNum), 0, 255));
    std::vector<std::uint8_t> data(n);
    StrToFixedBuf(text, data);
    // The polling time entered goes out as a 16-bit value, and false keeps the write out of the
    // EEPROM.
    Link()->PolWrite(kPollingWriteMode, 0, static_cast<std::uint8_t>(Option.SysMode),
                     static_cast<std::uint16_t>(p.second), false, Prompts.LastMBlockNo,
                     static_cast<std::uint8_t>(n), data, RequestFlags(Option, FlagKind::Write, false));
}
