// Builders of the reader parameter commands: "O" reads a setting, "N" writes one.
#include "link/ComXDlg.h"
#include "protocol/CodeText.h"
#include "protocol/ReplyView.h"

#include <algorithm>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Replaces the mode sub-code 0x00 in modeSetHead and is OR'd into the S6700 sub-code; either way
// the write is marked for EEPROM.
constexpr std::uint8_t kStoreInEeprom = 0x10;
constexpr std::uint8_t kModeSub = 0x00;
constexpr std::uint8_t kS6700Sub = 0x09;
// readModeSetting also reports no polling time for this mode.
constexpr std::uint8_t kBlockMode = 0x51; // carries LastBlockNo where the polling time goes
constexpr std::uint8_t kModeWriteMark = 0x01; // the fixed byte after SysMode in a mode write
constexpr std::uint8_t kEepromArea1 = 0x70;
constexpr std::uint8_t kEepromArea2 = 0x72;
constexpr std::uint8_t kExtPort = 0x56;

// Looked up by GetModeCmd; a sub-code that is not listed gets a placeholder label.
constexpr CodeText kModeReadLabels[] = {
    {kS6700Sub, "S6700ModeSet(N): "},
    {kModeSub, "DousaModeSet(N): "},
};

std::uint32_t le32(std::span<const std::uint8_t> b)
{
    // Four bytes, least significant first: 78 56 34 12 gives 0x12345678.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Two bytes per word: a count of 8 gives 16.
size_t wordBytes(std::uint8_t count) { return size_t(2) * count; }
} // namespace

std::span<const std::uint8_t> TTComXDlg::readBack(const char *label, std::span<const std::uint8_t> request,
                                                  size_t echoed, size_t need)
{
    // Success is judged by WaitAck alone.
    SendRequest(QString::fromLatin1(label), 'O', request);
    if (!WaitAck())
        return {};
    // Returns the last frame's data, or an empty span when the acknowledgement fails, when the
    // data is shorter than need, or when its first echoed bytes differ from the request. Every
    // caller here passes a need at least as large as echoed, so the comparison stays inside data.
    const std::span<const std::uint8_t> data = ReplyView{LastFrame}.Data(0);
    if (data.size() < need || !std::equal(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(echoed), data.begin()))
        return {};
    return data;
}

bool TTComXDlg::readByte(const char *label, std::uint8_t sub, std::uint8_t &value, bool echoTest)
{
    const Bytes request{sub};
    // The value is the byte after the sub-code position, so 2 bytes are needed. echoTest makes the
    // first reply byte equal sub.
    const auto data = readBack(label, request, echoTest ? 1 : 0, 2);
    if (data.empty())
        return false;
    value = data[1];
    return true;
}

// Sub-code (or EEPROM mark), mode, parameter, SysMode, 01, then the polling time high byte first.
std::vector<std::uint8_t> TTComXDlg::modeSetHead(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode,
                                                 std::uint16_t pollTime, bool eeprom)
{
    // With eeprom, the first byte is 0x10 instead of the sub-code 0x00.
    Bytes d{eeprom ? kStoreInEeprom : kModeSub, mode, param, sysMode, kModeWriteMark};
    // In mode 0x51, pollTime is ignored: the host's LastBlockNumber and 00 take its two bytes. In
    // any other mode, a pollTime of 500 is written as 01 F4.
    if (mode == kBlockMode) {
        d.push_back(Host.LastBlockNumber());
        d.push_back(0x00);
    } else {
        d.push_back(static_cast<std::uint8_t>(pollTime >> 8));
        d.push_back(static_cast<std::uint8_t>(pollTime & 0xFF));
    }
    return d;
}

int TTComXDlg::GetModeCmd(std::uint8_t sub)
{
    const char *label = FindCodeText(kModeReadLabels, sub);
    const Bytes d{sub};
    // An unknown sub-code is still sent, under the placeholder label.
    return SendRequest(QString::fromLatin1(label ? label : "??? command(N): "), 'O', d);
}

// Mode, parameter, SysMode, then (where the device reports it) the rest of the mode write's
// layout: 01 and the polling time high byte first; data[0] is not tested. Bytes of any other
// layout, and the block number the write test mode holds there, are no polling time.
bool TTComXDlg::readModeSetting(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3,
                                std::optional<std::uint16_t> *pollTime)
{
    const Bytes request{kModeSub};
    const auto data = readBack("DousaModeSet: ", request, 0, 4);
    if (data.empty())
        return false;
    m1 = data[1];
    m2 = data[2];
    m3 = data[3];
    if (pollTime) {
        // A polling time is reported only when the reply reaches byte 6, byte 4 is the 01 mark,
        // and the mode is not 0x51. For example, 00 41 xx yy 01 01 F4 gives 500.
        const bool writeLayout = data.size() >= 7 && data[4] == kModeWriteMark && m1 != kBlockMode;
        *pollTime = writeLayout ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(data[5] << 8 | data[6]))
                                : std::nullopt;
    }
    return true;
}

