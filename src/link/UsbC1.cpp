/*
 * Opens a USB reader through platform::UsbBus and moves bytes over its two bulk pipes. Open takes
 * the first of the matching devices whose interface opens, then checks each pipe against the
 * device path. opened becomes 1 only when the device and both pipe handles are set. Failure lines
 * go to log_, and the first of them is kept in failure_. Read and Write go through transfer, which
 * clears a stalled pipe and tries once more, and sets lost_ on a second stall or a gone device.
 */
#include "link/UsbC1.h"

#include <algorithm>
#include <cstdio>

using platform::UsbError;
using platform::UsbPipe;

namespace {

// Lines that go to standard output only, as the device driver's trace did.
void traceLine(const char *format, const QString &path)
{
    // The path is passed as local 8-bit bytes into the single %s of format; the flush makes the
    // line show at once.
    std::printf(format, path.toLocal8Bit().constData());
    std::fflush(stdout);
}

const char *pipeName(UsbPipe pipe)
{
    return pipe == UsbPipe::In ? "PIPE01" : "PIPE00";
}

QString failedToOpen(const QString &name, const UsbError &err)
{
    return QStringLiteral("Failed to open (%1) = %2 %3").arg(name).arg(err.code).arg(err.text);
}

} // namespace

TSPTUsbC1::TSPTUsbC1(platform::UsbBus &bus, const platform::UsbIds &ids, LogFn log)
    : bus_(bus), ids_(ids), log_(std::move(log))
{
    Open();
}

TSPTUsbC1::~TSPTUsbC1()
{
    Close();
}

int TSPTUsbC1::Open()
{
    // State is reset first, so a failed Open leaves opened at 0, Lost false and only this
    // attempt's failure line.
    opened = 0;
    lost_ = false;
    failure_.clear();
    OpenDevice();
    readPipe = OpenPipe(pipeName(UsbPipe::In), UsbPipe::In);
    writePipe = OpenPipe(pipeName(UsbPipe::Out), UsbPipe::Out);
    // pipeOpen also needs the device, so a pipe handle alone does not count as open.
    opened = pipeOpen(readPipe) && pipeOpen(writePipe) ? 1 : 0;
    return opened;
}

void TSPTUsbC1::Close()
{
    readPipe = -1;
    writePipe = -1;
    device.reset();
    opened = 0;
}

bool TSPTUsbC1::OpenDevice()
{
    // Any earlier device is released before the search.
    device.reset(); // its interface is claimed once only
    QString name;
    UsbError err;
    const QStringList paths = bus_.FindDevices(ids_, err);
    device = FindDevice(paths, name, err);
    // openedPath_ lets GetUsbDeviceFileName prefer this same device when the bus lists several.
    openedPath_ = device ? name : QString();
    if (device) {
        log_(QStringLiteral("DeviceName = (%1)").arg(name));
        if (const QString choice = device->Choice(); !choice.isEmpty())
            log_(choice);
    } else if (paths.isEmpty() && platform::UsbDeviceGone(err)) {
        logFailure(platform::UsbNotFoundText(ids_));
    } else {
        logFailure(failedToOpen(name, err));
    }
    // openError_ keeps the error so OpenPipe can say why no device opened.
    openError_ = err;
    return device != nullptr;
}

std::unique_ptr<platform::UsbDevice> TSPTUsbC1::FindDevice(const QStringList &paths, QString &name, UsbError &err)
{
    // The first path that opens wins; on failure, name and err hold the last path tried.
    for (const QString &path : paths)
        if (auto d = OpenInterface(path, name, err))
            return d;
    return nullptr;
}

void TSPTUsbC1::logFailure(const QString &line)
{
    // Only the first line is kept, so Failure gives the first cause and not the pipe lines that
    // follow from it.
    if (failure_.isEmpty())
        failure_ = line;
    log_(line);
}

std::unique_ptr<platform::UsbDevice> TSPTUsbC1::OpenInterface(const QString &path, QString &name, UsbError &err)
{
    name = path;
    traceLine("Attempting to open %s\n", path);
    auto d = bus_.OpenDevice(path, ids_, err);
    if (!d)
        traceLine("FAILED to open %s\n", path);
    return d;
}

