// The EEPROM parameter image: whole-image read and write, the image editor's fill, pack
// and compare, the older ROM/EEPROM settings dialog and the configuration-file dump.
#include "eeprom/EepromCommands.h"

#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "commands/OptionSettings.h"
#include "readercfg/ReaderSettingsCommands.h"
#include "commands/SilentRun.h"
#include "eeprom/ConfigFile.h"
#include "eeprom/EepromDialogs.h"
#include "eeprom/EepromImage.h"
#include "readercfg/ReaderModes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>

namespace eeprom {

bool ReadBlock(TTComXDlg &link, const WordBlock &block, std::span<std::uint8_t> image)
{
    // The block's offset and byte count select the part of the image that belongs to its words, so
    // a caller passes the whole area buffer.
    const auto words = image.subspan(size_t(block.Offset()), size_t(block.Bytes()));
    return block.area2 ? link.EEPROM_RDWR_CMD2_RX(block.address, block.count, words)
                       : link.EEPROM_RDWR_CMD_RX(block.address, block.count, words);
}

bool WriteBlock(TTComXDlg &link, const WordBlock &block, std::span<const std::uint8_t> image)
{
    const auto words = image.subspan(size_t(block.Offset()), size_t(block.Bytes()));
    if (block.area2)
        link.EEPROM_RDWR_CMD2_TX(block.address, block.count, words);
    else
        link.EEPROM_RDWR_CMD_TX(block.address, block.count, words);
    // The send itself returns nothing, so the acknowledgement decides the result.
    return link.WaitAck();
}

bool DumpReaderImage(TTComXDlg &link, bool readerHasArea2, bool ver121, const QString &programFolder,
                     QStringList &notes, QString *error)
{
    // Zeroed images: a block that is not read is kept out of the file by the read mask, not by its
    // contents.
    Area1Image area1{};
    Area2Image area2{};
    const QString fileName = configfile::DumpFileName(programFolder);
    // Collects only the key bits of blocks that were read, so a failed block's keys stay in the
    // file as they were.
    configfile::ImageBytes read;
    // A read that failed leaves its keys in the file as they were.
    const auto readInto = [&](const WordBlock &block, std::span<std::uint8_t> image, const configfile::ImageBytes &keys,
                              const char *keyRange) {
        if (ReadBlock(link, block, image))
            read |= keys;
        else
            notes.append(QStringLiteral("読み込めなかった %1 はファイルに書き込みません: %2")
                             .arg(QString::fromUtf8(keyRange), fileName));
    };
    readInto({false, 1, Area1Words}, area1, configfile::Area1(), "EEPROM エリア1 (SETDATA0-SETDATA39)");
    // A reader without area 2 has nothing to put into the area-2 keys.
    if (readerHasArea2 && ver121)
        readInto({true, 1, Area2Words}, area2, configfile::Area2(), "EEPROM エリア2 (SETDATA240-SETDATA259)");
    // Nothing was read, so the file is not touched and the dump does not count as failed.
    if (read.none())
        return true;
    // Area-2 keys of another reader (an earlier dump) must not pass for this reader's.
    configfile::ImageBytes removed = configfile::Area2() & ~read;
    if (!configfile::SaveSetFile(fileName, area1, area2, read, error, platform::DefaultFileWriter(), &removed))
        return false;
    // A note appears only when the file held such keys.
    if (removed.any())
        notes.append(QStringLiteral("このリーダーから読んでいない EEPROM エリア2 (SETDATA240-SETDATA259) をファイルから除きました: %1")
                         .arg(fileName));
    return true;
}

} // namespace eeprom

namespace {

using eeprom::WordBlock;

constexpr WordBlock kArea1Whole[] = {{false, 1, eeprom::Area1Words}};
// Area 1 as two reads of 10 words each, words 1-10 and 11-20, used under fC101.
constexpr WordBlock kArea1Halves[] = {{false, 1, 10}, {false, 11, 10}};
constexpr WordBlock kArea2Whole{true, 1, eeprom::Area2Words};

// Words of the ROM/EEPROM settings dialog, in read order (words 1-2 first) and in write order.
constexpr WordBlock kSetRomWords[] = {{false, 1, 2}, {false, 4, 1}, {false, 12, 3}, {false, 16, 1}, {false, 17, 1},
                                      {false, 20, 1}};
// Word 4 is written before words 1-2; otherwise the order matches kSetRomWords.
constexpr WordBlock kSetRomWriteOrder[] = {{false, 4, 1},  {false, 1, 2},  {false, 12, 3},
                                           {false, 16, 1}, {false, 17, 1}, {false, 20, 1}};

constexpr int kAccepted = 1;

// A colour setting: 0x00BBGGRR, or with the top bit set a system colour (shown as a button face).
QColor colorOf(int setting)
{
    // A negative int has the top bit set, so any system-colour setting gives the palette's button
    // colour.
    if (setting < 0)
        return QApplication::palette().color(QPalette::Button);
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(setting & 0xFF, (setting >> 8) & 0xFF, (setting >> 16) & 0xFF);
}

// Runs a dialog modally with the pending events handled before and after.
int showModal(TValueDialog &dlg)
{
    const auto pending = [] { return true; };
    PumpEventsUntil(pending);
    const int result = dlg.ShowModal();
    PumpEventsUntil(pending);
    return result;
}

} // namespace

