/*
 * Finds and opens the reader on the USB bus through libusb. FindDevices and OpenDevice both walk
 * the device list with forEachDevice. readerPipes filters each device by the INI IDs, and
 * PickReaderInterface picks the interface with one bulk IN and one bulk OUT endpoint. OpenDevice
 * then asks DriverActionFor what to do about a kernel driver, claims the interface and wraps the
 * handle in LibUsbDevice. The bus and every opened device share one Session, so the libusb context
 * outlives any device still open. The free functions hold the selection rules and need no
 * hardware.
 */
#include "platform/UsbBus.h"

#include "platform/DeviceAccess.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <libusb.h>
#include <set>

namespace platform {

namespace {

constexpr std::uint8_t kVendorClass = 0xFF;
constexpr std::uint8_t kBulk = 2;

// A hexadecimal ID of 16 bits ("04b8" or "0x04B8"); -1 when absent or no such number.
int readId(const IniFile &ini, const char *key)
{
    QString text = ini.ReadString(QLatin1String(UsbSection), QLatin1String(key), QString()).trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // Values above 0xFFFF are rejected, so "10000" gives -1, as an empty or non-hexadecimal text
    // does.
    return ok && value <= 0xFFFF ? int(value) : -1;
}

std::optional<UsbPipes> bulkPair(const UsbInterfaceDesc &itf)
{
    // in and out stay 0 until a bulk endpoint of that direction is found; 0 later means the pipe
    // is missing.
    UsbPipes pipes{itf.number, itf.altSetting};
    int ins = 0, outs = 0;
    for (const UsbEndpointDesc &e : itf.endpoints) {
        // Bits 1-0 give the transfer type; only bulk (2) counts, so interrupt and isochronous
        // endpoints are skipped.
        if ((e.attributes & 0x03) != kBulk)
            continue;
        if (e.address & 0x80) {
            ++ins;
            pipes.in = e.address;
            pipes.inPacketSize = e.maxPacketSize;
        } else {
            ++outs;
            pipes.out = e.address;
        }
    }
    // Exactly one of each is required: an interface with two bulk IN endpoints is rejected rather
    // than having one picked from it.
    if (ins == 1 && outs == 1)
        return pipes;
    return std::nullopt;
}

UsbError libusbError(int code)
{
    return {code, QString::fromUtf8(libusb_strerror(code))};
}

// One libusb session, shared by the bus and the devices it opened.
struct Session {
    libusb_context *ctx = nullptr;
    int error = 0;
    // The init result is kept so that libusb_exit runs only for a context that was created, and so
    // that forEachDevice can report the failure on every call.
    Session() { error = libusb_init(&ctx); }
    ~Session()
    {
        if (error == 0)
            libusb_exit(ctx);
    }
    // Copying is deleted so only one object ever exits the context; sharing goes through
    // shared_ptr.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

QString pathOf(libusb_device *d)
{
    // The path uses three-digit bus and address numbers: bus 1, address 5 give
    // /dev/bus/usb/001/005.
    return QStringLiteral("/dev/bus/usb/%1/%2")
        .arg(libusb_get_bus_number(d), 3, 10, QLatin1Char('0'))
        .arg(libusb_get_device_address(d), 3, 10, QLatin1Char('0'));
}

std::vector<UsbInterfaceDesc> interfacesOf(libusb_device *d)
{
    libusb_config_descriptor *cfg = nullptr;
    // Falls back to the first configuration when the active one cannot be read; a device with
    // neither yields no interfaces and so never becomes a candidate.
    if (libusb_get_active_config_descriptor(d, &cfg) != 0 && libusb_get_config_descriptor(d, 0, &cfg) != 0)
        return {};
    std::vector<UsbInterfaceDesc> list;
    for (int i = 0; i < cfg->bNumInterfaces; ++i) {
        const libusb_interface &itf = cfg->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor &alt = itf.altsetting[a];
            UsbInterfaceDesc desc{alt.bInterfaceNumber, alt.bAlternateSetting, alt.bInterfaceClass, {}};
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor &ep = alt.endpoint[e];
                // Only bits 10-0 hold the packet size, so the higher bits are masked off: 0x0840
                // gives 64.
                desc.endpoints.push_back({ep.bEndpointAddress, ep.bmAttributes, ep.wMaxPacketSize & 0x7FF});
            }
            list.push_back(std::move(desc));
        }
    }
    libusb_free_config_descriptor(cfg);
    return list;
}

std::optional<UsbPipes> readerPipes(libusb_device *d, const UsbIds &ids)
{
    libusb_device_descriptor dd{};
    if (libusb_get_device_descriptor(d, &dd) != 0)
        return std::nullopt;
    // Without IDs every device is considered, and the interface rule alone decides.
    if (ids.Given() && !ids.Matches(dd.idVendor, dd.idProduct))
        return std::nullopt;
    return PickReaderInterface(interfacesOf(d), ids.Given());
}

bool driverActive(libusb_device_handle *handle, int interfaceNumber)
{
    // Only 1 counts as bound; 0 and any error code both read as unbound.
    return libusb_kernel_driver_active(handle, interfaceNumber) == 1;
}

// Whether a kernel driver serves the interface; a device that does not open counts as served.
bool driverBound(libusb_device *d, int interfaceNumber)
{
    libusb_device_handle *handle = nullptr;
    if (libusb_open(d, &handle) != 0)
        return true;
    const bool bound = driverActive(handle, interfaceNumber);
    libusb_close(handle);
    return bound;
}

QString choiceLine(libusb_device *d, const UsbIds &ids)
{
    libusb_device_descriptor dd{};
    libusb_get_device_descriptor(d, &dd);
    return QStringLiteral("%1 %2:%3 %4")
        .arg(pathOf(d))
        .arg(dd.idVendor, 4, 16, QLatin1Char('0'))
        .arg(dd.idProduct, 4, 16, QLatin1Char('0'))
        .arg(UsbChoiceReason(ids));
}

// The udev keys that name this kind of device: its vendor and product IDs.
QString udevMatch(libusb_device *d)
{
    libusb_device_descriptor dd{};
    if (libusb_get_device_descriptor(d, &dd) != 0)
        return QString();
    return QStringLiteral("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%1\", ATTR{idProduct}==\"%2\"")
        .arg(dd.idVendor, 4, 16, QLatin1Char('0'))
        .arg(dd.idProduct, 4, 16, QLatin1Char('0'));
}

// Holds an open handle with the reader interface claimed; the destructor releases and closes it,
// and the shared Session keeps the libusb context alive until then.
class LibUsbDevice : public UsbDevice {
public:
    LibUsbDevice(std::shared_ptr<Session> session, libusb_device_handle *handle, const UsbPipes &pipes,
                 QString choice)
        : session_(std::move(session)), handle_(handle), pipes_(pipes), choice_(std::move(choice))
    {
    }
    ~LibUsbDevice() override
    {
        libusb_release_interface(handle_, pipes_.interfaceNumber);
        libusb_close(handle_);
    }

