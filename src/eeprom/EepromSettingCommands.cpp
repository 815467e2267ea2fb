// Single EEPROM settings: each a read-modify-write of the words it covers. Bit positions
// are those of the area-1 and area-2 images (EepromImage.h).
#include "eeprom/EepromSettingCommands.h"

#include "dialogs/BitFieldPages.h"
#include "dialogs/SendingControls.h"
#include "eeprom/EepromCommands.h"
#include "eeprom/EepromImage.h"
#include "eeprom/SettingDialogs.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "dialogs/Prompts.h"
#include "readercfg/ReaderModes.h"

#include "controls/PageControl.h"
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

using eeprom::WordBlock;
using bitpages::State;

// Single-word blocks of area 1; a block's bytes start at (address - 1) * 2. For example, word 20
// is bytes 38-39, which is why the word-20 bits below sit at byte 38. Word 4 is bytes 6-7 and word
// 16 is bytes 30-31.
constexpr WordBlock kWord3{false, 3, 1};
constexpr WordBlock kWord4{false, 4, 1};
constexpr WordBlock kWord12{false, 12, 1};
constexpr WordBlock kWord14{false, 14, 1};
constexpr WordBlock kWord16{false, 16, 1};
constexpr WordBlock kWord17{false, 17, 1};
constexpr WordBlock kWord19{false, 19, 1};
constexpr WordBlock kWord20{false, 20, 1};
// Area-2 blocks. Word 5 is bytes 8-9, holding the buzzer bit at byte 8, and word 9 is bytes 16-17,
// holding the 16-bit buzzer register.
constexpr WordBlock kArea2Word4{true, 4, 1};
constexpr WordBlock kArea2Word5{true, 5, 1};
constexpr WordBlock kArea2Word9{true, 9, 1};
constexpr WordBlock kArea2Word10{true, 10, 1};
// Area-2 words 1-3 (bytes 0-5), read and written as one block by SetCascade.
constexpr WordBlock kCascadeWords{true, 1, 3};

// One switch bit of a word: set by the item setBy, cleared by the other item of its submenu.
// Area-2 bits go through the main window's area-2 copy and run with the log on.
struct SwitchBit {
    // Must match, by qstrcmp, the string that the handler's one-line wrapper passes to
    // setSwitchBit.
    const char *handler;
    WordBlock word;
    BitField bit;
    // The sender name that writes 1; a click from any other sender writes 0.
    const char *setBy;
};
// clang-format off
const SwitchBit kSwitchBits[] = {
    // handler                   word          byte bit   set by
    {"MnInvTrigONClick",         kWord20,      {"", 38, 5}, "MnInvTrigON"},       // trigger input during inventory
    {"MnInventoryAFI_ONClick",   kWord4,       {"", 7,  1}, "MnInventoryAFI_ON"}, // AFI check at write inventories
    {"MnAFIOffClick",            kWord4,       {"", 7,  1}, "MnAFIOn"},
    {"MnSetBuz_1Click",          kWord20,      {"", 38, 4}, "MnSetBuz_2"},        // self-oscillating buzzer
    {"MnNoReadCmd_ONClick",      kWord4,       {"", 6,  4}, "MnNoReadCmd_ON"},    // no-read command
    {"MnBuzFreq5KHzClick",       kArea2Word5,  {"", 8,  1}, "MnBuzFreq2KHz"},     // 0 = 5 kHz, 1 = set frequency
};

// The words of a tag-type preset: value for "富士通", value otherwise.
struct PresetField {
    WordBlock word;
    BitField field;
    std::uint32_t fujitsu;
    std::uint32_t other;
};
// Written in this order by MnSelTag1Click. The first failure stops the rest, so later words keep
// their old values.
const PresetField kTagPresetWords[] = {
    {kWord12, {"", 22, 0, 8}, 10, 3}, // retry count
    {kWord19, {"", 36, 0, 8}, 8,  4}, // block size
    {kWord16, {"", 31, 6},    1,  1}, // timing register
    {kWord20, {"", 38, 1},    1,  0}, // threshold for AM
};
// clang-format on

