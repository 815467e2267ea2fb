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
    appended_ += static_cast<std::uint64_t>(n);
    return n;
}

void FrameReceiver::Reset()
{
    RecWrPtr = 0;
    RecRdPtr = 0;
    RecWrPtrSnap = 0;
    RecIdleCnt = 0;
    fInFrame = 0;
    taken_ = appended_; // what was unread is gone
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
    // The unread bytes lie in at most two contiguous runs of the ring.
    for (int left = n; left > 0;) {
        const int run = std::min(left, RingSize - RecRdPtr);
        takeRun(RecBuf.data() + RecRdPtr, run, sinks);
        RecRdPtr = (RecRdPtr + run) % RingSize; // after the run: a producer never overwrites it
        taken_ += static_cast<std::uint64_t>(run);
        left -= run;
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
    const int first = std::min(n, RingSize - RecRdPtr);
    out = PutHexPairs(out, std::span<const std::uint8_t>(RecBuf.data() + RecRdPtr, size_t(first)));
    PutHexPairs(out, std::span<const std::uint8_t>(RecBuf.data(), size_t(n - first)));
    return line;
}

// The byte-by-byte state machine, with the bytes that need no decision (those skipped
// while hunting, those stored up to LEN and up to the CR position) taken as a block.
void FrameReceiver::takeRun(const std::uint8_t *p, int len, const Sinks &sinks)
{
    for (int i = 0; i < len;) {
        if (!fInFrame) {
            const auto *stx = static_cast<const std::uint8_t *>(std::memchr(p + i, frame::STX, size_t(len - i)));
            if (!stx)
                return;
            i = static_cast<int>(stx - p) + 1;
            frameStart_ = taken_ + static_cast<std::uint64_t>(i - 1);
            fInFrame = 1;
            FrameEndCnt = 7;
            RecFrame[0] = frame::STX;
            FrameCnt = 1;
        } else if (FrameCnt == LenIndex) {
            RecFrame[LenIndex] = p[i];
            FrameCnt = LenIndex + 1;
            FrameEndCnt = p[i++] + 6;
        } else if (FrameCnt == FrameEndCnt) {
            finishFrame(p[i++], sinks);
        } else if (FrameCnt < FrameEndCnt) {
            const int upTo = FrameCnt < LenIndex ? LenIndex : FrameEndCnt;
            const int k = std::min(upTo - FrameCnt, len - i);
            std::memcpy(RecFrame.data() + FrameCnt, p + i, size_t(k));
            FrameCnt += k;
            i += k;
        } else {
            fInFrame = 0;
            ++i;
        }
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