    // An endpoint address of 0 means the interface had no such pipe.
    bool HasPipe(UsbPipe pipe) const override { return (pipe == UsbPipe::In ? pipes_.in : pipes_.out) != 0; }
    int InPacketSize() const override { return pipes_.inPacketSize; }
    QString Choice() const override { return choice_; }

    int Send(const std::uint8_t *buf, int len, unsigned timeoutMs, UsbError &err) override
    {
        // libusb does not write to an OUT buffer; it only lacks the const.
        return transfer(pipes_.out, const_cast<std::uint8_t *>(buf), len, timeoutMs, err);
    }

    int Receive(std::uint8_t *buf, int len, unsigned timeoutMs, UsbError &err) override
    {
        const int moved = transfer(pipes_.in, buf, len, timeoutMs, err);
        // A timed-out IN transfer still returns the bytes that arrived before it, so the time-out
        // is cleared and only the count is kept.
        if (err.code == LIBUSB_ERROR_TIMEOUT)
            err = {};
        return moved;
    }

    bool ClearHalt(UsbPipe pipe, UsbError &err) override
    {
        const int rc = libusb_clear_halt(handle_, pipe == UsbPipe::In ? pipes_.in : pipes_.out);
        err = rc == 0 ? UsbError{} : libusbError(rc);
        return rc == 0;
    }

private:
    int transfer(std::uint8_t endpoint, std::uint8_t *buf, int len, unsigned timeoutMs, UsbError &err)
    {
        int moved = 0;
        // The count and the error are returned together, so a transfer cut short reports both what
        // moved and why it stopped.
        const int rc = libusb_bulk_transfer(handle_, endpoint, buf, len, &moved, timeoutMs);
        err = rc == 0 ? UsbError{} : libusbError(rc);
        return moved;
    }

