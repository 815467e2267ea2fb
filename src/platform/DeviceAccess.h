#pragma once
#include <QString>
#include <optional>

namespace platform {

// Who may open a device node: its permission bits, its group and whether this process
// holds that group.
struct DeviceAccess {
    unsigned mode = 0; // permission bits of the node (0660, ...)
    QString group;
    bool member = false;
};

// The node's access; none when it cannot be looked at.
std::optional<DeviceAccess> AccessOf(const QString &path);

// What would let this user open a device that refused access: membership of its group
// when that group may read and write it, is not root's and the process lacks it ("add
// yourself to group dialout ..."); otherwise a udev rule, with udevMatch naming the device
// (its vendor and product IDs, or its kernel name).
QString PermissionHint(const std::optional<DeviceAccess> &access, const QString &udevMatch);

} // namespace platform
