#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Where another program's use of a serial device shows: the process table and the
// directories of UUCP lock files (a test points them at folders of its own).
struct PortUseRoots {
    QString proc = QStringLiteral("/proc");
    QStringList lockDirs{QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
};

// Another program that uses a serial device: its name, its process id, and the lock file
// through which it shows (empty when it holds the device open).
struct PortUser {
    QString program;
    qint64 pid = 0;
    QString lockFile;
};

// The first other program found that holds device open (as fuser finds it through the
// process table) or that a UUCP lock file of the device names ("LCK..ttyUSB0", for a
// pseudo-terminal "LCK..pts_3"); nothing when there is none. This process does not
// count, nor one that also holds the master side of the pseudo-terminal device is (the
// far end of the line, as the simulator holds it), nor a lock file whose process is gone.
std::optional<PortUser> OtherUserOf(const QString &device, const PortUseRoots &roots = {});

// One line for the log: "/dev/ttyUSB0: in use by another program (minicom, pid 812; lock
// file /run/lock/LCK..ttyUSB0)".
QString PortInUse(const QString &device, const PortUser &user);

} // namespace platform