    std::shared_ptr<Session> session_;
    libusb_device_handle *handle_;
    UsbPipes pipes_;
    QString choice_;
};

class LibUsbBus : public UsbBus {
public:
    LibUsbBus() : session_(std::make_shared<Session>()) {}

    QStringList FindDevices(const UsbIds &ids, UsbError &err) override
    {
        std::vector<UsbCandidate> candidates;
        err = forEachDevice([&](libusb_device *d) {
            if (const auto pipes = readerPipes(d, ids))
                candidates.push_back({pathOf(d), !ids.Given() && driverBound(d, pipes->interfaceNumber)});
            // Returning false lets the walk visit every device.
            return false;
        });
        // A bus read error is kept as it is; only a clean scan that found nothing becomes a
        // no-device error, which UsbDeviceGone recognises.
        if (err.code == 0 && candidates.empty())
            err = {LIBUSB_ERROR_NO_DEVICE, QStringLiteral("No matching device")};
        OrderUsbCandidates(candidates, ids);
        QStringList paths;
        for (const UsbCandidate &c : candidates)
            paths.append(c.path);
        return paths;
    }

    std::unique_ptr<UsbDevice> OpenDevice(const QString &path, const UsbIds &ids, UsbError &err) override
    {
        std::unique_ptr<UsbDevice> opened;
        bool seen = false;
        UsbError openError;
        const UsbError busError = forEachDevice([&](libusb_device *d) {
            // A device is matched by path and must still pass the reader test, so a path now held
            // by some other kind of device does not open.
            const auto pipes = pathOf(d) == path ? readerPipes(d, ids) : std::nullopt;
            if (!pipes)
                return false;
            seen = true;
            opened = open(d, *pipes, ids, openError);
            // The walk stops at the first reader at that path, whether opening it succeeded or
            // not.
            return true;
        });
        // A bus error takes precedence, then no reader at that path, then the open's own result,
        // which is empty on success.
        err = busError.code != 0 ? busError : !seen ? libusbError(LIBUSB_ERROR_NO_DEVICE) : openError;
        return opened;
    }

private:
    // Runs fn on each attached device until it returns true; the error of the bus read.
    template <typename Fn>
    UsbError forEachDevice(Fn fn)
    {
        if (session_->error != 0)
            return libusbError(session_->error);
        libusb_device **list = nullptr;
        const ssize_t n = libusb_get_device_list(session_->ctx, &list);
        if (n < 0)
            return libusbError(int(n));
        for (ssize_t i = 0; i < n; ++i)
            if (fn(list[i]))
                break;
        // Passing 1 also drops the list's references to the devices once the walk is done.
        libusb_free_device_list(list, 1);
        return {};
    }

    std::unique_ptr<UsbDevice> open(libusb_device *d, const UsbPipes &pipes, const UsbIds &ids, UsbError &err)
    {
        libusb_device_handle *handle = nullptr;
        if (const int rc = libusb_open(d, &handle); rc != 0) {
            err = libusbError(rc);
            if (rc == LIBUSB_ERROR_ACCESS)
                err.text += QStringLiteral(" (%1)").arg(PermissionHint(AccessOf(pathOf(d)), udevMatch(d)));
            return nullptr;
        }
        switch (DriverActionFor(ids, driverActive(handle, pipes.interfaceNumber))) {
        case UsbDriverAction::Refuse:
            err = {LIBUSB_ERROR_BUSY, QStringLiteral("a kernel driver serves this device; VendorID in the INI "
                                                     "file names the reader")};
            libusb_close(handle);
            return nullptr;
        case UsbDriverAction::Detach:
            libusb_set_auto_detach_kernel_driver(handle, 1); // not every system has it; a claim says so
            break;
        case UsbDriverAction::Claim:
            break;
        }
        int rc = libusb_claim_interface(handle, pipes.interfaceNumber);
        // Alternate setting 0 is selected by the claim itself, so only other settings are set; a
        // failed selection releases the claim before the close below.
        if (rc == 0 && pipes.altSetting != 0) {
            rc = libusb_set_interface_alt_setting(handle, pipes.interfaceNumber, pipes.altSetting);
            if (rc != 0)
                libusb_release_interface(handle, pipes.interfaceNumber);
        }
        if (rc != 0) {
            err = libusbError(rc);
            libusb_close(handle);
            return nullptr;
        }
        err = {};
        // The log line is built here, while d is still valid inside the device list.
        return std::make_unique<LibUsbDevice>(session_, handle, pipes, choiceLine(d, ids));
    }

