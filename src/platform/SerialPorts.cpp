/*
 * Works out which device each COMn port means: a number the INI section maps, a number for a USB
 * serial adapter that has none yet, or otherwise /dev/ttyS(n-1). Every SerialPortMap query first
 * runs Ports. Ports merges the section with the numbers dealt this run, moves the device-named
 * entries it numbered itself to their by-id names, numbers new adapters and writes back only those
 * changes. dealt_ carries numbers across calls on one object, while each free function uses a
 * fresh object.
 */
#include "platform/SerialPorts.h"

#include "platform/DeviceAccess.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <tuple>

namespace platform {

namespace {

constexpr int kStandardPorts = 32;

QString standardDevice(int portNo, const SerialRoots &roots)
{
    // Port 1 is ttyS0, so COM3 is <dev>/ttyS2.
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
        // ComPortNumber reads from the fourth character on, so the COM prefix is checked here:
        // "Assigned" gives 0, "COM5" gives 5, "COMx" is skipped, and a key with an empty value
        // maps nothing.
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
    // A missing file, text that is no integer, or 0 all mean that there is no UART.
    return ok && value != 0;
}

bool isStandardPortWithUart(int portNo, const SerialRoots &roots)
{
    // Numbers above 32 never count as standard ports, and no files are checked for them.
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
    // Sorted by kind text, then by number: ttyACM0, ttyUSB2, ttyUSB10, where plain name order
    // would put ttyUSB10 before ttyUSB2.
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return std::tie(a.kind, a.number) < std::tie(b.kind, b.number); });
    QStringList paths;
    for (const Found &f : found)
        paths.append(f.path);
    return paths;
}

