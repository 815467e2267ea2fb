#pragma once
#include "link/LinkTransport.h"

class TCommX;

// The link over the serial port component the link owns (CommX1). Bytes the driver
// holds are read into the ring on OnReceive, never more than the ring has room for.
class SerialTransport : public LinkTransport {
    Q_OBJECT
public:
    static constexpr int SerialReadCap = 16384;

    explicit SerialTransport(TCommX &port, QObject *parent = nullptr);

    void Open() override;
    void Close() override;
    // 1 when the bytes were handed to the transmit thread, else 0.
    int Write(std::span<const std::uint8_t> bytes) override;
    int Read(std::uint8_t *buf, int cap) override;
    int ReadCap() const override { return SerialReadCap; }
    void ResumeReads() override;
    bool IsOpen() const override;

private:
    void CommX1Receive(int receiveSize);
    void CommX1LineLost();

    TCommX &port_;
    bool stalled_ = false; // the ring was full: bytes wait in the driver
};
