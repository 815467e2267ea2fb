// Feeds an arbitrary byte stream as a USB reader's bulk IN endpoint delivers it: polls
// take it through the 4096-byte stage into the receive ring, receive passes take frames
// out of the ring, in any order the input chooses.
#include "FakeLinkHost.h"
#include "FuzzApp.h"
#include "link/ComXDlg.h"
#include "link/UsbTransport.h"
#include "platform/LogMemo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A device whose IN endpoint hands out what the input queued, at most what is asked.
struct Endpoint {
    QByteArray queued;
};

class FuzzUsbDevice : public platform::UsbDevice {
public:
    explicit FuzzUsbDevice(Endpoint &in) : in_(in) {}
    bool HasPipe(platform::UsbPipe) const override { return true; }
    int InPacketSize() const override { return 64; }
    QString Choice() const override { return QStringLiteral("fuzz device"); }
    int Send(const std::uint8_t *, int len, unsigned, platform::UsbError &err) override
    {
        err = {};
        return len;
    }
    int Receive(std::uint8_t *buf, int len, unsigned, platform::UsbError &err) override
    {
        err = {};
        const int n = std::min(len, int(in_.queued.size()));
        std::memcpy(buf, in_.queued.constData(), size_t(n));
        in_.queued.remove(0, n);
        return n;
    }
    bool ClearHalt(platform::UsbPipe, platform::UsbError &err) override
    {
        err = {};
        return true;
    }

private:
    Endpoint &in_;
};

class FuzzUsbBus : public platform::UsbBus {
public:
    explicit FuzzUsbBus(Endpoint &in) : in_(in) {}
    QStringList FindDevices(const platform::UsbIds &, platform::UsbError &err) override
    {
        err = {};
        return {QStringLiteral("/dev/bus/usb/001/002")};
    }
    std::unique_ptr<platform::UsbDevice> OpenDevice(const QString &, const platform::UsbIds &,
                                                    platform::UsbError &err) override
    {
        err = {};
        return std::make_unique<FuzzUsbDevice>(in_);
    }

private:
    Endpoint &in_;
};

// Until a receive pass takes some, the ring holds the stream's first bytes, the stage the
// next ones, the device the rest: none lost, doubled or reordered.
void checkRingHoldsStart(const FrameReceiver &rx, const QByteArray &stream)
{
    for (int i = 0; i < rx.Unread(); ++i)
        check(rx.RecBuf[size_t((rx.RecRdPtr + i) % FrameReceiver::RingSize)] == std::uint8_t(stream[i]));
}

// Input operations, by their first byte.
enum : std::uint8_t { kReceivePass = 0, kRepeatLast = 1, kPollOnly = 2, kFirstQueue = 3 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureOffscreenApp();
    if (size < 2)
        return 0;
    FakeLinkHost host;
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmUSB, QString(), 0, 1, 0);
    Endpoint in;
    auto owned = std::make_unique<UsbTransport>(std::make_unique<FuzzUsbBus>(in), platform::UsbIds{});
    UsbTransport &usb = *owned;
    link.SetTransport(std::move(owned));
    link.OpenLink();
    check(usb.IsOpen());
    link.LastCmdCode = data[0];
    host.fields.TagBlockSize = data[1];

    QByteArray last;
    QByteArray stream; // everything queued, in order
    bool passed = false; // a receive pass has taken bytes out of the ring
    std::size_t pos = 2;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        if (op == kReceivePass) {
            if (!passed)
                checkRingHoldsStart(link.Receiver, stream);
            link.ReceiveFrame();
            passed = true;
        } else if (op == kRepeatLast || op == kPollOnly) {
            const int times = pos < size ? data[pos++] + 1 : 1;
            for (int i = 0; i < times; ++i) {
                if (op == kRepeatLast) {
                    in.queued += last;
                    stream += last;
                } else {
                    usb.PollUsb();
                }
            }
        } else {
            const std::size_t n = std::min<std::size_t>(op, size - pos);
            last = QByteArray(reinterpret_cast<const char *>(data + pos), qsizetype(n));
            in.queued += last;
            stream += last;
            pos += n;
        }
        check(usb.StagedBytes() >= 0 && usb.StagedBytes() <= UsbTransport::UsbStageSize);
        const FrameReceiver &rx = link.Receiver;
        check(rx.RecWrPtr >= 0 && rx.RecWrPtr < FrameReceiver::RingSize);
        check(rx.RecRdPtr >= 0 && rx.RecRdPtr < FrameReceiver::RingSize);
        check(memo.LineCount() <= 250);
        if (!passed)
            check(link.Receiver.Unread() + usb.StagedBytes() + in.queued.size() == stream.size());
    }
    if (!passed)
        checkRingHoldsStart(link.Receiver, stream);
    return 0;
}
