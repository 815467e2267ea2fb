/*
 * Routes each reply frame by its status byte. matchFrame's verdict decides whether the frame
 * answers a request. ACKs ('0') go to the decoder chosen by LastCmdCode while decoding_ points at
 * the frame, NACKs ('1') become error text, the inventory and UID statuses store a UID and show
 * it, and gate records ('G') leave as GateRecordReceived signals. An ACK nobody asked for is still
 * decoded for the log, but the state its decoders wrote is put back afterwards.
 */
#include "link/ComXDlg.h"
#include "protocol/CodeText.h"
#include "protocol/ReplyView.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr int kUidSize = 8;
constexpr int kId4Size = 4;
// A gate record shorter than this is dropped without a signal.
constexpr int kMinGateRecordLen = 13;
const QString kUnaskedAnswer = QStringLiteral("要求していない応答（表示のみ）");

// The text bytes of a tag's data: either up to the first zero byte or with zeros skipped.
enum class ZeroBytes { Stop, Skip };
// E.g. bytes 41 00 42 give "A" with Stop and "AB" with Skip.
QByteArray textOf(std::span<const std::uint8_t> bytes, ZeroBytes zeros)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::uint8_t b : bytes) {
        if (b == 0) {
            if (zeros == ZeroBytes::Stop)
                break;
            continue;
        }
        text += static_cast<char>(b);
    }
    return text;
}

// A NACK without its class byte (or a class 5 without the tag's code) names no error.
QString nackText(std::optional<std::uint8_t> errorClass, std::optional<std::uint8_t> isoCode)
{
    // Reader error classes, taken from the first NACK byte.
    static constexpr CodeText classes[] = {
        {0x01, "CRCエラー"},
        {0x02, "CMD_TIME_OVER受信"},
        {0x03, "タグデータ受信エラー"},
        {0x04, "タグからの応答なし"},
        {0x41, "データ数エラー"},
        {0x42, "コマンドのサム値エラー"},
        {0x43, "コマンドのＩＤ値のエラー"},
        {0x44, "不正なコマンド"},
    };
    // Tag error codes, read from the second byte only when the class is 0x05.
    static constexpr CodeText isoErrors[] = {
        {0x01, "The command is not supported, i.e. the request code is not recognised."},
        {0x02, "he command is not recognised, for example: a format error occurred."},
        {0x03, "The option is not supported."},
        {0x0F, "Unknown error."},
        {0x10, "The specified block is not available (doesn’t exist)."},
        {0x11, "The specified block is already -locked and thus cannot be locked again"},
        {0x12, "The specified block is locked and its content cannot be changed."},
        {0x13, "The specified block was not successfully programmed."},
        {0x14, "The specified block was not successfully locked."},
    };
    static const CodeTextStrings classTexts(classes);
    static const CodeTextStrings isoTexts(isoErrors);
    // An empty optional never equals 0x05, so a NACK without bytes falls to the class lookup and
    // its fallback text.
    if (errorClass == 0x05) {
        const QString *text = isoCode ? isoTexts.Find(*isoCode) : nullptr;
        return text ? *text : QStringLiteral("? 'DF' Custom command error codes");
    }
    const QString *text = errorClass ? classTexts.Find(*errorClass) : nullptr;
    return text ? *text : QStringLiteral("??? NACK受信");
}

} // namespace

// The entry for a frame just received: matching starts at answers::ArrivedNow.
void TTComXDlg::DispatchReply(std::span<const std::uint8_t> frame)
{
    dispatchFrom(frame, answers::ArrivedNow);
}

