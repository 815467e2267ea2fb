// Laying out requests, and the builders of the reader-level commands.
#include "link/ComXDlg.h"
#include "protocol/ReplyView.h"

#include <array>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Splits a 16-bit value high byte first: 0x1234 gives hi 0x12 and lo 0x34.
std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
} // namespace

int TTComXDlg::SendRequest(const QString &label, char code, std::span<const std::uint8_t> data, bool recordCode)
{
    return SendRequestTo(IDNo, label, code, data, recordCode);
}

// Frame layout is STX, reader ID, command code, data length, the data, ETX, a sum byte and CR;
// with 2 data bytes, ETX lands at index 6, the sum at 7 and CR at 8.
int TTComXDlg::SendRequestTo(std::uint8_t id, const QString &label, char code, std::span<const std::uint8_t> data,
                             bool recordCode)
{
    // The length is checked first because it is then stored in one byte and the fixed array f must
    // hold the whole frame.
    if (data.size() > static_cast<size_t>(frame::MaxDataLen)) {
        refuseRequest(label, QStringLiteral("%1 バイトのデータは１フレームに入りません").arg(data.size()));
        return RequestRefused;
    }
    const int len = static_cast<int>(data.size());
    std::array<std::uint8_t, frame::MaxSize> f{};
    f[0] = frame::STX;
    f[1] = id;
    f[2] = static_cast<std::uint8_t>(code);
    f[3] = static_cast<std::uint8_t>(len);
    std::copy(data.begin(), data.end(), f.begin() + frame::HeaderSize);
    f[static_cast<size_t>(4 + len)] = frame::ETX;
    f[static_cast<size_t>(5 + len)] = CalcFrameSum(f.data());
    f[static_cast<size_t>(6 + len)] = frame::CR;
    const int size = frame::SizeForLen(len);
    prepareToSend(); // a late answer that comes meanwhile is decoded by its own request's code
    // With recordCode false, LastCmdCode keeps the earlier request's code; QUIT, Buzzer and RAM
    // Write send this way.
    if (recordCode)
        LastCmdCode = static_cast<std::uint8_t>(code);
    if (const QString why = notSentReason(size); !why.isEmpty()) {
        if (fDispTxInfo)
            DispLog(label); // without the frame: it does not go out
        DispLog(kNotSent + why);
        noRequestOut();
        // A frame that could not go out returns 0, unlike RequestRefused, which is returned for
        // data that never formed a frame.
        return 0;
    }
    if (fDispTxInfo) {
        DispLog(label);
        DispLog(HexPairs(std::span<const std::uint8_t>(f.data(), static_cast<size_t>(size))));
    }
    registerRequest(answers::RequestFor(code, data));
    return SendData(f.data(), size);
}

void TTComXDlg::refuseRequest(const QString &label, const QString &reason)
{
    DispLog(label + QStringLiteral("送信しません: ") + reason);
    noRequestOut();
}

int TTComXDlg::QUIT_command(std::uint8_t arg)
{
    const Bytes d{arg};
    return SendRequest(QStringLiteral("QUIT_command: "), 'Q', d, false);
}

int TTComXDlg::BuzzerCommand(std::uint8_t sound, std::uint8_t p2)
{
    const Bytes d{p2, sound};
    return SendRequest(QStringLiteral("Buzzer Command: "), 'B', d, false);
}

int TTComXDlg::SimpleReadCommand()
{
    return SendRequest(QStringLiteral("Simple Read Command: "), 'R', {});
}

int TTComXDlg::GetRomVerCmd()
{
    const Bytes d{0x90, 0x00};
    return SendRequest(QStringLiteral("ＲＯＭのバージョン情報"), 'O', d);
}

int TTComXDlg::GetModelNameCmd()
{
    const Bytes d{0x93};
    return SendRequest(QStringLiteral("機種名（ModelName）の取得"), 'O', d);
}

void TTComXDlg::RAMReadCommand(std::uint16_t address, std::uint8_t count)
{
    // Ten data bytes: sub-code 0x91, the address high byte first, the count, then six zeros;
    // address 0x0120 with count 4 gives 91 01 20 04 00 00 00 00 00 00.
    const Bytes d{0x91, hi(address), lo(address), count, 0, 0, 0, 0, 0, 0};
    SendRequest(QStringLiteral("RAM Read Command: "), 'O', d);
}

int TTComXDlg::RAMWriteCommand(std::uint16_t address, std::uint8_t count, std::uint32_t value)
{
    const QString label = QStringLiteral("RAM Write Command: ");
    if (count > 4) {
        refuseRequest(label, QStringLiteral("バイト数 %1 は 0～4 の範囲外です").arg(count));
        return RequestRefused;
    }
    Bytes d{0x92, hi(address), lo(address), count, 0, 0, 0, 0, 0, 0};
    // The count bytes after the count byte take value from its most significant byte down: count 2
    // with 0xAABBCCDD gives AA BB, and the rest stay zero.
    for (int i = 0; i < count; ++i)
        d[static_cast<size_t>(4 + i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
    return SendRequest(label, 'N', d, false);
}

bool TTComXDlg::PortReadCommand(std::uint8_t &port)
{
    const Bytes d{0x9F};
    SendRequest(QStringLiteral("Port Read Command: "), 'O', d);
    if (!WaitAck())
        return false;
    // From this read's own answer: one without the port byte reads nothing.
    const ReplyView reply{LastFrame};
    const std::optional<std::uint8_t> value = reply.d(1);
    // The answer must echo sub-code 0x9F as its first data byte and carry a second one; otherwise
    // port is left unchanged.
    if (reply.d(0) != d[0] || !value)
        return false;
    port = *value;
    return true;
}

int TTComXDlg::PortWriteCommand(std::uint8_t b1, std::uint8_t b2)
{
    const Bytes d{0x9F, b1, b2};
    return SendRequest(QStringLiteral("Port Write Command: "), 'N', d);
}

int TTComXDlg::DataWriteCmd(std::uint16_t count, std::span<const std::uint8_t> data)
{
    const QString label = QStringLiteral("DousaModeSet: ");
    // Only the low byte of count is used, and 255 means 250: count 0x01FF sends 250 bytes, 0x0005
    // sends 5.
    size_t n = lo(count);
    if (n == 255)
        n = 250;
    if (data.size() < n) {
        refuseRequest(label, QStringLiteral("データが %1 バイトしかありません").arg(data.size()));
        return RequestRefused;
    }
    // Four zero bytes come before the copied data, so the frame carries n + 4 data bytes.
    Bytes d{0, 0, 0, 0};
    d.insert(d.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    return SendRequest(label, 'J', d);
}

int TTComXDlg::CheckRomVersion(int minimum)
{
    GetRomVerCmd();
    int version = 0;
    if (WaitAck()) {
        // The version is the first three characters of RomVersion, used only when all three are
        // digits; other text, or no ACK, leaves it 0.
        const QString digits = RomVersion.left(3);
        bool ok = digits.size() == 3;
        for (QChar c : digits)
            ok = ok && c >= QChar('0') && c <= QChar('9');
        if (ok)
            version = digits.toInt();
    }
    // Returns -1 when the version is below minimum, 0 when equal and 1 when above: "105" against
    // 100 gives 1, and a failed wait gives -1 for any positive minimum.
    if (minimum > version)
        return -1;
    return minimum == version ? 0 : 1;
}
