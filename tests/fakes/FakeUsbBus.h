#pragma once
// An in-memory USB bus: devices that can be plugged in, each with an endpoint pair the
// test fills and empties, or joined to a simulated reader.
#include "platform/UsbBus.h"

#include "Device.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <algorithm>
#include <cstring>
#include <memory>

struct FakeUsbEndpoints {
    QByteArray toHost;   // waiting on the IN endpoint
    QByteArray fromHost; // written to the OUT endpoint
    bool hasIn = true;
    bool hasOut = true;
    platform::UsbError openError; // code != 0: the device does not open
    qv5sim::Device *reader = nullptr;
    int receives = 0; // transfers on the IN endpoint
    QList<int> readSizes; // the size asked for by each IN transfer
    // The IN endpoint's packet size. A transfer asking for less than a waiting packet
    // overflows and the packet is lost, as on a real bus.
    int packetSize = 64;
    bool unplugged = false; // every transfer fails: the device is gone
    QString choice;         // what the device says about why it was taken
    // Transfers still to come that stall the endpoint; a stalled endpoint fails every
    // transfer until its halt is cleared.
    int stallsIn = 0;
    int stallsOut = 0;
    bool haltedIn = false;
    bool haltedOut = false;
    int clearedHalts = 0;
};

class FakeUsbDevice : public platform::UsbDevice {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeUsbEndpoints> ends) : ends_(std::move(ends)) {}
    static constexpr int NoDevice = -4;
    static constexpr int Overflow = -8;

    bool HasPipe(platform::UsbPipe pipe) const override
    {
        return pipe == platform::UsbPipe::In ? ends_->hasIn : ends_->hasOut;
    }
    int InPacketSize() const override { return ends_->packetSize; }
    QString Choice() const override { return ends_->choice; }
    static constexpr int Stall = -9;

    int Send(const std::uint8_t *buf, int len, unsigned, platform::UsbError &err) override
    {
        if (gone(err) || halted(ends_->stallsOut, ends_->haltedOut, err))
            return 0;
        err = {};
        const QByteArray bytes(reinterpret_cast<const char *>(buf), len);
        ends_->fromHost += bytes;
        if (ends_->reader)
            ends_->reader->receive(bytes);
        return len;
    }
    // Packets of packetSize bytes (the last one shorter) until len is reached or a short
    // packet ends the transfer.
    int Receive(std::uint8_t *buf, int len, unsigned, platform::UsbError &err) override
    {
        ++ends_->receives;
        ends_->readSizes.append(len);
        if (gone(err) || halted(ends_->stallsIn, ends_->haltedIn, err))
            return 0;
        err = {};
        int n = 0;
        while (!ends_->toHost.isEmpty()) {
            const int packet = std::min(ends_->packetSize, int(ends_->toHost.size()));
            if (packet > len - n) {
                if (n == 0) { // the packet does not fit: it is lost
                    ends_->toHost.remove(0, packet);
                    err = {Overflow, QStringLiteral("Overflow")};
                }
                break;
            }
            std::memcpy(buf + n, ends_->toHost.constData(), size_t(packet));
            ends_->toHost.remove(0, packet);
            n += packet;
            if (packet < ends_->packetSize)
                break;
        }
        return n;
    }

    bool ClearHalt(platform::UsbPipe pipe, platform::UsbError &err) override
    {
        if (gone(err))
            return false;
        err = {};
        (pipe == platform::UsbPipe::In ? ends_->haltedIn : ends_->haltedOut) = false;
        ++ends_->clearedHalts;
        return true;
    }

private:
    static bool halted(int &stalls, bool &halt, platform::UsbError &err)
    {
        if (!halt && stalls > 0) {
            --stalls;
            halt = true;
        }
        if (halt)
            err = {Stall, QStringLiteral("Pipe error")};
        return halt;
    }

    bool gone(platform::UsbError &err) const
    {
        if (ends_->unplugged)
            err = {NoDevice, QStringLiteral("No such device (it may have been disconnected)")};
        return ends_->unplugged;
    }

    std::shared_ptr<FakeUsbEndpoints> ends_;
};

class FakeUsbBus : public platform::UsbBus {
public:
    static inline const QString Path = QStringLiteral("/dev/bus/usb/001/002");

    // Plugs the device in; with a reader, what it transmits waits on the IN endpoint.
    std::shared_ptr<FakeUsbEndpoints> plug(qv5sim::Device *reader = nullptr)
    {
        ends = std::make_shared<FakeUsbEndpoints>();
        ends->reader = reader;
        if (reader)
            QObject::connect(reader, &qv5sim::Device::transmit,
                             [e = std::weak_ptr(ends)](const QByteArray &b) {
                                 if (auto s = e.lock())
                                     s->toHost += b;
                             });
        return ends;
    }

    QStringList FindDevices(const platform::UsbIds &, platform::UsbError &err) override
    {
        const bool present = ends && !ends->unplugged;
        err = present ? platform::UsbError{} : platform::UsbError{-4, QStringLiteral("No such device")};
        return present ? QStringList{Path} : QStringList{};
    }
    std::unique_ptr<platform::UsbDevice> OpenDevice(const QString &path, const platform::UsbIds &,
                                                    platform::UsbError &err) override
    {
        if (!ends || ends->unplugged || path != Path) {
            err = {-4, QStringLiteral("No such device")};
            return nullptr;
        }
        err = ends->openError;
        if (err.code != 0)
            return nullptr;
        return std::make_unique<FakeUsbDevice>(ends);
    }

    std::shared_ptr<FakeUsbEndpoints> ends;
};