constexpr BitField kEvenInterval{"", 31, 2};  // 0 = fast inventory commands
// Word 20, the same byte as the switch bits above but a different bit.
constexpr BitField kSlotEof{"", 38, 3};       // 1 = 100 % EOF at slot changes
constexpr BitField kIo3ErrorOutput{"", 31, 0};
// The same bit that MnNoReadCmd_ONClick switches.
constexpr BitField kNoReadCommand{"", 6, 4};
// Cleared from Option.SysMode when the tag test is switched on, and it stays cleared there
// afterwards.
constexpr std::uint8_t kSysModeContinuous = 1 << 3;
constexpr std::uint8_t kEasMode = '$';
// Minimum ROM passed to CheckRomVersion; a negative result refuses the anticollision setting.
constexpr int kAnticollisionRom = 121;
// Pause between the last preset write and RESTART_CMD.
constexpr std::uint32_t kRestartDelayMs = 100;

// Reads word into image, lets change alter image and writes the word back; false at the first failure.
template <class Change>
bool changeWord(TTComXDlg &link, const WordBlock &word, std::span<std::uint8_t> image, Change change)
{
    // A failed read or a missing ACK returns before change runs, so a word is never written back
    // from bytes that were not read.
    if (!eeprom::ReadBlock(link, word, image) || !link.WaitAck())
        return false;
    change();
    return eeprom::WriteBlock(link, word, image);
}

// Only the word's own bytes are written back, so the other bits of that word stay as the reader
// had them.
bool setField(TTComXDlg &link, const WordBlock &word, std::span<std::uint8_t> image, const BitField &field,
              std::uint32_t value)
{
    return changeWord(link, word, image, [&] { SetFieldValue(image, field, value); });
}

// std::all_of stops at the first failed read, leaving the later words unread. Unlike changeWord,
// this does not wait for an ACK.
bool readAll(TTComXDlg &link, std::span<const WordBlock> words, std::span<std::uint8_t> image)
{
    return std::all_of(words.begin(), words.end(), [&](const WordBlock &w) { return eeprom::ReadBlock(link, w, image); });
}

// Stops at the first failed write; words already written keep their new values on the reader.
bool writeAll(TTComXDlg &link, std::span<const WordBlock> words, std::span<const std::uint8_t> image)
{
    return std::all_of(words.begin(), words.end(), [&](const WordBlock &w) { return eeprom::WriteBlock(link, w, image); });
}

// The buzzer's frequency register for f Hz: 100 MHz / (160 f) - 1, rounded. Below 10 Hz it
// would not fit the 16-bit register.
constexpr int kLowestBuzzerHz = 10;
// 100 MHz / (160 × 10) is 62500, which fits in 0xFFFF; with 9 Hz the value is 69444, which does
// not.
static_assert(100000000 / (160 * kLowestBuzzerHz) <= 0xFFFF && 100000000 / (160 * (kLowestBuzzerHz - 1)) > 0xFFFF);
// Adding 0.5 before the int truncation rounds to the nearest value. For example, 2000 Hz gives
// 312.5 - 1 + 0.5 = 312, and 20000 Hz gives 31.25 - 1 + 0.5 = 30.75, stored as 30. Callers pass
// only 10 Hz or more.
std::uint16_t buzzerRegister(int hz)
{
    return static_cast<std::uint16_t>(int(100000000.0 / (160.0 * hz) - 1 + 0.5));
}

} // namespace

