/*
 * Looks up who may open a device node and turns that into advice for a user who was refused.
 * AccessOf stats the path and reports its permission bits, its group's name and whether this
 * process holds that group. The group's number stands in for its name when the group database has
 * no entry. PermissionHint suggests joining that group only when it is not root's, may read and
 * write, and is not yet held; otherwise it asks for a udev rule.
 */
#include "platform/DeviceAccess.h"

#include <QFile>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool processHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    // A count of zero or less means there is no supplementary list to search.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // The second call fills at most n entries, and only the ones it reports are searched.
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace

std::optional<DeviceAccess> AccessOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    const group *g = ::getgrgid(st.st_gid);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    return DeviceAccess{unsigned(st.st_mode) & 07777u,
                        g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid),
                        processHasGroup(st.st_gid)};
}

QString PermissionHint(const std::optional<DeviceAccess> &access, const QString &udevMatch)
{
    constexpr unsigned groupReadWrite = 0060;
    const bool joinable = access && access->group != QLatin1String("root"); // the system's, never the user's
    // Mode 0660 with group dialout not held gives the join hint; mode 0600 gives the udev hint.
    if (joinable && (access->mode & groupReadWrite) == groupReadWrite && !access->member)
        return QStringLiteral("add yourself to group %1, then log in again").arg(access->group);
    if (udevMatch.isEmpty())
        return QStringLiteral("a udev rule must give you read and write access");
    return QStringLiteral("a udev rule must give you read and write access: %1").arg(udevMatch);
}

} // namespace platform
