#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Port names "COMn" and the devices behind them. "COMn" is /dev/ttyS(n-1) unless the
// section below of the INI file names another device, e.g. "COM5=/dev/ttyUSB0".
inline constexpr char SerialPortSection[] = "SerialPorts";

struct SerialRoots {
    QString dev = QStringLiteral("/dev");
    QString sysTty = QStringLiteral("/sys/class/tty");
};

// The device of port number portNo (1-based); empty for a number below 1.
QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots = {});

// "COMn" for every port whose device exists as a serial device, by number: the
// standard ports the kernel found a UART for, and the mapped devices that exist.
QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots = {});

// The port number of a name "COMn" (the text from its fourth character on); 0 when none.
int ComPortNumber(const QString &name);

} // namespace platform
