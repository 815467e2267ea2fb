// Builders of the gate device commands "G": sub-codes below 0x20 read, 0x20 and above
// write, 0x90 to 0x9E are the device-level functions.
#include "link/ComXDlg.h"
#include "protocol/ReplyView.h"

#include <algorithm>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

constexpr char kGate = 'G';
// Only its characters are sent; GateProgModeComad drops the terminating NUL.
constexpr char kAccessCode[] = "583920417"; // opens the firmware-write mode
// gateRmcountvaluCmd2 refuses a reply shorter than this, counting the echoed sub-code byte.
constexpr size_t kCount2Min = 37;           // LEN of a count-value (2) reply at least

// Least significant byte first.
void putLe(Bytes &d, std::uint32_t v, int bytes)
{
    // Writes exactly the given number of bytes and drops any higher bits: 0x1234 with 2 bytes
    // gives 34 12.
    for (int i = 0; i < bytes; ++i)
        d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getLe(std::span<const std::uint8_t> d, size_t from, int bytes)
{
    std::uint32_t v = 0;
    // Walks from the highest byte down, so each shift makes room for the next lower byte: the
    // bytes 34 12 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | d[from + static_cast<size_t>(i)];
    return v;
}
} // namespace

int TTComXDlg::sendGate(const GateRequest &request)
{
    // Device-level requests go to ID 0x00 instead of the dialog's IDNo. Every request here is sent
    // as command 'G'.
    return SendRequestTo(request.deviceLevel ? 0x00 : IDNo, QString::fromUtf8(request.label), kGate, request.data);
}

// Sends the request and waits for the acknowledgement. reply is set to the last frame's data only
// when that data holds at least need bytes and its first echoed bytes equal the request's first
// echoed bytes. On failure reply is left as it was.
bool TTComXDlg::gateReply(const GateRequest &request, size_t echoed, size_t need,
                          std::span<const std::uint8_t> &reply)
{
    // A send result of zero or less fails at once, without waiting.
    if (sendGate(request) <= 0 || !WaitAck())
        return false;
    const std::span<const std::uint8_t> data = ReplyView{LastFrame}.Data(0);
    // The size test also covers echoed, so std::equal never reads past the end of data.
    if (data.size() < std::max(need, echoed)
        || !std::equal(request.data.begin(), request.data.begin() + static_cast<std::ptrdiff_t>(echoed), data.begin()))
        return false;
    reply = data;
    return true;
}

bool TTComXDlg::gateAck(const GateRequest &request, size_t echoed)
{
    std::span<const std::uint8_t> reply;
    // need is 0, so only the echo (if any) is checked.
    return gateReply(request, echoed, 0, reply);
}

// Sends the single sub-code and copies the out.size() bytes that follow the reply's first byte.
// With echoTest that first byte must equal sub. For example, an out of 6 bytes needs a reply of at
// least 7.
bool TTComXDlg::gateBytes(const char *label, std::uint8_t sub, std::span<std::uint8_t> out, bool echoTest,
                          bool deviceLevel)
{
    const Bytes d{sub};
    std::span<const std::uint8_t> reply;
    if (!gateReply({label, d, deviceLevel}, echoTest ? 1 : 0, 1 + out.size(), reply))
        return false;
    std::copy_n(reply.begin() + 1, out.size(), out.begin());
    return true;
}

// echoTest is false: the reply's first byte is not compared, and mode is its second byte.
bool TTComXDlg::G_GetModeCmd(std::uint8_t &mode)
{
    return gateBytes("G_GetModeCmd: ", 0x00, std::span(&mode, 1), false);
}

bool TTComXDlg::G_SetModeCmd(std::uint8_t mode)
{
    const Bytes d{0x20, mode};
    return gateAck({"G_SetModeCmd: ", d});
}

bool TTComXDlg::GateGetEEPROMCmd(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf)
{
    const char *label = "GateGetEEPROMCmd: ";
    // Each count is a 2-byte word: a count of 5 needs 10 bytes.
    const size_t n = size_t(2) * count;
    // The buffer is checked before sending, so nothing goes out for a short buffer.
    if (buf.size() < n) {
        refuseRequest(QString::fromUtf8(label), QStringLiteral("%1 ワードを受け取る領域がありません").arg(count));
        return false;
    }
    const Bytes d{0x01, address, count};
    std::span<const std::uint8_t> reply;
    // The reply must echo the sub-code, address and count (3 bytes) before the words, which are
    // copied from offset 3.
    if (!gateReply({label, d}, d.size(), d.size() + n, reply))
        return false;
    std::copy_n(reply.begin() + 3, n, buf.begin());
    return true;
}

