/*
 * Adapts the serial port component to the link's transport interface, turning its receive, error
 * and line-lost signals into BytesReady, LineError and LineLost. Read takes only what the driver
 * holds, up to the caller's cap. The stalled_ flag is set by Read and cleared by Open and Close,
 * and it lets ResumeReads emit BytesReady again for bytes that a full ring left behind.
 */
#include "link/SerialTransport.h"

#include "link/CommX.h"

#include <algorithm>

SerialTransport::SerialTransport(TCommX &port, QObject *parent) : LinkTransport(parent), port_(port)
{
    connect(&port_, &TCommX::OnReceive, this, &SerialTransport::CommX1Receive);
    connect(&port_, &TCommX::OnError, this, &LinkTransport::LineError);
    connect(&port_, &TCommX::OnLineLost, this, &SerialTransport::CommX1LineLost);
}

void SerialTransport::Open()
{
    stalled_ = false;
    try {
        port_.PortOpen();
    } catch (const ECommError &e) {
        // A cause carried by the error wins; without one, the device name is put in front of the
        // message.
        Q_EMIT OpenFailed(e.Cause().isEmpty() ? port_.DeviceName() + QStringLiteral(": ") + e.Message() : e.Cause());
        return;
    }
    Q_EMIT EventLog(QStringLiteral("COM%1 (%2) をオープンしました").arg(port_.PortNo).arg(port_.DeviceName()));
    Q_EMIT Connected();
}

void SerialTransport::Close()
{
    port_.PortClose();
    stalled_ = false;
}

int SerialTransport::Write(std::span<const std::uint8_t> bytes)
{
    // The byte count is not returned: any write that is accepted counts as 1, and SendData only
    // tests whether the result is above zero.
    return port_.TransBlock(bytes.data(), int(bytes.size())) ? 1 : 0;
}

int SerialTransport::Read(std::uint8_t *buf, int cap)
{
    const int want = std::min(cap, port_.GetReceiveLength());
    const int n = want > 0 ? port_.ReceiveBlock(buf, want) : 0;
    // Bytes left behind (also when the ring was full and cap 0) wake nobody: the receive
    // thread waits to be read from, so ResumeReads reads them after the receive pass.
    stalled_ = port_.GetReceiveLength() > 0;
    return std::max(n, 0);
}

void SerialTransport::ResumeReads()
{
    if (stalled_ && port_.GetReceiveLength() > 0)
        Q_EMIT BytesReady();
}

bool SerialTransport::IsOpen() const
{
    return port_.IsOpen();
}

void SerialTransport::CommX1Receive(int)
{
    Q_EMIT BytesReady();
}

void SerialTransport::CommX1LineLost()
{
    Q_EMIT EventLog(QStringLiteral("COM%1 が切断されました").arg(port_.PortNo));
    Close();
    Q_EMIT LineLost();
}
