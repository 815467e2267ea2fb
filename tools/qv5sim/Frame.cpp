/*
 * Builds and parses reader frames: encodeFrame lays out STX, ID, code, LEN, data, ETX, SUM and CR,
 * and FrameDecoder buffers bytes from STX until LEN says the frame is whole, then complete
 * classifies and reports it. m_skipToCr carries resynchronisation across feed calls;
 * abandonPartialFrame and reset clear it.
 */
#include "Frame.h"

namespace qv5sim {

namespace {
constexpr int LenOffset = 3;
constexpr int DataOffset = 4;
} // namespace

quint8 frameSum(QByteArrayView bytes)
{
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    return sum;
}

QByteArray encodeFrame(quint8 id, quint8 code, QByteArrayView data)
{
    Q_ASSERT(data.size() <= MaxFrameData);
    // Release builds truncate oversized data to 255 bytes so LEN fits in one byte.
    const auto len = qMin(data.size(), qsizetype(MaxFrameData));
    QByteArray out;
    out.reserve(len + FrameOverhead);
    out.append(char(Stx)).append(char(id)).append(char(code)).append(char(len));
    out.append(data.first(len));
    out.append(char(Etx));
    // SUM covers every byte from STX through ETX.
    out.append(char(frameSum(out)));
    out.append(char(Cr));
    return out;
}

void FrameDecoder::feed(QByteArrayView bytes, const Sink &sink)
{
    for (char c : bytes) {
        const auto b = quint8(c);
        if (m_skipToCr) {
            m_skipToCr = b != Cr;
            continue;
        }
        // Bytes before an STX are dropped.
        if (m_buf.isEmpty() && b != Stx)
            continue;
        m_buf.append(c);
        // A frame is whole at LEN plus 7 bytes: LEN 2 completes at the ninth byte, whatever the
        // ETX and CR positions hold.
        if (m_buf.size() > LenOffset
            && m_buf.size() == quint8(m_buf[LenOffset]) + FrameOverhead)
            complete(sink);
    }
}

void FrameDecoder::complete(const Sink &sink)
{
    const int total = int(m_buf.size());
    const int len = total - FrameOverhead;
    Event ev;
    ev.frame.id = quint8(m_buf[1]);
    ev.frame.code = quint8(m_buf[2]);
    // ETX sits three from the end, SUM two from the end, and CR last.
    const bool etxInPlace = quint8(m_buf[total - 3]) == Etx;
    const bool crInPlace = quint8(m_buf[total - 1]) == Cr;
    if (!etxInPlace || !crInPlace) {
        ev.kind = Kind::BadLength;
        // Neither in place: LEN was short and the frame's real CR is still to
        // come; resynchronise on it. (ETX in place: only the CR was damaged.)
        m_skipToCr = !etxInPlace && !crInPlace;
    } else if (frameSum(QByteArrayView(m_buf).first(total - 2)) != quint8(m_buf[total - 2])) {
        ev.kind = Kind::BadSum;
    } else {
        ev.frame.data = m_buf.mid(DataOffset, len);
    }
    m_buf.clear();
    sink(ev);
}

std::optional<FrameDecoder::Event> FrameDecoder::abandonPartialFrame()
{
    m_skipToCr = false;
    // A lone STX is dropped without an event; if only the ID arrived, the code is reported as 0.
    if (m_buf.size() < 2) {
        m_buf.clear();
        return std::nullopt;
    }
    Event ev;
    ev.kind = Kind::BadLength;
    ev.frame.id = quint8(m_buf[1]);
    ev.frame.code = m_buf.size() > 2 ? quint8(m_buf[2]) : 0;
    m_buf.clear();
    return ev;
}

void FrameDecoder::reset()
{
    m_buf.clear();
    m_skipToCr = false;
}

} // namespace qv5sim
