#pragma once
#include <QString>
#include <QStringList>
#include <map>

namespace platform {

// Port names "COMn" and the devices behind them. "COMn" is /dev/ttyS(n-1) unless the
// section below of the INI file names another device, e.g. "COM5=/dev/ttyUSB0" or a
// /dev/serial/by-id path. USB serial adapters (ttyUSB, ttyACM) get a number of their own
// the first time they are seen, remembered in that section under their by-id name, so an
// adapter keeps its number when it is plugged in again (at another ttyUSB).
inline constexpr char SerialPortSection[] = "SerialPorts";

// Where the devices are looked for (a test points them at a tree of its own).
struct SerialRoots {
    QString dev = QStringLiteral("/dev");
    QString sysTty = QStringLiteral("/sys/class/tty");
};

// Port number -> device of every numbered port: the ports of the INI section and the USB
// serial adapters present. An adapter without a number gets the lowest one that is
// neither in the section nor a standard port with a UART, and is written into the
// section (a read-only INI file keeps the number for this call only).
std::map<int, QString> ComPortMap(const QString &iniPath, const SerialRoots &roots = {});

// The device of port number portNo (1-based); empty for a number below 1.
QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots = {});

// "COMn" for every port whose device exists as a serial device, by number: the
// standard ports the kernel found a UART for, the USB serial adapters, and the mapped
// devices that exist.
QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots = {});

// One line on why device could not be opened, from the system's error number: the device,
// the system's reason and what to look at ("/dev/ttyUSB0: Permission denied (group
// dialout)").
QString SerialOpenFailure(const QString &device, int error);

// The port number of a name "COMn" (the text from its fourth character on); 0 when none.
int ComPortNumber(const QString &name);

} // namespace platform