    std::shared_ptr<Session> session_;
};

} // namespace

UsbIds ReadUsbIds(const QString &iniPath)
{
    // No INI path means no IDs, so the guessing rule applies.
    if (iniPath.isEmpty())
        return {};
    const IniFile ini(iniPath);
    UsbIds ids{readId(ini, "VendorID"), readId(ini, "ProductID")};
    // A product ID without a vendor ID is dropped, so Matches and the log texts never see a
    // product alone.
    if (!ids.Given())
        ids.product = -1;
    return ids;
}

std::optional<UsbPipes> PickReaderInterface(const std::vector<UsbInterfaceDesc> &interfaces, bool idsGiven)
{
    std::optional<UsbPipes> first;
    // Interface numbers are counted, not alternate settings, so several alternate settings of one
    // interface still count as one.
    std::set<int> numbers; // vendor interfaces of that shape
    for (const UsbInterfaceDesc &itf : interfaces) {
        if (!idsGiven && itf.interfaceClass != kVendorClass)
            continue;
        const auto pipes = bulkPair(itf);
        if (!pipes)
            continue;
        // With IDs the first interface of that shape is taken at once, whatever its class.
        if (idsGiven)
            return pipes;
        if (!first)
            first = pipes;
        numbers.insert(itf.number);
    }
    // Two different vendor interfaces of this shape make the guess ambiguous, so none is picked.
    return numbers.size() == 1 ? first : std::nullopt;
}

UsbError UsbPipeMissing()
{
    return libusbError(LIBUSB_ERROR_NOT_FOUND);
}

bool UsbDeviceGone(const UsbError &err)
{
    return err.code == LIBUSB_ERROR_NO_DEVICE;
}

bool UsbPipeStalled(const UsbError &err)
{
    return err.code == LIBUSB_ERROR_PIPE;
}

int UsbReadSize(int packetSize, int minimum)
{
    if (packetSize <= 0)
        return minimum;
    // Rounds up to whole packets and reads at least one byte: packet 64 with minimum 100 gives
    // 128, and minimum 0 gives 64.
    return (std::max(minimum, 1) + packetSize - 1) / packetSize * packetSize;
}

void OrderUsbCandidates(std::vector<UsbCandidate> &candidates, const UsbIds &ids)
{
    if (ids.Given())
        return;
    // Unbound devices move to the front, and each group keeps its bus order.
    std::stable_partition(candidates.begin(), candidates.end(), [](const UsbCandidate &c) { return !c.driverBound; });
}

UsbDriverAction DriverActionFor(const UsbIds &ids, bool driverBound)
{
    if (!driverBound)
        return UsbDriverAction::Claim;
    // A bound driver is detached only when the user named the device; a guessed device is refused.
    return ids.Given() ? UsbDriverAction::Detach : UsbDriverAction::Refuse;
}

// What a device must have to be taken for the reader without IDs.
const QLatin1String kGuessedReader(
    "vendor-specific interface of one bulk IN and one bulk OUT endpoint that no kernel driver serves");

QString UsbChoiceReason(const UsbIds &ids)
{
    if (ids.Given() && ids.product >= 0)
        return QStringLiteral("taken: VendorID and ProductID of the INI file");
    if (ids.Given())
        return QStringLiteral("taken: VendorID of the INI file");
    return QStringLiteral("taken without VendorID in the INI file: the first device with one %1").arg(kGuessedReader);
}

QString UsbNotFoundText(const UsbIds &ids)
{
    // Four lowercase hexadecimal digits, as lsusb prints them: 0x4b8 gives "04b8".
    const auto hex = [](int id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); };
    if (ids.Given() && ids.product >= 0)
        return QStringLiteral("No matching USB device found (VendorID %1, ProductID %2 from the INI file)")
            .arg(hex(ids.vendor), hex(ids.product));
    if (ids.Given())
        return QStringLiteral("No matching USB device found (VendorID %1 from the INI file, any ProductID)")
            .arg(hex(ids.vendor));
    return QStringLiteral("No matching USB device found (no VendorID in the INI file: looked for a device with one %1)")
        .arg(kGuessedReader);
}

std::unique_ptr<UsbBus> MakeLibUsbBus()
{
    return std::make_unique<LibUsbBus>();
}

} // namespace platform
