/*
 * Adapts TSPTUsbC1 to the link transport. PollUsb reads one packet-sized block onto the end of the
 * staging buffer UsbStage, and ReadData hands out its front bytes and moves the rest up.
 * BytesReady is emitted whenever bytes stay staged. The device is built on the first Open and
 * reopened after that; a transfer that finds it lost closes it and emits LineLost.
 */
#include "link/UsbTransport.h"

#include <algorithm>
#include <cstring>

UsbTransport::UsbTransport(std::unique_ptr<platform::UsbBus> bus, const platform::UsbIds &ids, QObject *parent)
    : LinkTransport(parent), bus_(std::move(bus)), ids_(ids)
{
}

UsbTransport::~UsbTransport() = default;

void UsbTransport::Open()
{
    // Bytes staged before are dropped on each Open.
    UsbRestCnt = 0;
    if (!UsbDev)
        UsbDev = std::make_unique<TSPTUsbC1>(*bus_, ids_, [this](const QString &line) { Q_EMIT EventLog(line); });
    else
        UsbDev->Open();
    if (!UsbDev->IsOpened())
        Q_EMIT OpenFailed(UsbDev->Failure());
}

void UsbTransport::Close()
{
    if (UsbDev)
        UsbDev->Close();
    UsbRestCnt = 0;
}

int UsbTransport::Write(std::span<const std::uint8_t> bytes)
{
    if (!UsbDev)
        return 0;
    int written = 0;
    UsbDev->Write(bytes.data(), int(bytes.size()), written);
    checkLost();
    return written;
}

int UsbTransport::ReadCap() const
{
    return UsbDev ? UsbDev->ReadSize(MinReadSize) : MinReadSize;
}

int UsbTransport::PollUsb()
{
    if (!UsbDev || !UsbDev->IsOpened())
        return 0;
    const int size = UsbDev->ReadSize(MinReadSize);
    // A read happens only when a whole read fits after the staged bytes: with 64 bytes free and a
    // read size of 64 it reads, with 63 it waits.
    if (UsbStageSize - UsbRestCnt < size)
        return 0; // a full stage waits for the ring to take some
    const int n = UsbDev->Read(UsbStage.data() + UsbRestCnt, size);
    checkLost();
    // Checked again, because checkLost may have closed the device during this read.
    if (n <= 0 || !UsbDev->IsOpened())
        return 0;
    UsbRestCnt += n;
    FillRing();
    return n;
}

int UsbTransport::ReadData(std::uint8_t *buf, int n)
{
    const int take = std::min(std::max(n, 0), UsbRestCnt);
    if (take == 0)
        return 0;
    std::memcpy(buf, UsbStage.data(), size_t(take));
    // The rest moves to the front: with 100 staged and 40 taken, 60 bytes move to index 0 and the
    // count becomes 60.
    std::memmove(UsbStage.data(), UsbStage.data() + take, size_t(UsbRestCnt - take));
    UsbRestCnt -= take;
    return take;
}

void UsbTransport::ResumeReads()
{
    FillRing();
}

void UsbTransport::checkLost()
{
    // Close clears the opened state, so a loss is reported only once.
    if (!UsbDev || !UsbDev->Lost() || !UsbDev->IsOpened())
        return;
    Q_EMIT EventLog(QStringLiteral("USBデバイス (%1) が切断されました").arg(UsbDev->DevicePath()));
    Close();
    Q_EMIT LineLost();
}

void UsbTransport::FillRing()
{
    if (UsbRestCnt > 0)
        Q_EMIT BytesReady();
}