void TTComXDlg::dispatchFrom(std::span<const std::uint8_t> frame, answers::StreamPos start)
{
    const ReplyView reply(frame);
    MainFormFields &fields = Host.Fields();
    // Keeps the raw frame in a fixed-size copy for later readers such as LastFrame and
    // LastGateFrame.
    auto keepCopy = [&frame](std::array<std::uint8_t, FrameCopySize> &copy) {
        std::copy(frame.begin(), frame.end(), copy.begin());
    };

    // A late answer is still its request's: decoded as usual.
    const answers::Verdict verdict = matchFrame(frame, start);
    // Late answers count as answers, so their frame is kept and their decoded state stays.
    const bool isAnswer = verdict == answers::Verdict::Answer || verdict == answers::Verdict::Late;
    switch (reply.Status()) {
    case '0': {
        if (isAnswer)
            keepCopy(LastFrame);
        else
            DispLog(kUnaskedAnswer);
        // The decoders read decoding_; the rollback points it at this frame only while decodeAck
        // runs and restores it on leaving the block.
        const QScopedValueRollback<std::span<const std::uint8_t>> decoding(decoding_, frame);
        decodeAck(isAnswer);
        break;
    }
    case 'D':
        // In four-byte ID mode the text stops at the first zero byte; otherwise zeros are skipped.
        DispInventory(textOf(reply.Data(0), fields.FourByteIdMode() ? ZeroBytes::Stop : ZeroBytes::Skip));
        break;
    case 'd':
        if (fields.FourByteIdMode()) {
            if (CopyWhole(fields.CurrentID4, reply.Data(0, kId4Size)))
                DispInventoryData(textOf(reply.Data(kId4Size), ZeroBytes::Stop), HexPairsReversed(fields.CurrentID4));
        } else if (CopyWhole(fields.CurrentUID, reply.Data(0, kUidSize))) {
            DispInventoryData(textOf(reply.Data(kUidSize), ZeroBytes::Skip), HexPairsReversed(fields.CurrentUID));
        }
        break;
    case 'i': {
        // UIDs start at byte 3, eight each; fitting caps the count byte at what the frame holds,
        // e.g. a Len of 19 with a count of 5 shows (19 - 3) / 8 = 2 UIDs. Each UID overwrites
        // CurrentUID, so the last one shown stays.
        const int fitting = std::max(0, (reply.Len() - 3) / kUidSize);
        const int count = std::min<int>(reply.d(0).value_or(0), fitting); // no count byte: no UID
        for (int k = 0; k < count; ++k) {
            CopyWhole(fields.CurrentUID, reply.Data(3 + k * kUidSize, kUidSize));
            DispInventoryData(QByteArray(), HexPairsReversed(fields.CurrentUID));
        }
        break;
    }
    case '1':
        // Only a NACK that answers a request replaces LastFrame.
        if (isAnswer)
            keepCopy(LastFrame);
        logNack(frame);
        break;
    case 'I':
        // This UID starts after one byte and is shown in stored order, not reversed.
        if (CopyWhole(fields.CurrentUID, reply.Data(1, kUidSize)))
            DispLog(QStringLiteral("UID: ") + HexPairs(fields.CurrentUID));
        break;
    case 'L':
        if (CopyWhole(fields.CurrentUID, reply.Data(0, kUidSize)))
            DispInventoryData(textOf(reply.Data(kUidSize), ZeroBytes::Skip), HexPairsReversed(fields.CurrentUID));
        break;
    case 'G':
        // Every gate frame is kept, even one too short to forward.
        keepCopy(LastGateFrame);
        forwardGateRecord(frame);
        break;
    default:
        // Any other status is logged as a format error.
        DispLog(QStringLiteral("レスポンスフォーマットエラー"));
        break;
    }
}

namespace {
// What an ACK's decoders write that a later request reads.
struct DecodedState {
    MainFormFields fields;
    QString romVersion;
    std::array<std::uint8_t, 256> readData;
    int readCount;
};
} // namespace

void TTComXDlg::decodeAck(bool answersARequest)
{
    // Filled only for an unasked answer, with everything its decoders could overwrite.
    std::optional<DecodedState> kept;
    if (!answersARequest)
        kept = DecodedState{Host.Fields(), RomVersion, LastReadData, LastReadCount};
    // The decoder is chosen by the last command sent, not by anything in the frame.
    switch (LastCmdCode) {
    case 'O': DecodeReplyO(); break;
    case 'N': DecodeReplyN(); break;
    case 'u': DecodeReplyU(); break;
    case 'v': DecodeReplyV(); break;
    case 'x': DecodeReplyX(); break;
    case 'R': DecodeReplyR(); break;
    default: break;
    }
    if (!kept)
        return;
    // Shown in the log only: nothing a later request reads takes this answer's values.
    Host.Fields() = kept->fields;
    RomVersion = kept->romVersion;
    LastReadData = kept->readData;
    LastReadCount = kept->readCount;
}

void TTComXDlg::logNack(std::span<const std::uint8_t> frame)
{
    // The first data byte is the error class, the second the tag's ISO error code.
    const ReplyView reply(frame);
    DispLog(nackText(reply.d(0), reply.d(1)));
}

void TTComXDlg::forwardGateRecord(std::span<const std::uint8_t> frame)
{
    const ReplyView reply(frame);
    if (reply.Len() < kMinGateRecordLen)
        return;
    // The type byte 0x80 or 0x81 picks signal kind 10 or 11, and the payload is everything after
    // it; other types send nothing.
    const auto payload = reply.Data(1);
    if (reply.d(0) == 0x80)
        PostGateData10(static_cast<int>(payload.size()), payload.data());
    else if (reply.d(0) == 0x81)
        PostGateData11(static_cast<int>(payload.size()), payload.data());
}

void TTComXDlg::PostGateData10(int count, const std::uint8_t *bytes)
{
    // QByteArray copies the bytes, so the signal does not depend on the frame's buffer.
    Q_EMIT GateRecordReceived(10, QByteArray(reinterpret_cast<const char *>(bytes), count));
}

void TTComXDlg::PostGateData11(int count, const std::uint8_t *bytes)
{
    Q_EMIT GateRecordReceived(11, QByteArray(reinterpret_cast<const char *>(bytes), count));
}
