#pragma once
#include "platform/UsbBus.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// Byte access to a reader attached by USB: the bulk IN endpoint of its reader interface is
// the read pipe "PIPE01", the bulk OUT endpoint the write pipe "PIPE00". Transfers are
// synchronous; a read ends after ReadTimeoutMs at the latest, so a poll from the GUI
// thread never holds it up for long.
class TSPTUsbC1 {
public:
    using LogFn = std::function<void(const QString &)>;
    static constexpr unsigned ReadTimeoutMs = 10;
    static constexpr unsigned WriteTimeoutMs = 1000;

    // Opens at once, as Open does; log takes the lines for the program's log.
    TSPTUsbC1(platform::UsbBus &bus, const platform::UsbIds &ids, LogFn log);
    ~TSPTUsbC1();
    TSPTUsbC1(const TSPTUsbC1 &) = delete;
    TSPTUsbC1 &operator=(const TSPTUsbC1 &) = delete;

    // 1 when both pipes opened, else 0 (a pipe that did open stays open until Close).
    int Open();
    void Close();
    // A transfer of Write or Read that stalls its pipe is tried once more after the halt
    // is cleared (and logged); a stall that comes back counts as the device gone (Lost).
    // True when all count bytes went out; written receives the bytes sent.
    bool Write(const std::uint8_t *buf, int count, int &written);
    // The bytes read (0 when none came within the time-out, on failure, or when closed).
    // count should be a multiple of the read pipe's packet size (ReadSize).
    int Read(std::uint8_t *buf, int count);
    // The size of one read: whole packets of the read pipe, at least minimum bytes.
    int ReadSize(int minimum) const;
    // A transfer found the device gone (unplugged); cleared by Open.
    bool Lost() const { return lost_; }

    bool IsOpened() const { return opened != 0; }
    // Why the last Open failed (its first failure line); empty when it opened.
    QString Failure() const { return failure_; }
    QString DevicePath() const { return devicePath; }

private:
    bool OpenDevice();
    std::unique_ptr<platform::UsbDevice> FindDevice(const QStringList &paths, QString &name, platform::UsbError &err);
    // A line of the log that says why the device did not open; the first is kept.
    void logFailure(const QString &line);
    std::unique_ptr<platform::UsbDevice> OpenInterface(const QString &path, QString &name, platform::UsbError &err);
    // The pipe's handle (its endpoint direction), or -1.
    int OpenPipe(const char *pipeName, platform::UsbPipe pipe);
    bool GetUsbDeviceFileName(platform::UsbError &err);
    bool pipeOpen(int pipe) const { return pipe >= 0 && device; }
    // One transfer as step(done, err) -> bytes moved of the rest after done bytes, with the
    // stall handling above; err is the last step's error.
    int transfer(platform::UsbPipe pipe, const std::function<int(int, platform::UsbError &)> &step,
                 platform::UsbError &err);
    bool clearHalt(platform::UsbPipe pipe, const platform::UsbError &stall);

    platform::UsbBus &bus_;
    platform::UsbIds ids_;
    LogFn log_;

    std::unique_ptr<platform::UsbDevice> device; // the opened device; null when none
    int readPipe = -1;
    int writePipe = -1;
    QString devicePath;
    int opened = 0;
    bool lost_ = false;
    QString openedPath_;            // the device that opened
    platform::UsbError openError_; // why it did not
    QString failure_;
};
