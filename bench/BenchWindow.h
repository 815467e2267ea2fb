#pragma once
// The main window started as a TCP server that a reader connects to.
#include "BenchSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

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

// Starts this program again as the peer in that role, to connect to the port; false when it
// cannot start (peer.errorString() says why).
inline bool startPeer(QProcess &peer, const char *role, quint16 port)
{
    peer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(role), QString::number(port)});
    return peer.waitForStarted();
}

// What went wrong with a peer that has ended: how it ended and its messages.
inline QString peerEnd(QProcess &peer)
{
    const QString messages = QString::fromLocal8Bit(peer.readAllStandardError()).trimmed();
    const QString end = peer.exitStatus() == QProcess::NormalExit
                            ? QStringLiteral("ended with exit code %1").arg(peer.exitCode())
                            : QStringLiteral("crashed");
    return messages.isEmpty() ? end : end + QStringLiteral(": ") + messages;
}

// Waits for the shown window to be ready, at most ten seconds. A peer that ends first closes
// the window, whose start-up would wait for the peer's connection without end.
template <typename Ready>
bool waitUntilReady(QWidget &window, QProcess &peer, Ready ready)
{
    const QMetaObject::Connection ended = QObject::connect(&peer, &QProcess::finished, &window, &QWidget::close);
    if (peer.state() == QProcess::NotRunning)
        window.close();
    const bool settled = QTest::qWaitFor([&] { return ready() || peer.state() == QProcess::NotRunning; }, 10000);
    QObject::disconnect(ended);
    return settled && ready();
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
