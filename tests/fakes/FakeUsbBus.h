#pragma once
// An in-memory USB bus: devices that can be plugged in, each with an endpoint pair the
// test fills and empties, or joined to a simulated reader.
#include "platform/UsbBus.h"

#include "Device.h"

#include <QByteArray>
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
};

class FakeUsbDevice : public platform::UsbDevice {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeUsbEndpoints> ends) : ends_(std::move(ends)) {}
    bool HasPipe(platform::UsbPipe pipe) const override
    {
        return pipe == platform::UsbPipe::In ? ends_->hasIn : ends_->hasOut;
    }
    int Send(const std::uint8_t *buf, int len, unsigned, platform::UsbError &err) override
    {
        err = {};
        const QByteArray bytes(reinterpret_cast<const char *>(buf), len);
        ends_->fromHost += bytes;
        if (ends_->reader)
            ends_->reader->receive(bytes);
        return len;
    }
    int Receive(std::uint8_t *buf, int len, unsigned, platform::UsbError &err) override
    {
        err = {};
        ++ends_->receives;
        const int n = std::min(len, int(ends_->toHost.size()));
        std::memcpy(buf, ends_->toHost.constData(), size_t(n));
        ends_->toHost.remove(0, n);
        return n;
    }

private:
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
        err = ends ? platform::UsbError{} : platform::UsbError{-4, QStringLiteral("No such device")};
        return ends ? QStringList{Path} : QStringList{};
    }
    std::unique_ptr<platform::UsbDevice> OpenDevice(const QString &path, const platform::UsbIds &,
                                                    platform::UsbError &err) override
    {
        if (!ends || path != Path) {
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