// How one antenna handler uses TSetAnt1Rom1Dlg: the words it reads and writes (in order),
// a page it hides and the controls it hides or greys (they still write back what they showed).
struct EepromSettingCommands::AntennaUse {
    // Views one of the static word arrays below; editAntenna reads the words and writes them back
    // in this order.
    std::span<const WordBlock> words;
    // nullptr hides no page.
    const char *hiddenPage;
    // The list's elements last only for the full expression that builds the AntennaUse, so each
    // one is built inside its editAntenna call.
    std::initializer_list<std::pair<const char *, State>> rows;
};

namespace {
// Words 16-17 (bytes 30-33). The board list adds word 20, and the M905D list is words 4 and 20.
const WordBlock kIoWords[] = {kWord16, kWord17};
const WordBlock kBoardWords[] = {kWord16, kWord17, kWord20};
const WordBlock kM905DWords[] = {kWord4, kWord20};
} // namespace

// ---- Tag type, anticollision, switch bits ----------------------------------------------------

void EepromSettingCommands::MnSelTag1Click(const QString &sender)
{
    // Only "MnSelTag2" picks the fujitsu values; any other sender picks the other column.
    const bool fujitsu = sender == QLatin1String("MnSelTag2");
    // The preset words are written only after SetTagMode reports Written. A failed read returns
    // without a log line, and a refused write logs the error.
    switch (image_.SetTagMode(fujitsu)) {
    case EepromCommands::TagModeResult::ReadFailed:
        return;
    case EepromCommands::TagModeResult::WriteRefused:
        AddLog(QStringLiteral("Error: QV5SetTagMode"));
        return;
    case EepromCommands::TagModeResult::Written:
        break;
    }
    bool ok = false;
    {
        // The inner block ends the SilentRun before the final AddLog.
        const SilentRun silent = Silently();
        // Zero bytes outside each word are never sent, because each setField reads its own word
        // first and writes back only that word.
        eeprom::Area1Image image{};
        ok = std::all_of(std::begin(kTagPresetWords), std::end(kTagPresetWords), [&](const PresetField &p) {
            return setField(*Link(), p.word, image, p.field, fujitsu ? p.fujitsu : p.other);
        });
        if (ok) {
            // The condition never holds, so this just pumps events for kRestartDelayMs before the
            // restart.
            PumpEventsUntil([] { return false; }, kRestartDelayMs);
            Link()->RESTART_CMD();
        }
    }
    AddLog(ok ? QStringLiteral("OK: QV5SetTagMode") : QStringLiteral("Error: QV5SetTagMode"));
}

void EepromSettingCommands::MnAntiNormalClick(const QString &sender)
{
    if (Link()->CheckRomVersion(kAnticollisionRom) < 0) {
        AddLog(QStringLiteral("このROMバージョンは対応していません"));
        return;
    }
    // "MnAntiFast" writes even interval 0 and slot EOF 1; any other sender writes 1 and 0.
    const bool fast = sender == QLatin1String("MnAntiFast");
    const SilentRun silent = Silently();
    eeprom::Area1Image image{};
    // Word 20 is changed only if word 16 succeeded; neither failure is logged.
    if (setField(*Link(), kWord16, image, kEvenInterval, fast ? 0 : 1))
        setField(*Link(), kWord20, image, kSlotEof, fast ? 1 : 0);
}

void EepromSettingCommands::setSwitchBit(const char *handler, const QString &sender)
{
    // Linear lookup by name; the handler name must be in kSwitchBits.
    const auto bit = std::find_if(std::begin(kSwitchBits), std::end(kSwitchBits),
                                  [handler](const SwitchBit &b) { return qstrcmp(b.handler, handler) == 0; });
    Q_ASSERT(bit != std::end(kSwitchBits));
    // For example, MnSetBuz_1Click sets byte 38 bit 4 only when the sender is "MnSetBuz_2", and
    // MnAFIOffClick sets byte 7 bit 1 only when the sender is "MnAFIOn".
    const std::uint32_t value = sender == QLatin1String(bit->setBy) ? 1 : 0;
    // The read and the change land in image_.Eeprom2Copy itself, so the copy holds the word as
    // read and changed.
    if (bit->word.area2) {
        setField(*Link(), bit->word, image_.Eeprom2Copy, bit->bit, value);
        return;
    }
    const SilentRun silent = Silently();
    eeprom::Area1Image image{};
    setField(*Link(), bit->word, image, bit->bit, value);
}

