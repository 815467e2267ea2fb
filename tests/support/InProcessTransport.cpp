/*
 * Joins a link to a far end inside one process, with no socket. Write copies the link's bytes and
 * hands them to the far end in a queued call. SendToLink gathers the far end's bytes into one
 * queued burst, which lands in toLink_ unless Hold is in force. readEvent then emits BytesReady
 * while the link keeps reading a full ReadCap, and Read records asked_ as it drains toLink_.
 * ResumeReads restarts a drain that stalled.
 */
#include "InProcessTransport.h"

#include "Device.h"

#include <algorithm>
#include <cstring>
#include <utility>

InProcessTransport::InProcessTransport(QObject *parent) : LinkTransport(parent) {}

InProcessTransport::InProcessTransport(qv5sim::Device *device, QObject *parent)
    : LinkTransport(parent), device_(device)
{
    // The device hears every write through FarEndReceived, and its transmit signal feeds
    // SendToLink.
    connect(this, &InProcessTransport::FarEndReceived, device, [device](const QByteArray &b) { device->receive(b); });
    connect(device, &qv5sim::Device::transmit, this, &InProcessTransport::SendToLink);
}

void InProcessTransport::Open()
{
    if (device_)
        device_->linkReset();
    open_ = true;
    Q_EMIT Connected();
}

void InProcessTransport::Close()
{
    if (!open_)
        return;
    open_ = false;
    toLink_.clear();
    heldBytes_.clear();
    stalled_ = false;
    Q_EMIT Disconnected();
}

int InProcessTransport::Write(std::span<const std::uint8_t> bytes)
{
    if (!open_)
        return 0;
    const QByteArray copy(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    written_ += copy.size();
    QMetaObject::invokeMethod(this, [this, copy] {
        delivered_ += copy.size();
        // With no device, written bytes pile up in farEnd_ until TakeFarEndBytes takes them.
        if (!device_)
            farEnd_ += copy;
        Q_EMIT FarEndReceived(copy);
    }, Qt::QueuedConnection);
    return int(copy.size());
}

void InProcessTransport::SendToLink(const QByteArray &bytes)
{
    // What the far end sends in one go arrives together, as one segment on a wire would.
    const bool flushQueued = !inFlight_.isEmpty();
    inFlight_ += bytes;
    // Only the first send before the event queues a flush; later sends join the same burst.
    if (flushQueued)
        return;
    QMetaObject::invokeMethod(this, [this] {
        const QByteArray burst = std::exchange(inFlight_, {});
        // A burst that lands after Close is dropped.
        if (!open_)
            return;
        if (held_)
            heldBytes_ += burst;
        else
            deliverToLink(burst);
    }, Qt::QueuedConnection);
}

QByteArray InProcessTransport::TakeFarEndBytes()
{
    return std::exchange(farEnd_, {});
}

void InProcessTransport::Release()
{
    held_ = false;
    if (!heldBytes_.isEmpty())
        deliverToLink(std::exchange(heldBytes_, {}));
}

void InProcessTransport::deliverToLink(const QByteArray &bytes)
{
    toLink_ += bytes;
    readEvent();
}

void InProcessTransport::readEvent()
{
    while (!toLink_.isEmpty()) {
        asked_ = 0;
        Q_EMIT BytesReady();
        // A handler that read less than ReadCap ends the loop, and any bytes left wait as stalled.
        // For example, 1500 bytes read with cap 1024 take 1024, then 476, and the loop ends empty.
        if (asked_ < ReadCap()) {
            stalled_ = !toLink_.isEmpty();
            return;
        }
    }
}

int InProcessTransport::Read(std::uint8_t *buf, int cap)
{
    asked_ = cap;
    // A negative cap reads nothing, and n never exceeds the bytes waiting.
    const int n = std::clamp(int(toLink_.size()), 0, std::max(cap, 0));
    std::memcpy(buf, toLink_.constData(), size_t(n));
    toLink_.remove(0, n);
    return n;
}

void InProcessTransport::ResumeReads()
{
    if (std::exchange(stalled_, false))
        readEvent();
}
