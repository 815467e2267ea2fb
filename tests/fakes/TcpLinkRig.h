#pragma once
#include "FakeLinkHost.h"
#include "ReceiveTick.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QTemporaryDir>
#include <memory>

// A link over TCP with a fake main window and its 100 ms receive tick: as server on an
// ephemeral port, or as client of the given port. Nothing is opened yet.
struct TcpLinkRig {
    QTemporaryDir dir;
    FakeLinkHost host{dir.filePath("qv5.ini")};
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;
    std::unique_ptr<ReceiveTick> tick;

    explicit TcpLinkRig(bool server, quint16 clientPort = 0)
    {
        link = std::make_unique<TTComXDlg>(host, &memo, 0, 1, lmTCPIP, "127.0.0.1", clientPort, server ? 1 : 0, 0);
        host.attach(*link);
        link->fDispRecInfo = 0;
        tick = std::make_unique<ReceiveTick>(*link);
    }
};
