// EEPROM area 2: raw words, the whole area in TSetEEPROM2Dlg and its RF-loop page. Each
// runs with the main window disabled and its log off; a failed read writes nothing.
#include "eeprom/EepromCommands.h"

#include "controls/IntEdit.h"
#include "dialogs/ValueDialogs.h"
#include "eeprom/EepromImage.h"
#include "eeprom/SettingDialogs.h"
#include "link/ComXDlg.h"

#include <QLabel>
#include <algorithm>

namespace {

using eeprom::WordBlock;

// Area 2 from word 1 over all its words, the block the whole-area editor reads and writes.
constexpr WordBlock kArea2{true, 1, eeprom::Area2Words};
// One area-2 word, word 4, which holds the RF-loop page's two byte fields.
constexpr WordBlock kLoopWord{true, 4, 1};
// Two 16-bit words fill the 32-bit data field of the raw dialog, so at most two words are read or
// written at once.
constexpr int kMostRawWords = 2;

// The raw dialog's image: start word, word count, data (low byte first), 32 bits each.
struct RawRow {
    // Each value takes 32 bits at bytes 0, 4 and 8 of the 12-byte image, so the binder can show
    // all three from one buffer.
    BitField at;
    // A member pointer to the label above that row's edit, applied to the dialog in askRawWords.
    QLabel *TInp3Data1Dlg::*prompt;
    const char *text;
    int radix;
    std::int32_t min;
    std::int32_t max;
};
// clang-format off
const RawRow kRawRows[] = {
    // control          byte bit width  label                        text                     radix min max
    {{"IntEd1",         0,   0,  32},   &TInp3Data1Dlg::STTitle1,    "スタートアドレス（１～）", 10,   1,  255},
    {{"IntEd2",         4,   0,  32},   &TInp3Data1Dlg::STTitle2,    "ワード長（１～）",         10,   0,  255},
    {{"IntEd3",         8,   0,  32},   &TInp3Data1Dlg::STTitle3,    "データ（１６進）",         16,   0,  -1},
};
// clang-format on

std::vector<BitField> rawFields()
{
    std::vector<BitField> fields;
    for (const RawRow &r : kRawRows)
        fields.push_back(r.at);
    return fields;
}

// Puts the kept address, count and data into the image layout of kRawRows so BitFieldBinder can
// fill the three edits.
std::array<std::uint8_t, 12> rawImage(int address, int count, std::uint32_t data)
{
    std::array<std::uint8_t, 12> image{};
    SetFieldValue(image, kRawRows[0].at, std::uint32_t(address));
    SetFieldValue(image, kRawRows[1].at, std::uint32_t(count));
    SetFieldValue(image, kRawRows[2].at, data);
    return image;
}

// count words of data from word address on: data's bytes low first.
WordBlock rawBlock(int address, int count)
{
    // The dialog limits address and count to 255, and clampRawWords keeps the count at 1 or 2, so
    // both fit the byte casts.
    return {true, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(count)};
}

} // namespace

void EepromCommands::clampRawWords()
{
    // For example, an address of 0 becomes 1 and a count of 5 becomes 2, so a read never needs
    // more than the 4-byte buffers of the callers.
    Eeprom2Address = std::max(Eeprom2Address, 1);
    Eeprom2Count = std::clamp(Eeprom2Count, 1, kMostRawWords);
}

bool EepromCommands::askRawWords()
{
    TInp3Data1Dlg dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("EEPROM　エリア２への設定値の入力"));
    for (const RawRow &r : kRawRows) {
        // Each edit is found by the object name in its row and gets its radix and range before the
        // binder fills it.
        SetIntField(dlg.findChild<TIntEdit *>(QString::fromLatin1(r.at.control)), r.radix, r.min, r.max, 0);
        (dlg.*r.prompt)->setText(QString::fromUtf8(r.text));
    }
    const std::vector<BitField> fields = rawFields();
    BitFieldBinder binder(&dlg, fields);
    auto image = rawImage(Eeprom2Address, Eeprom2Count, Eeprom2Data.value_or(0));
    binder.Fill(image);
    // With no data from a failed read, the field is shown empty instead of the 0 the fill put
    // there.
    if (!Eeprom2Data)
        dlg.IntEd3->SetText(QString()); // nothing read
    if (dlg.ShowModal() != 1)
        return false;
    binder.Pack(image);
    Eeprom2Address = int(FieldValue(image, kRawRows[0].at));
    // The dialog accepts a count from 0 to 255, so it is clamped again: 0 becomes 1 and 3 becomes
    // 2.
    Eeprom2Count = std::clamp(int(FieldValue(image, kRawRows[1].at)), 1, kMostRawWords);
    Eeprom2Data = FieldValue(image, kRawRows[2].at);
    return true;
}