// The /dev/serial/by-id name of an existing device; empty when it has none.
QString byIdName(const QString &device, const SerialRoots &roots)
{
    const QString target = deviceBehind(device);
    if (target.isEmpty())
        return {};
    const QDir byId(roots.dev + QStringLiteral("/serial/by-id"));
    // Links are compared by the device they resolve to; the first by-id name in name order that
    // leads to the same device wins.
    for (const QString &entry : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (deviceBehind(byId.filePath(entry)) == target)
            return byId.filePath(entry);
    return {};
}

bool isByIdName(const QString &name, const SerialRoots &roots)
{
    return name.startsWith(roots.dev + QStringLiteral("/serial/by-id/"));
}

// The name that stays with an adapter across replugging: its by-id name, else its device.
QString adapterName(const QString &device, const SerialRoots &roots)
{
    const QString byId = byIdName(device, roots);
    return byId.isEmpty() ? device : byId;
}

int lowestFreeNumber(const std::map<int, QString> &map, const SerialRoots &roots)
{
    int n = 1;
    // Example: COM1 and COM2 are mapped and ttyS2 has a nonzero UART type, so 1 and 2 are taken, 3
    // is a standard port, and 4 is chosen.
    while (map.count(n) || isStandardPortWithUart(n, roots))
        ++n;
    return n;
}

QString portName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

// The ports of the section the program numbered itself.
QStringList assignedPorts(const QString &iniPath)
{
    if (iniPath.isEmpty())
        return {};
    const QString list = IniFile(iniPath).ReadString(QLatin1String(SerialPortSection),
                                                     QLatin1String(AssignedPortsKey), QString());
    // A missing key gives an empty list, and empty parts such as the one in "COM2,,COM6" are
    // dropped.
    return list.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

SerialPortMap oneListing(const QString &iniPath, const SerialRoots &roots)
{
    // A fresh map has no dealt numbers and no Log, so a file that cannot be written goes
    // unreported.
    SerialPortMap map;
    map.IniPath = iniPath;
    map.Roots = roots;
    return map;
}

} // namespace

std::map<int, QString> SerialPortMap::Ports()
{
    std::map<int, QString> map = mappedDevices(IniPath);
    for (const auto &[n, name] : dealt_)
        map[n] = name; // this run's numbers hold whatever the file says
    QStringList assigned = assignedPorts(IniPath);
    // changed starts with the moved entries and numberNewAdapters adds the new ones; only these
    // are written, together with the Assigned list.
    std::map<int, QString> changed = moveToByIdNames(map, assigned);
    numberNewAdapters(map, assigned, changed);
    store(changed, assigned);
    return map;
}

// An adapter numbered under its device name takes its by-id name once it has one.
std::map<int, QString> SerialPortMap::moveToByIdNames(std::map<int, QString> &map, const QStringList &assigned)
{
    std::map<int, QString> moved;
    for (auto &[n, name] : map) {
        // Entries that were neither dealt this run nor listed in Assigned keep the name the
        // section gives them, and so do names already below by-id.
        if ((!dealtHere(n) && !assigned.contains(portName(n))) || isByIdName(name, Roots))
            continue;
        if (const QString byId = byIdName(name, Roots); !byId.isEmpty()) {
            name = moved[n] = byId;
            // dealt_ must follow the move, or the next Ports call would lay the old device name
            // over the entry again.
            if (dealtHere(n))
                dealt_[n] = byId;
        }
    }
    return moved;
}

void SerialPortMap::numberNewAdapters(std::map<int, QString> &map, QStringList &assigned,
                                      std::map<int, QString> &added)
{
    QStringList known;
    // Names are compared by the device they resolve to, so a by-id entry matches its ttyUSB; a
    // missing device resolves to empty and matches no present one.
    for (const auto &entry : map)
        known.append(deviceBehind(entry.second));
    for (const QString &device : usbSerialDevices(Roots)) {
        const QString target = deviceBehind(device);
        if (known.contains(target))
            continue;
        // map gains each number before the next adapter is handled, so two new adapters get
        // different numbers.
        const int n = lowestFreeNumber(map, Roots);
        map[n] = dealt_[n] = added[n] = adapterName(device, Roots);
        known.append(target);
        if (!assigned.contains(portName(n)))
            assigned.append(portName(n));
    }
}

void SerialPortMap::store(const std::map<int, QString> &entries, const QStringList &assigned)
{
    // With no changes nothing is written, so a plain listing leaves the file untouched.
    if (IniPath.isEmpty() || entries.empty())
        return;
    QString why = QStringLiteral("the file cannot be written");
    // When PrepareIniSave declines, the default reason stays and the numbers are held only in
    // dealt_.
    if (PrepareIniSave(IniPath)) {
        why = WriteIniKeys(IniPath, [&](IniFile &ini) {
            const QString section = QLatin1String(SerialPortSection);
            for (const auto &[n, device] : entries)
                ini.WriteString(section, portName(n), device);
            ini.WriteString(section, QLatin1String(AssignedPortsKey), assigned.join(QLatin1Char(',')));
        });
        if (why.isEmpty())
            return;
    }
    // The message is given once per object, and it is marked as given only when a Log exists to
    // receive it.
    if (saidUnstored_ || !Log)
        return;
    saidUnstored_ = true;
    Log(QStringLiteral("%1: COM port numbers cannot be stored (%2); they hold until the program ends")
            .arg(IniPath, why));
}

QString SerialPortMap::Device(int portNo)
{
    if (portNo < 1)
        return {};
    const auto map = Ports();
    const auto it = map.find(portNo);
    // An unmapped number falls back to ttyS(n-1) whether or not that device exists; Ports may
    // number and store new adapters first.
    return it != map.end() ? it->second : standardDevice(portNo, Roots);
}

QStringList SerialPortMap::Names()
{
    const auto map = Ports();
    std::map<int, bool> present;
    // A standard number that the section maps is judged only by its mapped device, not by the UART
    // of its ttyS.
    for (int n = 1; n <= kStandardPorts; ++n)
        if (!map.count(n) && isStandardPortWithUart(n, Roots))
            present[n] = true;
    for (const auto &[n, device] : map)
        if (isCharDevice(device))
            present[n] = true;
    QStringList names;
    for (const auto &entry : present)
        names.append(portName(entry.first));
    return names;
}

std::map<int, QString> ComPortMap(const QString &iniPath, const SerialRoots &roots)
{
    return oneListing(iniPath, roots).Ports();
}

QString ComPortDevice(int portNo, const QString &iniPath, const SerialRoots &roots)
{
    return oneListing(iniPath, roots).Device(portNo);
}

QStringList ComPortNames(const QString &iniPath, const SerialRoots &roots)
{
    return oneListing(iniPath, roots).Names();
}

QString SerialOpenFailure(const QString &device, int error)
{
    QString hint;
    switch (error) {
    case EACCES:
    case EPERM: {
        const QFileInfo node(QFileInfo(device).canonicalFilePath());
        // The rule names the device the path resolves to; a path that cannot be resolved falls
        // back to its own file name.
        const QString name = node.fileName().isEmpty() ? QFileInfo(device).fileName() : node.fileName();
        hint = PermissionHint(AccessOf(device), QStringLiteral("KERNEL==\"%1\"").arg(name));
        break;
    }
    case EWOULDBLOCK: // the lock of another instance
        // Reporting it as EBUSY makes the system's text read the same as in the busy case.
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
    // There is no prefix check: "COM12" gives 12, "COM0" and "COM-3" give 0, and "XYZ7" gives 7.
    const int n = name.mid(3).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace platform
