#pragma once
#include <QtGlobal>

#include <optional>
#include <vector>

namespace platform {

// One IPv4 address of this machine with its netmask; the first octet is the most
// significant byte (192.168.1.2 is 0xC0A80102).
struct Ipv4Entry {
    quint32 address;
    quint32 mask;
};

// The machine's IPv4 addresses with their netmasks, in interface order, without 127.0.0.1.
std::vector<Ipv4Entry> LocalIpv4Table();

// Tests replace the machine's table (127.0.0.1 is still left out); nullopt restores it.
void SetLocalIpv4TableForTest(std::optional<std::vector<Ipv4Entry>> table);

} // namespace platform
