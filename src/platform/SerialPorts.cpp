#include "platform/SerialPorts.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int kStandardPorts = 32;

QString standardDevice(int portNo, const SerialRoots &roots)
{
    return QStringLiteral("%1/ttyS%2").arg(roots.dev).arg(portNo - 1);
}

// Port number -> device for every "COMn" key of the INI section.
std::map<int, QString> mappedDevices(const QString &iniPath)
{
    std::map<int, QString> map;
    if (iniPath.isEmpty())
        return map;
    const IniFile ini(iniPath);
    const QString section = QLatin1String(SerialPortSection);
    for (const QString &key : ini.SectionKeys(section)) {
        const int n = ComPortNumber(key);
        const QString device = ini.ReadString(section, key, QString()).trimmed();
        if (n > 0 && key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) && !device.isEmpty())
            map[n] = device;
    }
    return map;
}

bool isCharDevice(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The kernel reports a UART type other than 0 (none) for a standard port that exists.
bool hasUart(int portNo, const SerialRoots &roots)
{
    QFile type(QStringLiteral("%1/ttyS%2/type").arg(roots.sysTty).arg(portNo - 1));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int value = type.readAll().trimmed().toInt(&ok);
    return ok && value != 0;
}

} // namespace

int ComPortNumber(const QString &name)
{
    bool ok = false;
    const int n = name.mid(3).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots)
{
    if (portNo < 1)
        return {};
    const auto map = mappedDevices(iniPath);
    const auto it = map.find(portNo);
    return it != map.end() ? it->second : standardDevice(portNo, roots);
}

QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots)
{
    const auto map = mappedDevices(iniPath);
    std::map<int, bool> present;
    for (int n = 1; n <= kStandardPorts; ++n)
        if (!map.count(n) && isCharDevice(standardDevice(n, roots)) && hasUart(n, roots))
            present[n] = true;
    for (const auto &[n, device] : map)
        if (isCharDevice(device))
            present[n] = true;
    QStringList names;
    for (const auto &entry : present)
        names.append(QStringLiteral("COM%1").arg(entry.first));
    return names;
}

} // namespace platform
