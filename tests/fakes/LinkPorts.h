#pragma once
#include "link/ComXDlg.h"
#include "link/TcpServerTransport.h"

#include <QTcpServer>

// The link's TCP server transport, when it listens as server.
inline TcpServerTransport *ServerTransport(const TTComXDlg &link)
{
    return qobject_cast<TcpServerTransport *>(link.Transport());
}

// The port the link's server listens on; 0 when it does not listen.
inline quint16 ListeningPort(const TTComXDlg &link)
{
    const TcpServerTransport *server = ServerTransport(link);
    return server && server->ServerSocket1->isListening() ? server->ServerSocket1->serverPort() : 0;
}