void EepromSettingCommands::MnInvTrigONClick(const QString &sender) { setSwitchBit("MnInvTrigONClick", sender); }
void EepromSettingCommands::MnInventoryAFI_ONClick(const QString &sender) { setSwitchBit("MnInventoryAFI_ONClick", sender); }
void EepromSettingCommands::MnAFIOffClick(const QString &sender) { setSwitchBit("MnAFIOffClick", sender); }
void EepromSettingCommands::MnSetBuz_1Click(const QString &sender) { setSwitchBit("MnSetBuz_1Click", sender); }
void EepromSettingCommands::MnNoReadCmd_ONClick(const QString &sender) { setSwitchBit("MnNoReadCmd_ONClick", sender); }
void EepromSettingCommands::MnBuzFreq5KHzClick(const QString &sender) { setSwitchBit("MnBuzFreq5KHzClick", sender); }

// ---- EAS, buzzer frequency -----------------------------------------------------------------------

void EepromSettingCommands::MnEnableEAS1Click()
{
    TSetEAS1Dlg dlg(Owner());
    BitFieldBinder binder(&dlg, TSetEAS1Dlg::Fields());
    // Byte 0 holds the EAS-on value and byte 1 the EAS-off value, in the order
    // TSetEAS1Dlg::Fields() binds them.
    std::array<std::uint8_t, 2> values{static_cast<std::uint8_t>(Option.EAS_ON_VALUE),
                                       static_cast<std::uint8_t>(Option.EAS_OFF_VALUE)};
    binder.Fill(values);
    // On cancel, neither Option nor the reader is changed.
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(values);
    Option.EAS_ON_VALUE = values[0];
    Option.EAS_OFF_VALUE = values[1];
    // Only the on value is sent as the AFI. The mode change follows only after its ACK and a
    // successful mode read, keeping the reader's current param.
    Link()->AFI_RDWR_CMD_TX(values[0]);
    std::uint8_t mode = 0;
    std::uint8_t param = 0;
    if (!Link()->WaitAck() || !ReadReaderMode(*Link(), Option, mode, param))
        return;
    setMode(kEasMode, param, true);
    Link()->WaitAck();
}

void EepromSettingCommands::MnBuzFreq2Click()
{
    // Each prompt starts at 2000 Hz. A cancel ends the loop with no value, and any value below 10
    // shows the message and asks again.
    std::optional<std::int32_t> hz = 2000;
    while ((hz = AskInt(Owner(), {"ブザーの周波数", "周波数を入力してください（Hz）", 10, 0, 20000}, ConstantStart(*hz)))
           && *hz < kLowestBuzzerHz) {
        ShowMessage(Owner(), QStringLiteral("%1Hzは設定できません。%2～20000Hzの周波数を入力してください")
                                 .arg(*hz)
                                 .arg(kLowestBuzzerHz));
        hz = 2000;
    }
    if (!hz)
        return;
    const std::uint16_t reg = buzzerRegister(*hz);
    AddLog(QStringLiteral("BUZ: %1Hz").arg(reg));
    eeprom::Area2Image image{};
    // The 16-bit field covers all of area-2 word 9, so the word is written without being read
    // first.
    SetFieldValue(image, {"", kArea2Word9.Offset(), 0, 16}, reg);
    eeprom::WriteBlock(*Link(), kArea2Word9, image);
}

// ---- Antenna and I/O ports -------------------------------------------------------------------