bool TTComXDlg::DousaModeSet_RX(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3)
{
    // nullptr makes readModeSetting skip the polling-time decode.
    return readModeSetting(m1, m2, m3, nullptr);
}

bool TTComXDlg::DousaModeSet_RX(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3,
                                std::optional<std::uint16_t> &pollTime)
{
    return readModeSetting(m1, m2, m3, &pollTime);
}

int TTComXDlg::DousaModeSet(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode, std::uint16_t pollTime, bool eeprom)
{
    // 'N' writes the setting; PolWrite sends the same head.
    return SendRequest(QStringLiteral("DousaModeSet: "), 'N', modeSetHead(mode, param, sysMode, pollTime, eeprom));
}

int TTComXDlg::PolWrite(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode, std::uint16_t pollTime, bool eeprom,
                        std::uint8_t b6, std::uint8_t n, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    const char *label = "PolWrite: ";
    // Layout: the mode-set head, b6, n, n data bytes, then the flags and the conditional UID.
    Bytes d = modeSetHead(mode, param, sysMode, pollTime, eeprom);
    d.push_back(b6);
    d.push_back(n);
    // Refuses without sending when data is shorter than n.
    if (!takeWriteData(label, data, n, d))
        return RequestRefused;
    appendFlags(d, flags);
    return SendRequest(QString::fromLatin1(label), 'N', d);
}

bool TTComXDlg::AFI_RDWR_CMD_RX(std::uint8_t &afi)
{
    return readByte("AFI_RDWR_CMD RX: ", 0x51, afi);
}

int TTComXDlg::AFI_RDWR_CMD_TX(std::uint8_t afi)
{
    const Bytes d{0x51, afi};
    return SendRequest(QStringLiteral("AFI_RDWR_CMD TX: "), 'N', d);
}

bool TTComXDlg::ERR_RATE_CMD_RX(std::uint32_t &rate1, std::uint32_t &rate2)
{
    const Bytes request{0x60};
    // Needs the echoed 0x60 plus two 4-byte little-endian rates: 9 bytes in all.
    const auto data = readBack("ERR_RATE_CMD RX: ", request, 1, 9);
    if (data.empty())
        return false;
    rate1 = le32(data.subspan(1, 4));
    rate2 = le32(data.subspan(5, 4));
    return true;
}

int TTComXDlg::ERR_RATE_CMD_TX()
{
    const Bytes d{0x60};
    return SendRequest(QStringLiteral("ERR_RATE_CMD TX: "), 'N', d);
}

bool TTComXDlg::readWords(const char *label, std::uint8_t sub, std::uint8_t address, std::uint8_t count,
                          std::span<std::uint8_t> buf)
{
    const size_t n = wordBytes(count);
    // The buffer is checked before anything is sent.
    if (buf.size() < n) {
        refuseRequest(QString::fromLatin1(label), QStringLiteral("%1 ワードを受け取る領域がありません").arg(count));
        return false;
    }
    const Bytes request{sub, address, count};
    // The echo of sub, address and count must precede the words, which are copied from offset 3.
    const auto data = readBack(label, request, request.size(), request.size() + n);
    if (data.empty())
        return false;
    std::copy_n(data.begin() + 3, n, buf.begin());
    return true;
}

int TTComXDlg::writeWords(const char *label, std::uint8_t sub, std::uint8_t address, std::uint8_t count,
                          std::span<const std::uint8_t> buf)
{
    Bytes d{sub, address, count};
    // Appends 2 × count bytes after the 3-byte head, or refuses when buf is short.
    if (!takeWriteData(label, buf, static_cast<int>(wordBytes(count)), d))
        return RequestRefused;
    return SendRequest(QString::fromLatin1(label), 'N', d);
}

bool TTComXDlg::EEPROM_RDWR_CMD_RX(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf)
{
    return readWords("EEPROM_RDWR_CMD RX: ", kEepromArea1, address, count, buf);
}

int TTComXDlg::EEPROM_RDWR_CMD_TX(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf)
{
    return writeWords("EEPROM_RDWR_CMD TX: ", kEepromArea1, address, count, buf);
}

bool TTComXDlg::EEPROM_RDWR_CMD2_RX(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf)
{
    // Same as EEPROM_RDWR_CMD_RX, but for area 0x72 instead of 0x70.
    return readWords("EEPROM_RDWR_CMD2 RX: ", kEepromArea2, address, count, buf);
}

int TTComXDlg::EEPROM_RDWR_CMD2_TX(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf)
{
    return writeWords("EEPROM_RDWR_CMD2 TX: ", kEepromArea2, address, count, buf);
}

bool TTComXDlg::S6700ModeSet_RX(std::uint8_t &mode)
{
    return readByte("RX S6700ModeSet: ", kS6700Sub, mode, false);
}

