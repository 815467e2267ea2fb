#pragma once
#include "link/LinkTransport.h"

#include <QByteArray>

namespace qv5sim {
class Device;
}

// A transport without a socket: what the link writes comes out at the far end, and what
// the far end sends arrives at the link, each through a queued call as over a wire.
// The far end is either a test (FarEndSent / SendToLink) or a simulator device.
class InProcessTransport : public LinkTransport {
    Q_OBJECT
    Q_PROPERTY(qint64 written READ Written)
public:
    static constexpr int PipeReadCap = 1024;

    explicit InProcessTransport(QObject *parent = nullptr);
    // Joins the device: it hears the link's bytes and its replies go to the link.
    explicit InProcessTransport(qv5sim::Device *device, QObject *parent = nullptr);

    void Open() override;
    void Close() override;
    int Write(std::span<const std::uint8_t> bytes) override;
    int Read(std::uint8_t *buf, int cap) override;
    int ReadCap() const override { return PipeReadCap; }
    void ResumeReads() override;
    bool IsOpen() const override { return open_; }

    // Far end: bytes for the link (arrive with a later event).
    void SendToLink(const QByteArray &bytes);
    // Bytes the link wrote, and of them the bytes the far end has been handed.
    qint64 Written() const { return written_; }
    qint64 Delivered() const { return delivered_; }
    // Far end: everything the link wrote and the far end has not taken yet.
    QByteArray TakeFarEndBytes();
    // While held, bytes for the link wait until Release.
    void Hold() { held_ = true; }
    void Release();

Q_SIGNALS:
    // Far end: bytes the link wrote, delivered after the write returned.
    void FarEndReceived(const QByteArray &bytes);

private:
    void deliverToLink(const QByteArray &bytes);
    void readEvent();

    qv5sim::Device *device_ = nullptr;
    QByteArray inFlight_;  // sent by the far end, arriving with the next event
    QByteArray toLink_;    // arrived, not yet read by the link
    QByteArray heldBytes_; // sent by the far end while held
    QByteArray farEnd_;    // written by the link, not yet taken by the far end
    qint64 written_ = 0;
    qint64 delivered_ = 0;
    int asked_ = 0;
    bool open_ = false;
    bool held_ = false;
    bool stalled_ = false; // the full ring left bytes behind
};
