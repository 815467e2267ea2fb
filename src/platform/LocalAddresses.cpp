/*
 * Lists this machine's IPv4 addresses with their netmasks from Qt's interface list, or from a
 * table a test has set, and drops the loopback address from either source before returning.
 */
#include "platform/LocalAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace platform {
namespace {
constexpr quint32 kLoopback = 0x7F000001; // 127.0.0.1

// When set, LocalIpv4Table reads this instead of the interfaces until it is reset to nullopt.
std::optional<std::vector<Ipv4Entry>> testTable;

std::vector<Ipv4Entry> SystemTable()
{
    std::vector<Ipv4Entry> table;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                table.push_back({entry.ip().toIPv4Address(), entry.netmask().toIPv4Address()});
        }
    }
    return table;
}
} // namespace

std::vector<Ipv4Entry> LocalIpv4Table()
{
    std::vector<Ipv4Entry> table = testTable ? *testTable : SystemTable();
    std::erase_if(table, [](const Ipv4Entry &e) { return e.address == kLoopback; });
    return table;
}

void SetLocalIpv4TableForTest(std::optional<std::vector<Ipv4Entry>> table)
{
    testTable = std::move(table);
}

} // namespace platform