int EepromCommands::RxEepromData(std::span<std::uint8_t> area1, std::span<std::uint8_t> area2)
{
    Q_ASSERT(area1.size() >= 2 * eeprom::Area1Words && area2.size() >= 2 * eeprom::Area2Words);
    // Under fC101 area 1 is read in two halves, otherwise in one block. The first failing block
    // ends the read with 0.
    const std::span<const WordBlock> blocks = Option.fC101 ? std::span<const WordBlock>(kArea1Halves) : kArea1Whole;
    for (const WordBlock &block : blocks) {
        if (!eeprom::ReadBlock(*Link(), block, area1)) {
            AddLog(QStringLiteral("ERROR: RxEepromData"));
            return 0;
        }
    }
    AddLog(QStringLiteral("OK: RxEepromData"));
    // When only area 1 is to be read (fC101 set, or fVER121 clear), the read ends here with
    // success and area2 untouched.
    if (BytesRxEepromDataReads() == configfile::Area1())
        return 1;
    if (!eeprom::ReadBlock(*Link(), kArea2Whole, area2)) {
        AddLog(QStringLiteral("ERROR: RxEepromData2"));
        return 0;
    }
    AddLog(QStringLiteral("OK: RxEepromData2"));
    return 1;
}

configfile::ImageBytes EepromCommands::BytesRxEepromDataReads() const
{
    // Area 2 belongs to the image only with VER121 and without C101, the same test RxEepromData
    // uses.
    return configfile::AllBytes(!Option.fC101 && Option.fVER121);
}

void EepromCommands::TxEepromData()
{
    eeprom::Area1Image area1{};
    eeprom::Area2Image area2{};
    // The editor is not opened when the reader's image could not be read.
    if (!RxEepromData(area1, area2))
        return;
    TAllSetRom1Dlg dlg(*this);
    if (Option.fC101)
        dlg.HideArea2Pages();
    // An empty file name makes Check refuse until a file is loaded, since no expected values exist
    // yet.
    dlg.EdFName->clear();
    // The bytes just read count as known, so a later Save writes them.
    dlg.Known = BytesRxEepromDataReads();
    EepromToAllSetDlg(dlg, area1);
    if (Option.fVER121)
        Eeprom2ToAllSetDlg(dlg, area2);
    const std::span<const WordBlock> blocks = Option.fC101 ? std::span<const WordBlock>(kArea1Halves) : kArea1Whole;
    // Each OK writes and shows the dialog again; only a cancel ends the loop, so several writes
    // can follow one read.
    while (showModal(dlg) == kAccepted) {
        AllSetDlgToEeprom(dlg, area1);
        // all_of stops at the first block whose write was not acknowledged, so the second half is
        // not sent after a failed first half.
        const bool written = std::all_of(blocks.begin(), blocks.end(),
                                         [&](const WordBlock &b) { return eeprom::WriteBlock(*Link(), b, area1); });
        AddLog(written ? QStringLiteral("OK: TxEepromData") : QStringLiteral("ERROR: TxEepromData"));
        // Area 2 is written only under the same options that make it part of the read.
        if (Option.fC101 || !Option.fVER121)
            continue;
        AllSetDlgToEeprom2(dlg, area2);
        AddLog(eeprom::WriteBlock(*Link(), kArea2Whole, area2) ? QStringLiteral("OK: TxEepromData2")
                                                               : QStringLiteral("ERROR: TxEepromData2"));
    }
}

void EepromCommands::MnSetEEPROMClick()
{
    const SilentRun disabled = Silently(SilentRun::WindowOnly);
    if (Option.fAllEEPROMSet)
        TxEepromData();
    else
        SetRomByDialog();
}

