#pragma once
// The main window started as a TCP server that a reader connects to.
#include "BenchSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTcpServer>
#include <QTimer>

namespace bench {

// A loopback port that is free now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