void EepromSettingCommands::editAntenna(const AntennaUse &use)
{
    const SilentRun silent = Silently();
    eeprom::Area1Image image{};
    // A failed read opens no dialog and writes nothing.
    if (!readAll(*Link(), use.words, image))
        return;
    TSetAnt1Rom1Dlg dlg(Owner());
    if (use.hiddenPage)
        bitpages::SetPageVisible(dlg.PageControl1, use.hiddenPage, false);
    for (const auto &[control, state] : use.rows)
        bitpages::SetRowState(&dlg, control, state);
    BitFieldBinder binder(&dlg, TSetAnt1Rom1Dlg::Fields());
    binder.Fill(image);
    // Called after Fill, so it acts on the values just loaded.
    dlg.RGMemSW65Click();
    // The cascade button reads and writes area-2 words 1-3 on its own, apart from this dialog's
    // OK.
    dlg.OnCascade = [this] { SetCascade(); };
    new SendingControls(*Link(), &dlg, {dlg.BtSetCascade, dlg.OKBtn});
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(image);
    // Only the words in use.words are written, in the order they were read.
    writeAll(*Link(), use.words, image);
}

void EepromSettingCommands::MnSetIO1Click()
{
    // Words 16-17, with the switch page and the mode and two memory-switch controls hidden.
    editAntenna({kIoWords, TSetAnt1Rom1Dlg::SwitchPage,
                 {{"CBMode2", State::Hidden}, {"RGMemSW65", State::Hidden}, {"RGMemSW66", State::Hidden}}});
}

void EepromSettingCommands::MnSelAnt2Click()
{
    // Words 16, 17 and 20, with every page shown.
    editAntenna({kBoardWords, nullptr, {{"CBMode2", State::Hidden}, {"RGMemSW66", State::Hidden}}});
}

void EepromSettingCommands::MnQV5M905D1Click()
{
    // Words 4 and 20 with the port page hidden. The disabled controls are still packed, so their
    // values go back as read.
    editAntenna({kM905DWords, TSetAnt1Rom1Dlg::PortPage,
                 {{"RGMemSW60", State::Disabled}, {"EdSelAntena", State::Disabled}, {"RGMemSW64", State::Disabled},
                  {"RGMemSW65", State::Hidden}, {"RGMemSW66", State::Hidden}}});
}

void EepromSettingCommands::SetCascade()
{
    eeprom::Area2Image image{};
    if (!eeprom::ReadBlock(*Link(), kCascadeWords, image)) // nothing is written that was not read
        return;
    TSetEEPROM2Dlg dlg(Owner());
    // Hides three pages and EdChgWaitTime, leaving only the cascade controls bound by
    // AntennaFields.
    for (const char *page : {TSetEEPROM2Dlg::RfLoopPage, TSetEEPROM2Dlg::MemSw7Page, TSetEEPROM2Dlg::MemSw8Page})
        bitpages::SetPageVisible(dlg.PageControl1, page, false);
    bitpages::SetRowState(&dlg, "EdChgWaitTime", State::Hidden);
    BitFieldBinder binder(&dlg, TSetEEPROM2Dlg::AntennaFields());
    binder.Fill(image);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(image);
    eeprom::WriteBlock(*Link(), kCascadeWords, image);
}

// ---- Tag inspection ------------------------------------------------------------------------------

bool EepromSettingCommands::toCommandMode(std::uint8_t &modeBefore, std::uint8_t &param)
{
    // The mode read here is handed back so that the caller can restore it later.
    if (!ReadReaderMode(*Link(), Option, modeBefore, param))
        return false;
    setMode(opmode::Command, param, false);
    return Link()->WaitAck();
}

void EepromSettingCommands::setMode(std::uint8_t mode, std::uint8_t param, bool eeprom)
{
    // Option.SysMode and PolingTime are narrowed to the command's byte and word; the eeprom flag
    // is passed through unchanged.
    Link()->DousaModeSet(mode, param, static_cast<std::uint8_t>(Option.SysMode),
                         static_cast<std::uint16_t>(Option.PolingTime), eeprom);
}

