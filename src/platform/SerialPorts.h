#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace platform {

// Port names "COMn" and the devices behind them. "COMn" is /dev/ttyS(n-1) unless the
// section below of the INI file names another device, e.g. "COM5=/dev/ttyUSB0" or a
// /dev/serial/by-id path. USB serial adapters (ttyUSB, ttyACM) get a number of their own
// the first time they are seen, remembered in that section under their by-id name, so an
// adapter keeps its number when it is plugged in again (at another ttyUSB). The key
// "Assigned" lists the ports the program numbered itself ("COM2,COM6").
inline constexpr char SerialPortSection[] = "SerialPorts";
inline constexpr char AssignedPortsKey[] = "Assigned";

// Where the devices are looked for (a test points them at a tree of its own).
struct SerialRoots {
    QString dev = QStringLiteral("/dev");
    QString sysTty = QStringLiteral("/sys/class/tty");
};

// The numbered ports of one program run. A USB serial adapter without a number gets the
// lowest one that is neither taken (in the section, or dealt earlier in this run) nor a
// standard port with a UART, and keeps it for the run: when the INI file cannot be written
// the numbers are held here and the log is told so once. A number stays with its adapter
// while the adapter is away, so no other device is ever opened under it. An entry this
// program stored under a device name (the adapter had no /dev/serial/by-id link yet) moves
// to the by-id name once that link exists.
class SerialPortMap {
public:
    QString IniPath; // empty: no section, nothing stored
    SerialRoots Roots;
    // Where the one line about numbers that cannot be stored goes.
    std::function<void(const QString &)> Log;

    // Port number -> device of every numbered port.
    std::map<int, QString> Ports();
    // The device of port number portNo (1-based); empty for a number below 1.
    QString Device(int portNo);
    // "COMn" for every port whose device exists as a serial device, by number: the
    // standard ports the kernel found a UART for, the USB serial adapters, and the mapped
    // devices that exist.
    QStringList Names();

private:
    bool dealtHere(int portNo) const { return dealt_.count(portNo) != 0; }
    // The entries that moved to a by-id name.
    std::map<int, QString> moveToByIdNames(std::map<int, QString> &map, const QStringList &assigned);
    // Numbers for the adapters present that have none, added to added and assigned.
    void numberNewAdapters(std::map<int, QString> &map, QStringList &assigned, std::map<int, QString> &added);
    void store(const std::map<int, QString> &entries, const QStringList &assigned);

    std::map<int, QString> dealt_; // numbers this run gave to adapters
    bool saidUnstored_ = false;
};

// One listing of a run of its own (no numbers kept from earlier listings).
std::map<int, QString> ComPortMap(const QString &iniPath, const SerialRoots &roots = {});
QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots = {});
QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots = {});

// One line on why device could not be opened, from the system's error number: the device,
// the system's reason and what to look at ("/dev/ttyUSB0: Permission denied (add yourself
// to group dialout, then log in again)").
QString SerialOpenFailure(const QString &device, int error);

// The port number of a name "COMn" (the text from its fourth character on); 0 when none.
int ComPortNumber(const QString &name);

} // namespace platform