bool TSPTUsbC1::GetUsbDeviceFileName(UsbError &err)
{
    const QStringList paths = bus_.FindDevices(ids_, err);
    if (paths.isEmpty())
        return false;
    // If the bus lists two devices and the opened one is second, the second is used; if it is no
    // longer listed, the first is used.
    devicePath = paths.contains(openedPath_) ? openedPath_ : paths.first();
    return true;
}

int TSPTUsbC1::OpenPipe(const char *pipeName, UsbPipe pipe)
{
    UsbError err;
    if (!GetUsbDeviceFileName(err)) {
        logFailure(QStringLiteral("Failed to GetUsbDeviceFileName[%1] %2").arg(err.code).arg(err.text));
        return -1;
    }
    const QString path = devicePath + QLatin1Char('/') + QLatin1String(pipeName);
    log_(QStringLiteral("DeviceName = (%1)").arg(path));
    if (device && device->HasPipe(pipe)) {
        log_(QStringLiteral("Opened successfully."));
        // The handle is the pipe's own enum value.
        return int(pipe);
    }
    // With a device, the pipe is missing from it; without one, OpenDevice's error says why.
    logFailure(failedToOpen(path, device ? platform::UsbPipeMissing() : openError_));
    return -1;
}

bool TSPTUsbC1::Write(const std::uint8_t *buf, int count, int &written)
{
    written = 0;
    // Nothing is sent when a pipe is closed or count is not positive; written stays 0.
    if (!pipeOpen(writePipe) || count <= 0)
        return false;
    UsbError err;
    written = transfer(UsbPipe::Out, [&](int done, UsbError &e) {
        return device->Send(buf + done, count - done, WriteTimeoutMs, e);
    }, err);
    // Success needs no error on the last step and every byte sent.
    return err.code == 0 && written == count;
}

int TSPTUsbC1::ReadSize(int minimum) const
{
    // Without a device the packet size passed is 0.
    return platform::UsbReadSize(device ? device->InPacketSize() : 0, minimum);
}

int TSPTUsbC1::Read(std::uint8_t *buf, int count)
{
    if (!pipeOpen(readPipe) || count <= 0)
        return 0;
    UsbError err;
    // Bytes that came before a failure are kept, never dropped.
    return transfer(UsbPipe::In, [&](int done, UsbError &e) {
        return device->Receive(buf + done, count - done, ReadTimeoutMs, e);
    }, err);
}

int TSPTUsbC1::transfer(UsbPipe pipe, const std::function<int(int, UsbError &)> &step, UsbError &err)
{
    // A negative step result counts as 0 bytes, so done never goes back.
    int done = std::max(step(0, err), 0);
    if (platform::UsbPipeStalled(err)) {
        const UsbError stall = err;
        if (clearHalt(pipe, stall)) {
            // The retry continues after the bytes already moved, so they are neither sent nor read
            // twice.
            done += std::max(step(done, err), 0);
            if (platform::UsbPipeStalled(err))
                log_(QStringLiteral("%1 stalled again (%2 %3): the link is lost")
                         .arg(QLatin1String(pipeName(pipe))).arg(err.code).arg(err.text));
        }
        // A stall that would not clear, or that came back, marks the link lost.
        lost_ = lost_ || platform::UsbPipeStalled(err);
    }
    // lost_ is only ever set here; Open clears it.
    lost_ = lost_ || platform::UsbDeviceGone(err);
    return done;
}

bool TSPTUsbC1::clearHalt(UsbPipe pipe, const UsbError &stall)
{
    UsbError err;
    const QString what = QStringLiteral("%1 stalled (%2 %3)").arg(QLatin1String(pipeName(pipe))).arg(stall.code).arg(stall.text);
    if (device->ClearHalt(pipe, err)) {
        log_(what + QStringLiteral(": halt cleared, trying once more"));
        return true;
    }
    log_(what + QStringLiteral(": the halt does not clear (%1 %2), the link is lost").arg(err.code).arg(err.text));
    return false;
}
