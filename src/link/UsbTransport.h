#pragma once
#include "link/LinkTransport.h"
#include "link/UsbC1.h"

#include <array>
#include <memory>

// The link over a USB reader's bulk endpoints. The device is polled at the start of each
// receive pass: one read of whole packets (at least MinReadSize bytes) a poll goes into
// UsbStage when it has room for it, and from there to the receive ring, never more than
// the ring has room for. A device found gone is logged and closed (LineLost).
class UsbTransport : public LinkTransport {
    Q_OBJECT
public:
    static constexpr int MinReadSize = 64;
    static constexpr int UsbStageSize = 4096;

    UsbTransport(std::unique_ptr<platform::UsbBus> bus, const platform::UsbIds &ids, QObject *parent = nullptr);
    ~UsbTransport() override;

    // The first open creates the device object (which opens the device); later ones open it again.
    void Open() override;
    void Close() override;
    // The bytes written, 0 when the device is not open or the write failed.
    int Write(std::span<const std::uint8_t> bytes) override;
    int Read(std::uint8_t *buf, int cap) override { return ReadData(buf, cap); }
    int ReadCap() const override;
    void ResumeReads() override;
    void Poll() override { PollUsb(); }
    bool IsOpen() const override { return UsbDev && UsbDev->IsOpened(); }

    // One read of the device into the stage; the bytes read (0: none, or no device).
    int PollUsb();
    // Takes at most n staged bytes.
    int ReadData(std::uint8_t *buf, int n);
    int StagedBytes() const { return UsbRestCnt; }

private:
    void FillRing();
    // A transfer found the device gone.
    void checkLost();

    std::unique_ptr<platform::UsbBus> bus_;
    platform::UsbIds ids_;
    std::unique_ptr<TSPTUsbC1> UsbDev;
    std::array<std::uint8_t, UsbStageSize> UsbStage{};
    int UsbRestCnt = 0;
};