int TTComXDlg::S6700ModeSet(std::uint8_t mode, bool eeprom)
{
    // With eeprom, 0x10 is OR'd into sub-code 0x09, giving 0x19.
    const Bytes d{static_cast<std::uint8_t>(kS6700Sub | (eeprom ? kStoreInEeprom : 0)), mode};
    return SendRequest(QStringLiteral("S6700ModeSet: "), 'N', d);
}

bool TTComXDlg::RXParamData(std::uint8_t number, std::uint8_t &value)
{
    // number is sent as the sub-code; value is the second reply byte.
    return readByte("RXParamData: ", number, value);
}

int TTComXDlg::TxSetParamData(std::uint8_t number, std::uint8_t value)
{
    const Bytes d{number, value};
    return SendRequest(QStringLiteral("TxSetParamData: "), 'N', d);
}

int TTComXDlg::RESTART_CMD()
{
    const Bytes d{0x9D};
    return SendRequest(QStringLiteral("RESTART_CMD: "), 'N', d);
}

int TTComXDlg::TXON_OFF_CMD(std::uint8_t on)
{
    const Bytes d{0x9E, on};
    return SendRequest(QStringLiteral("TXON_OFF_CMD: "), 'N', d);
}

int TTComXDlg::POWERDOWN_CMD()
{
    const Bytes d{0x52};
    return SendRequest(QStringLiteral("POWERDOWN_CMD: "), 'N', d);
}

int TTComXDlg::POWERDOWN_CMD_RX()
{
    const Bytes d{0x52};
    return SendRequest(QStringLiteral("POWERDOWN_CMD: "), 'O', d);
}

int TTComXDlg::SELANTENA_CMD(std::uint8_t antenna)
{
    const Bytes d{0x9C, antenna};
    return SendRequest(QStringLiteral("SELANTENA_CMD: "), 'N', d);
}

bool TTComXDlg::SELANTENA_CMD_RX(std::uint8_t &antenna)
{
    return readByte("SELANTENA_CMD: ", 0x9C, antenna);
}

int TTComXDlg::SET_LEDCONT(std::uint8_t led, std::uint8_t mode, std::uint8_t time)
{
    const Bytes d{0x55, led, mode, time};
    return SendRequest(QStringLiteral("SET_LEDCONT: "), 'N', d);
}

int TTComXDlg::CNT_LEDBUZ_CMD(std::uint8_t port, std::uint8_t ledMode, std::uint8_t ledTime, std::uint8_t buzzerSound,
                              std::uint8_t buzzerTime)
{
    const Bytes d{0x57, port, ledMode, ledTime, buzzerSound, buzzerTime};
    return SendRequest(QStringLiteral("CNT_LEDBUZ_CMD: "), 'N', d);
}

bool TTComXDlg::CNT_EXT2PORT(std::uint8_t value)
{
    const Bytes d{kExtPort, value};
    // The result is the acknowledgement alone.
    SendRequest(QStringLiteral("CNT_EXT2PORT: "), 'N', d);
    return WaitAck();
}

bool TTComXDlg::CNT_EXT2PORT_RX(std::uint8_t &value)
{
    const Bytes d{kExtPort};
    SendRequest(QStringLiteral("CNT_EXT2PORT: "), 'O', d);
    if (!WaitAck())
        return false;
    const ReplyView reply{LastFrame};
    // d returns an optional, so a reply whose first data byte is not 0x56, or that has no second
    // byte, is refused.
    const std::optional<std::uint8_t> port = reply.d(1);
    if (reply.d(0) != kExtPort || !port)
        return false;
    value = *port;
    return true;
}

int TTComXDlg::GetErrorStatus()
{
    const Bytes d{0x80};
    return SendRequest(QStringLiteral("Get ERROR STATUS: "), 'O', d);
}

int TTComXDlg::GETUIDNUMBER_CMD()
{
    const Bytes d{0x53};
    return SendRequest(QStringLiteral("GETUIDNUMBER_CMD: "), 'O', d);
}

int TTComXDlg::GETUIDDATA_CMD(std::uint8_t index)
{
    const Bytes d{0x54, index};
    return SendRequest(QStringLiteral("GETUIDDATA_CMD: "), 'O', d);
}

int TTComXDlg::EEPROM_INIT_CMD()
{
    const Bytes d{0x71};
    return SendRequest(QStringLiteral("EEPROM_INIT_CMD: "), 'N', d);
}

int TTComXDlg::UID_RDWR_CMD_RX()
{
    const Bytes d{0x50};
    return SendRequest(QStringLiteral("UID_RDWR_CMD: "), 'O', d);
}

int TTComXDlg::UID_RDWR_CMD(const Uid &uid)
{
    Bytes d{0x50};
    // 0x50 followed by the 8 UID bytes. UID_RDWR_CMD_RX sends 0x50 alone with 'O'.
    d.insert(d.end(), uid.begin(), uid.end());
    return SendRequest(QStringLiteral("UID_RDWR_CMD: "), 'N', d);
}