bool TTComXDlg::GateSetEEPROMCmd(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf)
{
    const char *label = "GateSetEEPROMCmd: ";
    const size_t n = size_t(2) * count;
    if (buf.size() < n) {
        refuseRequest(QString::fromUtf8(label), QStringLiteral("データが %1 バイトしかありません").arg(buf.size()));
        return false;
    }
    Bytes d{0x21, address, count};
    // Only the first n bytes of buf are sent; any bytes beyond them are ignored.
    d.insert(d.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    return gateAck({label, d});
}

bool TTComXDlg::GateGetDispOutStateCmd(std::array<std::uint8_t, 2> &state)
{
    return gateBytes("GateGetDispOutStateCmd: ", 0x02, state, false);
}

bool TTComXDlg::GateSetDispOutStateCmd(const std::array<std::uint8_t, 2> &state)
{
    const Bytes d{0x22, state[0], state[1]};
    return gateAck({"GateSetDispOutStateCmd: ", d});
}

bool TTComXDlg::GateGetSwSensorCmd(std::array<std::uint8_t, 2> &sw)
{
    return gateBytes("GateGetSwSensorCmd: ", 0x03, sw, false);
}

bool TTComXDlg::GateGetIoSensorCmd(std::uint8_t &io)
{
    return gateBytes("GateGetIoSensorCmd: ", 0x04, std::span(&io, 1), false);
}

bool TTComXDlg::GateGetPersonSensorCmd(std::uint8_t &sensor)
{
    return gateBytes("GateGetPersonSensorCmd: ", 0x05, std::span(&sensor, 1), false);
}

bool TTComXDlg::GateRmcountmodeCmd(std::uint16_t &m1, std::uint16_t &m2, std::uint16_t &m3)
{
    // Six bytes after the echoed 0x06: three little-endian 16-bit modes.
    std::array<std::uint8_t, 6> b{};
    if (!gateBytes("GateRmcountmodeCmd: ", 0x06, b, true))
        return false;
    m1 = static_cast<std::uint16_t>(getLe(b, 0, 2));
    m2 = static_cast<std::uint16_t>(getLe(b, 2, 2));
    m3 = static_cast<std::uint16_t>(getLe(b, 4, 2));
    return true;
}

bool TTComXDlg::GateRmcountvaluCmd(std::uint32_t &c1, std::uint32_t &c2, std::uint16_t &t1, std::uint16_t &t2)
{
    // Twelve bytes after the echoed 0x07: two 32-bit counts, then two 16-bit values, all
    // little-endian.
    std::array<std::uint8_t, 12> b{};
    if (!gateBytes("GateRmcountvaluCmd: ", 0x07, b, true))
        return false;
    c1 = getLe(b, 0, 4);
    c2 = getLe(b, 4, 4);
    t1 = static_cast<std::uint16_t>(getLe(b, 8, 2));
    t2 = static_cast<std::uint16_t>(getLe(b, 10, 2));
    return true;
}

bool TTComXDlg::GateWmcountmodeCmd(std::uint16_t m1, std::uint16_t m2, std::uint16_t m3)
{
    Bytes d{0x23};
    for (std::uint16_t m : {m1, m2, m3})
        putLe(d, m, 2);
    // echoed 1: the reply's first byte must equal 0x23.
    return gateAck({"GateWmcountmodeCmd: ", d}, 1);
}

bool TTComXDlg::GateWmcountvaluCmd(std::uint32_t c1, std::uint32_t c2, std::uint16_t t1, std::uint16_t t2)
{
    Bytes d{0x24};
    putLe(d, c1, 4);
    putLe(d, c2, 4);
    putLe(d, t1, 2);
    putLe(d, t2, 2);
    return gateAck({"GateWmcountvaluCmd: ", d}, 1);
}

bool TTComXDlg::GateWadjusttimeCmd()
{
    const Bytes d{0x25};
    return gateAck({"GateWadjusttimeCmd: ", d}, 1);
}

bool TTComXDlg::GateGetDispOutStateCmd2(std::array<std::uint8_t, 3> &state)
{
    return gateBytes("GateGetDispOutStateCmd2: ", 0x08, state, false);
}

bool TTComXDlg::GateSetDispOutStateCmd2(const std::array<std::uint8_t, 3> &state)
{
    const Bytes d{0x26, state[0], state[1], state[2]};
    // Unlike the other setters, this does not go through gateAck, so the reply's echo and length
    // are not checked.
    return sendGate({"GateSetDispOutStateCmd: ", d}) > 0 && WaitAck();
}

bool TTComXDlg::GateRmcountvaluCmd2(std::span<std::uint8_t> buf, std::uint8_t &count)
{
    const char *label = "GateRmcountvaluCmd2: ";
    // Room for GateCount2Max bytes is required whatever the reply's size, because the copied
    // length is known only after the reply arrives.
    if (buf.size() < GateCount2Max) {
        refuseRequest(QString::fromUtf8(label), QStringLiteral("%1 バイトを受け取る領域がありません").arg(GateCount2Max));
        return false;
    }
    const Bytes d{0x0B};
    std::span<const std::uint8_t> reply;
    if (!gateReply({label, d}, 1, kCount2Min, reply))
        return false;
    // Everything after the echoed sub-code is taken, up to GateCount2Max bytes. Since the reply
    // holds at least 37 bytes, at least 36 are available.
    const size_t n = std::min<size_t>(reply.size() - 1, GateCount2Max);
    std::copy_n(reply.begin() + 1, n, buf.begin());
    count = static_cast<std::uint8_t>(n);
    return true;
}

bool TTComXDlg::GateWmcountmodeCmd2(std::span<const std::uint8_t> data, std::uint8_t n)
{
    const char *label = "GateWmcountmodeCmd2: ";
    // n data bytes follow sub-code 0x28. The request is refused, and nothing is sent, when data is
    // shorter than n.
    if (data.size() < n) {
        refuseRequest(QString::fromUtf8(label), QStringLiteral("データが %1 バイトしかありません").arg(data.size()));
        return false;
    }
    Bytes d{0x28};
    d.insert(d.end(), data.begin(), data.begin() + n);
    return gateAck({label, d}, 1);
}

bool TTComXDlg::GateGetSPKVolumeCmd(std::uint8_t &volume)
{
    return gateBytes("GateGetSPKVolumeCmd: ", 0x0C, std::span(&volume, 1), true);
}

bool TTComXDlg::GateSetSPKVolumeCmd(std::uint8_t volume)
{
    const Bytes d{0x29, volume};
    return gateAck({"GateSetSPKVolumeCmd: ", d}, 1);
}

void TTComXDlg::GateGetRomVerCmd()
{
    const Bytes d{0x90, 0x00};
    // Only success is logged; the reply's content is not examined here.
    if (sendGate({"ＲＯＭのバージョン情報", d}) > 0 && WaitAck())
        DispLog(QStringLiteral("ＲＯＭのバージョン情報 取得ＯＫ"));
}

void TTComXDlg::GateGetModelNameCmd()
{
    const Bytes d{0x93};
    if (sendGate({"機種名（ModelName）の取得", d}) > 0 && WaitAck())
        DispLog(QStringLiteral("機種名（ModelName）の取得ＯＫ"));
}

bool TTComXDlg::GateProgModeComad()
{
    Bytes d{0x9B};
    // Subtracting 1 from end leaves out the literal's terminating NUL, so only its characters
    // follow 0x9B.
    d.insert(d.end(), std::begin(kAccessCode), std::end(kAccessCode) - 1);
    // deviceLevel true: addressed to ID 0x00.
    return gateAck({"GateProgModeComad: ", d, true});
}

int TTComXDlg::GateReStartComad()
{
    const Bytes d{0x9D};
    // Returns sendGate's result without waiting for any acknowledgement.
    return sendGate({"GateReStartComad: ", d, true});
}

bool TTComXDlg::GateGetBPSSpeedComad(std::uint8_t &speed)
{
    // Device-level read with the echo test: the reply's first byte must be 0x9E, and the speed is
    // the second byte.
    return gateBytes("GateGetBPSSpeedComad: ", 0x9E, std::span(&speed, 1), true, true);
}

bool TTComXDlg::GateSetBPSSpeedComad(std::uint8_t speed)
{
    const Bytes d{0x9C, speed};
    return gateAck({"GateSetBPSSpeedComad: ", d, true});
}

bool TTComXDlg::GateCommCmd(int count, std::span<const std::uint8_t> bytes)
{
    const QString label = QStringLiteral("GateCommCmd: ");
    // The range is checked first; the length of bytes is checked only after it.
    if (count < 0 || count > GateCommMax) {
        refuseRequest(label, QStringLiteral("%1 バイトは 0～%2 の範囲外です").arg(count).arg(GateCommMax));
        return false;
    }
    if (bytes.size() < static_cast<size_t>(count)) {
        refuseRequest(label, QStringLiteral("データが %1 バイトしかありません").arg(bytes.size()));
        return false;
    }
    // The first count bytes are sent as they are, device-level, with no sub-code added.
    return gateAck({"GateCommCmd: ", bytes.first(static_cast<size_t>(count)), true});
}
