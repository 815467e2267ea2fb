#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>

namespace qv5sim {

// NACK error classes (first data byte of a status '1' frame).
namespace nack {
inline constexpr quint8 Crc = 0x01;
inline constexpr quint8 TagData = 0x03;
inline constexpr quint8 NoTag = 0x04;
inline constexpr quint8 Iso = 0x05;
inline constexpr quint8 DataCount = 0x41;
inline constexpr quint8 Sum = 0x42;
inline constexpr quint8 WrongId = 0x43;    // the reader ID does not fit the command
inline constexpr quint8 BadCommand = 0x44;
} // namespace nack

// Reader frame: STX, reader ID, code or status, LEN, LEN data bytes, ETX, SUM, CR.
inline constexpr quint8 Stx = 0x02;
inline constexpr quint8 Etx = 0x03;
inline constexpr quint8 Cr = 0x0D;
inline constexpr int FrameOverhead = 7;
inline constexpr int MaxFrameData = 255;

struct Frame {
    quint8 id = 0;
    quint8 code = 0;
    QByteArray data;
};

// Low 8 bits of the plain sum of the bytes.
quint8 frameSum(QByteArrayView bytes);

// Lays out one frame. The data must not exceed MaxFrameData bytes.
QByteArray encodeFrame(quint8 id, quint8 code, QByteArrayView data);

// Cuts frames out of a byte stream of any chunking. A frame is taken as LEN
// announces it; ETX, CR and SUM are then checked.
class FrameDecoder {
public:
    enum class Kind {
        Good,
        BadSum,     // ETX and CR in place, SUM wrong
        BadLength,  // ETX or CR not where LEN puts them, or the frame stopped short
    };
    struct Event {
        Kind kind = Kind::Good;
        Frame frame; // for BadLength: ID and code as far as they arrived, data empty
    };
    using Sink = std::function<void(const Event &)>;

    void feed(QByteArrayView bytes, const Sink &sink);

    // True while part of a frame (at least its STX) is held.
    bool holdsPartialFrame() const { return !m_buf.isEmpty(); }

    // The line went idle: drops a partial frame and reports it as BadLength
    // when its reader ID had arrived.
    std::optional<Event> abandonPartialFrame();

    void reset();

private:
    void complete(const Sink &sink);

    QByteArray m_buf;
    bool m_skipToCr = false;
};

} // namespace qv5sim
