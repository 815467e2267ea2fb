#pragma once
#include "protocol/FrameCodec.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

// The receive ring that every transport fills, and the state machine that cuts
// checked frames out of it.
class FrameReceiver {
public:
    static constexpr int RingSize = 16384;
    static constexpr int FrameBufSize = 272;
    static constexpr int IdleCalls = 100;

    struct Sinks {
        std::function<void(std::span<const std::uint8_t>)> dispatch; // a good frame
        std::function<void(const QString &)> log;
    };

    // Bytes appended and not yet taken by a receive pass.
    int Unread() const { return unreadCount(RecWrPtr); }
    // Bytes a producer may still append without overwriting unread ones.
    int FreeRoom() const;
    // Appends at most FreeRoom() bytes; returns how many were taken.
    int Append(const std::uint8_t *data, int n);
    // Back to an empty ring, hunting for STX (the link was opened again).
    void Reset();
    // Bytes appended since the receiver was made: a position in the received stream.
    std::uint64_t Received() const { return appended_; }
    // The stream position of the STX of the frame last dispatched.
    std::uint64_t FrameStart() const { return frameStart_; }

    // One receive pass: drains the bytes present at its start.
    void ReceiveFrame(bool dispRecInfo, const Sinks &sinks);

    std::array<std::uint8_t, RingSize> RecBuf{};
    int RecWrPtr = 0;
    int RecRdPtr = 0;
    int RecWrPtrSnap = 0;
    int RecIdleCnt = 0;
    int fInFrame = 0;
    int FrameCnt = 0;
    int FrameEndCnt = 0;
    std::uint8_t RecIDNo = 0;
    std::array<std::uint8_t, FrameBufSize> RecFrame{};

private:
    int unreadCount(int writePos) const;
    QString unreadAsRxLine(int n) const;
    static constexpr int LenIndex = 3;
    void takeRun(const std::uint8_t *p, int len, const Sinks &sinks);
    void finishFrame(std::uint8_t b, const Sinks &sinks);
    std::uint64_t appended_ = 0;   // bytes appended in all
    std::uint64_t taken_ = 0;      // bytes taken by receive passes (or dropped by Reset)
    std::uint64_t frameStart_ = 0; // position of the STX of the frame being cut
};