void EepromCommands::SetRomByDialog()
{
    eeprom::Area1Image image{};
    std::uint8_t tagId = 0;
    std::uint8_t productCode = 0;
    std::uint16_t userCode = 0;
    // Words 1-2 come from the settings commands; if that read fails nothing else is read and no
    // dialog opens.
    if (!settings_.ReadEepromWord(tagId, productCode, userCode))
        return;
    image[0] = tagId;
    image[1] = productCode;
    // The user code is stored low byte first, so 0x1234 gives image[2] = 0x34 and image[3] = 0x12.
    image[2] = static_cast<std::uint8_t>(userCode & 0xFF);
    image[3] = static_cast<std::uint8_t>(userCode >> 8);
    // The first block, words 1-2, is skipped because its bytes were just filled above.
    for (const WordBlock &block : std::span(kSetRomWords).subspan(1))
        if (!eeprom::ReadBlock(*Link(), block, image))
            return;
    TSetRom1Dlg dlg(Owner());
    BitFieldBinder binder(&dlg, TSetRom1Dlg::Fields());
    binder.Fill(image);
    if (showModal(dlg) != kAccepted)
        return;
    // Packing over the read image keeps the bits that have no control in this dialog.
    binder.Pack(image);
    for (const WordBlock &block : kSetRomWriteOrder)
        eeprom::WriteBlock(*Link(), block, image);
}

// ---- Image <-> editor ---------------------------------------------------------------------

void EepromCommands::EepromToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image)
{
    // Shown keeps the image as displayed, so a later pack starts from it and bits without a
    // control keep their value.
    std::copy_n(image.begin(), std::min(image.size(), dlg.Shown.size()), dlg.Shown.begin());
    dlg.Area1().Fill(dlg.Shown);
    MainFields.AFIValue = dlg.Shown[eeprom::AfiByte];
}

void EepromCommands::AllSetDlgToEeprom(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image)
{
    eeprom::Area1Image packed = dlg.Shown;
    // The flags byte is set from the present SysMode before the pack, so it does not keep the
    // value that was read.
    packed[eeprom::FlagsByte] = static_cast<std::uint8_t>(Option.SysMode);
    dlg.Area1().Pack(packed);
    // The parity goes on after the pack, so it is computed from the S6700 byte the controls set.
    packed[eeprom::S6700Byte] = AddModeParity(packed[eeprom::S6700Byte]);
    MainFields.AFIValue = packed[eeprom::AfiByte];
    std::copy_n(packed.begin(), std::min(image.size(), packed.size()), image.begin());
}

void EepromCommands::Eeprom2ToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image)
{
    std::copy_n(image.begin(), std::min(image.size(), Eeprom2Copy.size()), Eeprom2Copy.begin());
    dlg.Area2().Fill(Eeprom2Copy);
}

void EepromCommands::AllSetDlgToEeprom2(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image)
{
    // Starting from Eeprom2Copy keeps byte 0, which has no control, and any other bits without
    // one.
    std::array<std::uint8_t, 20> packed = Eeprom2Copy;
    dlg.Area2().Pack(packed);
    std::copy_n(packed.begin(), std::min(image.size(), packed.size()), image.begin());
}

int EepromCommands::CheckEeprom1(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown,
                              std::span<const std::uint8_t> expected)
{
    // The read image is shown first, so the colours mark the values the reader holds.
    EepromToAllSetDlg(dlg, shown);
    return dlg.Area1().Compare(shown, expected, colorOf(Option.OkColor), colorOf(Option.NgColor)) ? 1 : 0;
}

int EepromCommands::CheckEeprom2(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown,
                              std::span<const std::uint8_t> expected)
{
    // Area 2 is not part of the image under C101, so it counts as agreeing.
    if (Option.fC101)
        return 1;
    Eeprom2ToAllSetDlg(dlg, shown);
    return dlg.Area2().Compare(shown, expected, colorOf(Option.OkColor), colorOf(Option.NgColor)) ? 1 : 0;
}

std::vector<HandlerBinding> EepromCommands::Bindings()
{
    return {QV5_BIND(EepromCommands, MnSetEEPROMClick),   QV5_BIND(EepromCommands, MnSetPara3Click),
            QV5_BIND(EepromCommands, MnReadEEPROM2Click), QV5_BIND(EepromCommands, MnSetEEPROM2Click),
            QV5_BIND(EepromCommands, EEPROM21Click),      QV5_BIND(EepromCommands, MnRDLoop1Click)};
}