bool EepromCommands::readRawWords(std::span<std::uint8_t> words)
{
    const WordBlock block = rawBlock(Eeprom2Address, Eeprom2Count);
    // One word needs 2 bytes and two words need 4, so the span must hold at least 4 bytes.
    const auto bytes = words.first(size_t(block.Bytes()));
    if (!Link()->EEPROM_RDWR_CMD2_RX(block.address, block.count, bytes)) {
        // Clearing the data lets the dialog show an empty field and lets a later write send 0.
        Eeprom2Data.reset();
        return false;
    }
    // Takes all the bytes read, low byte first, as one value: 16 bits for one word and 32 for two.
    Eeprom2Data = FieldValue(bytes, {"", 0, 0, 8 * block.Bytes()});
    return true;
}

void EepromCommands::MnReadEEPROM2Click()
{
    bool failed = false;
    {
        // The silent scope ends before the failure is logged, so the log line is written once
        // logging is back on.
        const SilentRun silent = Silently();
        clampRawWords();
        if (!askRawWords())
            return;
        std::array<std::uint8_t, 2 * kMostRawWords> words{};
        failed = !readRawWords(words);
    }
    if (failed)
        AddLog(QStringLiteral("EEPROM２のリード: ワード%1から%2ワードを読み出せませんでした（データなし）")
                   .arg(Eeprom2Address)
                   .arg(Eeprom2Count));
}

void EepromCommands::MnSetEEPROM2Click()
{
    const SilentRun silent = Silently();
    clampRawWords();
    std::array<std::uint8_t, 2 * kMostRawWords> words{};
    // The dialog opens only after a successful read, so it shows the words now in the reader; a
    // failed read ends the command.
    if (!readRawWords(words))
        return;
    if (!askRawWords())
        return;
    const WordBlock write = rawBlock(Eeprom2Address, Eeprom2Count);
    // A count raised in the dialog writes the word not read from the data value's upper
    // half, which is 0 unless typed.
    SetFieldValue(words, {"", 0, 0, 32}, Eeprom2Data.value_or(0));
    // Writes only count words, 2 or 4 bytes taken from the front of the buffer.
    Link()->EEPROM_RDWR_CMD2_TX(write.address, write.count, std::span(words).first(size_t(write.Bytes())));
    Link()->WaitAck();
}

void EepromCommands::EEPROM21Click()
{
    const SilentRun silent = Silently();
    // Reads the whole area into a local buffer, so a failed read leaves Eeprom2Copy unchanged.
    eeprom::Area2Image area2{};
    if (!eeprom::ReadBlock(*Link(), kArea2, area2))
        return;
    // Eeprom2Copy is the image the page controls are filled from and packed into; bits without a
    // control keep the values read.
    std::copy_n(area2.begin(), Eeprom2Copy.size(), Eeprom2Copy.begin());
    TSetEEPROM2Dlg dlg(Owner());
    BitFieldBinder binder(&dlg, TSetEEPROM2Dlg::Fields());
    binder.Fill(Eeprom2Copy);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(Eeprom2Copy);
    // The packed copy goes back into the full area buffer, and the whole area is written.
    std::copy(Eeprom2Copy.begin(), Eeprom2Copy.end(), area2.begin());
    eeprom::WriteBlock(*Link(), kArea2, area2);
}

void EepromCommands::MnRDLoop1Click()
{
    const SilentRun silent = Silently();
    // ReadBlock fills only the block's bytes of Eeprom2Copy, where kRfLoop's fields sit at bytes 6
    // and 7. The other bytes keep what was last shown or read.
    if (!eeprom::ReadBlock(*Link(), kLoopWord, Eeprom2Copy))
        return;
    TSetEEPROM2Dlg dlg(Owner());
    dlg.setWindowTitle(QStringLiteral("RDLoopのパラメータの設定"));
    dlg.ShowOnlyPage(TSetEEPROM2Dlg::RfLoopPage);
    // Only the RF-loop fields are bound, so the fill and pack leave the rest of Eeprom2Copy alone.
    BitFieldBinder binder(&dlg, TSetEEPROM2Dlg::RfLoopFields());
    binder.Fill(Eeprom2Copy);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(Eeprom2Copy);
    eeprom::WriteBlock(*Link(), kLoopWord, Eeprom2Copy);
}
