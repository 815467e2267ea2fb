#pragma once
#include <QStringList>
#include <array>
#include <cstdint>

struct OptionSettings;
class TTComXDlg;

// Operating-mode codes of the reader.
namespace opmode {
inline constexpr std::uint8_t Command = 0x00;
inline constexpr std::uint8_t AutoScan = 0x01;
inline constexpr std::uint8_t Polling = 0x03;
inline constexpr std::uint8_t Inventory = 'P';   // continuous inventory, Test1
inline constexpr std::uint8_t WriteTest = 'Q';   // continuous write test, Test2
inline constexpr std::uint8_t PseudoSignal = 'R'; // Test3
inline constexpr std::uint8_t Test4 = 'S';
inline constexpr std::uint8_t Test5 = 'T';
} // namespace opmode

// The modes in list order, as the mode lists show them.
struct OperatingModeEntry {
    std::uint8_t code;
    const char *caption;
};
inline constexpr OperatingModeEntry kOperatingModes[] = {
    {0x00, "コマンドモード"},
    {0x01, "オートスキャンモード"},
    {0x02, "トリガーモード"},
    {0x03, "ポーリングモード"},
    {0x50, "連続インベントリ"},
    {0x24, "EASモード１"},
    {0x51, "連続書き込みテスト"},
    {0x52, "擬似信号出力"},
    {0x53, "テストモード４"},
    {0x54, "テストモード５"},
    {0x56, "インベントリ16Slotモード"},
    {0x57, "インベントリ16Slotモード2"},
    {0x58, "RDLOOPモード"},
    {0x59, "RFLOOPモード２"},
};
inline constexpr int kPollingModeIndex = 3;

// The codes of kOperatingModes, list index -> code, for a bit-field table.
inline constexpr auto kOperatingModeCodes = [] {
    std::array<std::uint32_t, std::size(kOperatingModes)> codes{};
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = kOperatingModes[i].code;
    return codes;
}();

QStringList OperatingModeCaptions();

// Bits 6-7 of the SysMode byte by list index of the speed lists: 19.2 kbit/s, 9600 bit/s,
// 38.4 kbit/s; both bits set show as 38.4 kbit/s.
inline constexpr std::array<std::uint32_t, 3> kSpeedCodes{0b00, 0b01, 0b10};
inline constexpr int kSpeedOtherItem = 2;
QStringList SpeedCaptions(bool ver121);

// Bit 0 cleared; bit 7 set when bits 1-6 hold an odd number of ones (even parity over bits 1-7).
std::uint8_t AddModeParity(std::uint8_t mode);

// Reads the reader's operating mode: mode and param as read, the reader's SysMode and
// polling time (where its answer carries one) kept in option, so that a mode written
// afterwards carries what the reader holds. False, with nothing changed, when the read failed.
bool ReadReaderMode(TTComXDlg &link, OptionSettings &option, std::uint8_t &mode, std::uint8_t &param);
