#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Which USB device is the reader: vendor and product ID from section "USB" of the INI
// file (hexadecimal, as lsusb shows them: "VendorID=04b8"). Without a vendor ID the first
// device with one vendor-specific interface holding one bulk IN and one bulk OUT
// endpoint is taken, preferring devices no kernel driver serves; a device a driver
// serves is never taken from it on such a guess.
inline constexpr char UsbSection[] = "USB";

struct UsbIds {
    int vendor = -1;  // -1: not set
    int product = -1; // -1: any product of the vendor
    bool Given() const { return vendor >= 0; }
    bool Matches(int v, int p) const { return vendor == v && (product < 0 || product == p); }
};

UsbIds ReadUsbIds(const QString &iniPath);

// A failure of the USB library: its error number and its text.
struct UsbError {
    int code = 0;
    QString text;
};

// One endpoint and one interface as the device's configuration describes them.
struct UsbEndpointDesc {
    std::uint8_t address = 0;    // bit 7 set: IN
    std::uint8_t attributes = 0; // bits 1-0: transfer type, 2 = bulk
    int maxPacketSize = 0;       // 0: not known
};

struct UsbInterfaceDesc {
    int number = 0;
    int altSetting = 0;
    std::uint8_t interfaceClass = 0; // 0xFF: vendor-specific
    std::vector<UsbEndpointDesc> endpoints;
};

// The interface that carries the reader's byte stream and its two bulk endpoints.
struct UsbPipes {
    int interfaceNumber = 0;
    int altSetting = 0;
    std::uint8_t in = 0;
    std::uint8_t out = 0;
    int inPacketSize = 0; // the IN endpoint's maximum packet size; 0: not known
};

// The size of a bulk IN read: the smallest whole number of the endpoint's packets that
// holds minimum bytes (a read of part of a packet would lose the packet's rest).
int UsbReadSize(int packetSize, int minimum);

// A device that could be the reader, as the bus lists it.
struct UsbCandidate {
    QString path;
    bool driverBound = false; // a kernel driver serves its reader interface (or that is not known)
};

// The order in which the candidates are tried: with IDs the bus order; without, the
// devices no kernel driver serves first.
void OrderUsbCandidates(std::vector<UsbCandidate> &candidates, const UsbIds &ids);

// What opening does about a kernel driver on the reader interface: claim at once (none
// bound), detach it first (the user named the device), or refuse (only a guess).
enum class UsbDriverAction { Claim, Detach, Refuse };
UsbDriverAction DriverActionFor(const UsbIds &ids, bool driverBound);

// Why the opened device was taken, for the log.
QString UsbChoiceReason(const UsbIds &ids);
// No device matched: what was looked for, for the log ("No matching USB device found ...").
QString UsbNotFoundText(const UsbIds &ids);

// The reader's interface among a device's interfaces: one holding exactly one bulk IN and
// one bulk OUT endpoint. Without IDs it must be vendor-specific and the only such one;
// with IDs (the user named the device) the first interface of that shape is taken.
std::optional<UsbPipes> PickReaderInterface(const std::vector<UsbInterfaceDesc> &interfaces, bool idsGiven);

enum class UsbPipe { In, Out };

// A device opened with its reader interface claimed.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual bool HasPipe(UsbPipe pipe) const = 0;
    // The IN endpoint's maximum packet size.
    virtual int InPacketSize() const = 0;
    // Which device this is and why it was taken (a line for the log).
    virtual QString Choice() const = 0;
    // One bulk transfer on the OUT endpoint; the bytes sent, err.code 0 on success.
    virtual int Send(const std::uint8_t *buf, int len, unsigned timeoutMs, UsbError &err) = 0;
    // One bulk transfer of at most len bytes on the IN endpoint, ending after timeoutMs at
    // the latest. A time-out is no error: the bytes that came before it are returned.
    virtual int Receive(std::uint8_t *buf, int len, unsigned timeoutMs, UsbError &err) = 0;
    // Clears the halt of a stalled endpoint; false with err when it could not.
    virtual bool ClearHalt(UsbPipe pipe, UsbError &err) = 0;
};

// The devices attached to this machine.
class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Paths (/dev/bus/usb/BBB/DDD) of the devices that can be the reader, in bus order;
    // empty with err set when there is none (a "no device" error: UsbDeviceGone) or the
    // bus cannot be read.
    virtual QStringList FindDevices(const UsbIds &ids, UsbError &err) = 0;
    // Opens the device at path and claims its reader interface; null with err on failure.
    virtual std::unique_ptr<UsbDevice> OpenDevice(const QString &path, const UsbIds &ids, UsbError &err) = 0;
};

// The error of a pipe the opened device does not have.
UsbError UsbPipeMissing();
// The error says the device is gone (unplugged).
bool UsbDeviceGone(const UsbError &err);
// The error says the endpoint stalled (it stays halted until its halt is cleared).
bool UsbPipeStalled(const UsbError &err);

// The machine's USB bus through libusb-1.0.
std::unique_ptr<UsbBus> MakeLibUsbBus();

} // namespace platform
