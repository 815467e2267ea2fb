#include "platform/SerialPorts.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <tuple>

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

bool isStandardPortWithUart(int portNo, const SerialRoots &roots)
{
    return portNo <= kStandardPorts && isCharDevice(standardDevice(portNo, roots)) && hasUart(portNo, roots);
}

// The device a name leads to, every link followed; empty when there is none.
QString deviceBehind(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The USB serial adapters present, ttyACM before ttyUSB, each by its number.
QStringList usbSerialDevices(const SerialRoots &roots)
{
    static const QRegularExpression name(QStringLiteral("^tty(ACM|USB)(\\d+)$"));
    struct Found {
        QString kind;
        int number;
        QString path;
    };
    std::vector<Found> found;
    const QDir dev(roots.dev);
    for (const QString &entry : dev.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const auto m = name.match(entry);
        if (m.hasMatch() && isCharDevice(dev.filePath(entry)))
            found.push_back({m.captured(1), m.captured(2).toInt(), dev.filePath(entry)});
    }
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return std::tie(a.kind, a.number) < std::tie(b.kind, b.number); });
    QStringList paths;
    for (const Found &f : found)
        paths.append(f.path);
    return paths;
}

// The name that stays with an adapter across replugging: its /dev/serial/by-id link,
// else its device.
QString adapterName(const QString &device, const SerialRoots &roots)
{
    const QString target = deviceBehind(device);
    const QDir byId(roots.dev + QStringLiteral("/serial/by-id"));
    for (const QString &entry : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (deviceBehind(byId.filePath(entry)) == target)
            return byId.filePath(entry);
    return device;
}

int lowestFreeNumber(const std::map<int, QString> &map, const SerialRoots &roots)
{
    int n = 1;
    while (map.count(n) || isStandardPortWithUart(n, roots))
        ++n;
    return n;
}

void remember(const QString &iniPath, const std::map<int, QString> &added)
{
    if (iniPath.isEmpty() || added.empty())
        return;
    WriteIniKeys(iniPath, [&added](IniFile &ini) {
        for (const auto &[n, device] : added)
            ini.WriteString(QLatin1String(SerialPortSection), QStringLiteral("COM%1").arg(n), device);
    });
}

} // namespace

QString SerialOpenFailure(const QString &device, int error)
{
    QString hint;
    switch (error) {
    case EACCES:
    case EPERM: {
        struct stat st{};
        if (::stat(QFile::encodeName(device).constData(), &st) == 0)
            if (const group *g = ::getgrgid(st.st_gid))
                hint = QStringLiteral("group %1").arg(QString::fromLocal8Bit(g->gr_name));
        break;
    }
    case EWOULDBLOCK: // the lock of another instance
        error = EBUSY;
        hint = QStringLiteral("in use by another program");
        break;
    case EBUSY:
        hint = QStringLiteral("in use by another program");
        break;
    case ENOTTY:
        hint = QStringLiteral("not a serial port");
        break;
    default:
        break;
    }
    QString line = device + QStringLiteral(": ") + qt_error_string(error);
    if (!hint.isEmpty())
        line += QStringLiteral(" (%1)").arg(hint);
    return line;
}

int ComPortNumber(const QString &name)
{
    bool ok = false;
    const int n = name.mid(3).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

std::map<int, QString> ComPortMap(const QString &iniPath, const SerialRoots &roots)
{
    std::map<int, QString> map = mappedDevices(iniPath);
    QStringList known;
    for (const auto &entry : map)
        known.append(deviceBehind(entry.second));
    std::map<int, QString> added;
    for (const QString &device : usbSerialDevices(roots)) {
        if (known.contains(deviceBehind(device)))
            continue;
        const int n = lowestFreeNumber(map, roots);
        map[n] = added[n] = adapterName(device, roots);
        known.append(deviceBehind(device));
    }
    remember(iniPath, added);
    return map;
}

QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots)
{
    if (portNo < 1)
        return {};
    const auto map = ComPortMap(iniPath, roots);
    const auto it = map.find(portNo);
    return it != map.end() ? it->second : standardDevice(portNo, roots);
}

QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots)
{
    const auto map = ComPortMap(iniPath, roots);
    std::map<int, bool> present;
    for (int n = 1; n <= kStandardPorts; ++n)
        if (!map.count(n) && isStandardPortWithUart(n, roots))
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