void EepromSettingCommands::MnTagTest1ONClick(const QString &sender)
{
    const bool on = sender == QLatin1String("MnTagTest1ON");
    const SilentRun silent = Silently();
    std::uint8_t mode = 0;
    std::uint8_t param = 0;
    eeprom::Area1Image image{};
    // The steps run in order and stop at the first failure, which leaves the reader in command
    // mode. The last step rereads the mode to get the param for the final switch.
    if (!toCommandMode(mode, param) || !setField(*Link(), kWord16, image, kIo3ErrorOutput, on ? 1 : 0)
        || !setField(*Link(), kWord4, image, kNoReadCommand, on ? 1 : 0) || !ReadReaderMode(*Link(), Option, mode, param))
        return;
    if (on)
        Option.SysMode &= ~kSysModeContinuous;
    // "MnTagTest1ON" enters Test5; any other sender returns to command mode. Both pass eeprom
    // true.
    setMode(on ? opmode::Test5 : opmode::Command, param, true);
    Link()->WaitAck();
}

void EepromSettingCommands::MnTagTest1ParaClick()
{
    const SilentRun silent = Silently();
    std::uint8_t modeBefore = 0;
    std::uint8_t param = 0;
    if (!toCommandMode(modeBefore, param))
        return;
    // Area-1 words 3 and 14 (bytes 4-5 and 26-27).
    const WordBlock area1Words[] = {kWord3, kWord14};
    const WordBlock area2Words[] = {kArea2Word4, kArea2Word10};
    eeprom::Area1Image area1{};
    // Area-2 words 4 and 10 are read and packed straight into the main window's copy, so the copy
    // changes even if the dialog's writes fail.
    std::array<std::uint8_t, 20> &area2 = image_.Eeprom2Copy;
    if (!readAll(*Link(), area1Words, area1) || !readAll(*Link(), area2Words, area2))
        return; // the reader stays in command mode
    TKensaParaDlg dlg(Owner());
    BitFieldBinder fields1(&dlg, TKensaParaDlg::Area1Fields());
    BitFieldBinder fields2(&dlg, TKensaParaDlg::Area2Fields());
    fields1.Fill(area1);
    fields2.Fill(area2);
    if (dlg.ShowModal() == 1) {
        fields1.Pack(area1);
        fields2.Pack(area2);
        // Each word is attempted even after an earlier write fails, and failures are not reported.
        for (const WordBlock &w : area1Words)
            eeprom::WriteBlock(*Link(), w, area1);
        for (const WordBlock &w : area2Words)
            eeprom::WriteBlock(*Link(), w, area2);
    }
    // The mode from before the dialog is restored whether it was accepted or cancelled.
    setMode(modeBefore, param, false);
    Link()->WaitAck();
}

// Lists all 15 handlers defined above. SetCascade is not among them; it runs from the antenna
// dialog's OnCascade.
std::vector<HandlerBinding> EepromSettingCommands::Bindings()
{
    using G = EepromSettingCommands;
    return {
        QV5_BIND(G, MnSelTag1Click),         QV5_BIND(G, MnEnableEAS1Click),   QV5_BIND(G, MnQV5M905D1Click),
        QV5_BIND(G, MnSelAnt2Click),         QV5_BIND(G, MnSetIO1Click),       QV5_BIND(G, MnAntiNormalClick),
        QV5_BIND(G, MnInvTrigONClick),       QV5_BIND(G, MnInventoryAFI_ONClick), QV5_BIND(G, MnAFIOffClick),
        QV5_BIND(G, MnSetBuz_1Click),        QV5_BIND(G, MnNoReadCmd_ONClick), QV5_BIND(G, MnBuzFreq5KHzClick),
        QV5_BIND(G, MnBuzFreq2Click),        QV5_BIND(G, MnTagTest1ONClick),   QV5_BIND(G, MnTagTest1ParaClick),
    };
}
