#pragma once
// The main window started as a TCP server that a reader connects to.
#include "BenchSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTcpServer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// A loopback port that is free now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A socket connected to the loopback port once something listens there, as the network
// board connects (no delay of small writes).
inline int connectWhenListening(quint16 port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (;;) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            const int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return s;
        }
        close(s);
        const timespec retry{0, 20 * 1000 * 1000};
        nanosleep(&retry, nullptr);
    }
}

// The program's INI file in folder: TCP server on port.
inline void writeServerIni(const QString &folder, quint16 port)
{
    QFile ini(folder + QStringLiteral("/qv5monitor.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Option]\nTCPPort=%1\n").arg(port).toLatin1());
}

// Confirms the TCP/IP settings dialog of the start-up as soon as it shows.
class SettingsConfirmer {
public:
    SettingsConfirmer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget())
                if (auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))) {
                    timer_.stop();
                    ok->click();
                }
        });
        timer_.start(1);
    }

private:
    QTimer timer_;
};

} // namespace bench
