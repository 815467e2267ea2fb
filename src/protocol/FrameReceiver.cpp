#include "protocol/FrameReceiver.h"

#include <algorithm>
#include <cstring>

int FrameReceiver::unreadCount(int writePos) const
{
    if (writePos >= RecRdPtr)
        return writePos - RecRdPtr;
    return RingSize - RecRdPtr + writePos;
}

int FrameReceiver::FreeRoom() const
{
    // Equal pointers mean empty, so one slot always stays unused.
    return RingSize - 1 - unreadCount(RecWrPtr);
}

int FrameReceiver::Append(const std::uint8_t *data, int n)
{
    n = std::clamp(n, 0, FreeRoom());
    if (n == 0)
        return 0;
    const int first = std::min(n, RingSize - RecWrPtr);
    std::memcpy(RecBuf.data() + RecWrPtr, data, static_cast<size_t>(first));
    std::memcpy(RecBuf.data(), data + first, static_cast<size_t>(n - first));
    RecWrPtr = (RecWrPtr + n) % RingSize;
    return n;
}

void FrameReceiver::Reset()
{
    RecWrPtr = 0;
    RecRdPtr = 0;
    RecWrPtrSnap = 0;
    RecIdleCnt = 0;
    fInFrame = 0;
}

void FrameReceiver::ReceiveFrame(bool dispRecInfo, const Sinks &sinks)
{
    RecWrPtrSnap = RecWrPtr;
    const int n = unreadCount(RecWrPtrSnap);
    if (n == 0) {
        if (RecIdleCnt != 0)
            --RecIdleCnt;
        else
            fInFrame = 0; // a frame left incomplete is abandoned
        return;
    }
    RecIdleCnt = IdleCalls;
    const QString rxLine = dispRecInfo ? unreadAsRxLine(n) : QString();
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = RecBuf[static_cast<size_t>(RecRdPtr)];
        RecRdPtr = (RecRdPtr + 1) % RingSize;
        takeByte(b, sinks);
    }
    if (dispRecInfo)
        sinks.log(rxLine);
}

// "RX:" and the next n unread bytes as hex pairs, written into one buffer.
QString FrameReceiver::unreadAsRxLine(int n) const
{
    static constexpr QLatin1StringView kPrefix("RX:");
    QString line(kPrefix.size() + 3 * n, Qt::Uninitialized);
    QChar *out = line.data();
    for (const char c : kPrefix)
        *out++ = QLatin1Char(c);
    for (int i = 0, pos = RecRdPtr; i < n; ++i, pos = (pos + 1) % RingSize)
        out = PutHexPair(out, RecBuf[static_cast<size_t>(pos)]);
    return line;
}

void FrameReceiver::takeByte(std::uint8_t b, const Sinks &sinks)
{
    if (!fInFrame) {
        if (b == frame::STX) {
            fInFrame = 1;
            FrameEndCnt = 7;
            RecFrame[0] = b;
            FrameCnt = 1;
        }
        return;
    }
    if (FrameCnt == 3) {
        RecFrame[3] = b;
        FrameCnt = 4;
        FrameEndCnt = b + 6;
    } else if (FrameCnt == FrameEndCnt) {
        finishFrame(b, sinks);
    } else if (FrameCnt < FrameEndCnt) {
        RecFrame[static_cast<size_t>(FrameCnt++)] = b;
    } else {
        fInFrame = 0;
    }
}

void FrameReceiver::finishFrame(std::uint8_t b, const Sinks &sinks)
{
    fInFrame = 0;
    if (b != frame::CR) {
        sinks.log(QStringLiteral("ERROR： NO CR_CODE"));
        return;
    }
    RecFrame[static_cast<size_t>(FrameCnt)] = b;
    RecIDNo = RecFrame[1];
    const bool sumOk = RecFrame[static_cast<size_t>(FrameCnt - 1)] == CalcFrameSum(RecFrame.data());
    if (sumOk && RecFrame[static_cast<size_t>(FrameCnt - 2)] == frame::ETX)
        sinks.dispatch(std::span<const std::uint8_t>(RecFrame.data(), static_cast<size_t>(FrameCnt + 1)));
    else
        sinks.log(QStringLiteral("SUM EEROR"));
}
