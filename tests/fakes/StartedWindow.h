#pragma once
// The main window started as a user starts it (TCP/IP settings confirmed), with the
// reader simulator connected to its server port as the network board.
#include "InProcessTransport.h"
#include "LinkTraffic.h"
#include "ModalDriver.h"
#include "controls/Memo.h"
#include "LinkPorts.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"

#include "ReaderDevice.h"
#include "TagText.h"
#include "Transports.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

struct StartedWindow {
    // How the simulated reader is joined to the program: in-process (no socket), or over
    // TCP as the network board that connects to the program's server port.
    enum class Wire { InProcess, Tcp };
    Wire wire = Wire::InProcess;

    QTemporaryDir dir;
    std::unique_ptr<qv5sim::ReaderDevice> reader;
    std::unique_ptr<qv5sim::TcpClientTransport> board;
    std::unique_ptr<TQV5AppForm> window;
    QByteArray requests; // every byte the program sent to the reader
    qint64 requestBytes = 0; // bytes the reader got since traffic counts
    qint64 answerBytes = 0;  // bytes the reader sent since the start
    std::unique_ptr<LinkTraffic> traffic;

    // ini: keys of section "Option" (one "key=value" a line); tags: the simulator's field.
    bool start(const QByteArray &ini, const QStringList &tags, qv5sim::ReaderOptions options = {})
    {
        // The program listens on a port of the system's choice; the reader connects once it is known.
        QFile file(dir.filePath(QStringLiteral("qv5monitor.ini")));
        file.open(QIODevice::WriteOnly);
        file.write("[Option]\nTCPPort=0\n" + ini + "\n");
        file.close();

        options.tags.clear();
        for (int i = 0; i < tags.size(); ++i) {
            QString problem;
            const auto tag = qv5sim::parseTag(tags[i], i, &problem);
            if (!tag)
                qFatal("%s", qPrintable(problem));
            options.tags.append(*tag);
        }
        reader = std::make_unique<qv5sim::ReaderDevice>(options);
        QObject::connect(reader.get(), &qv5sim::Device::transmit, [this](const QByteArray &b) { answerBytes += b.size(); });
        window = std::make_unique<TQV5AppForm>(dir.filePath(QStringLiteral("qv5monitor")));

        QTimer connectBoard; // runs inside the connect wait that follows the settings dialog
        if (wire == Wire::InProcess) {
            window->LinkTransportFactory = [this] {
                auto transport = std::make_unique<InProcessTransport>(reader.get());
                QObject::connect(transport.get(), &InProcessTransport::FarEndReceived,
                                 [this](const QByteArray &b) { noteRequest(b); });
                return transport;
            };
        } else {
            board = std::make_unique<qv5sim::TcpClientTransport>(reader.get());
            board->setRetryInterval(20);
            QObject::connect(board.get(), &qv5sim::Transport::received, [this](const QByteArray &b) { noteRequest(b); });
            connectBoard.setInterval(5);
            QObject::connect(&connectBoard, &QTimer::timeout, [this, &connectBoard] {
                if (TTComXDlg *link = window->Link(); link && ListeningPort(*link) != 0) {
                    connectBoard.stop();
                    board->start(QStringLiteral("127.0.0.1"), ListeningPort(*link));
                }
            });
            connectBoard.start();
        }
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressOk(); });
        window->show();
        if (!driver.WaitDone())
            return false;
        if (!QTest::qWaitFor([this] { return window->Timer1->isActive(); }, 5000))
            return false;
        window->Link()->fDispRecInfo = 0;
        window->Memo1->Clear();
        traffic = std::make_unique<LinkTraffic>(*window->Link());
        requestBytes = 0;
        return true;
    }

    // The requests sent since the last call, once the reader got all the program sent.
    QByteArray takeRequests()
    {
        if (traffic && !QTest::qWaitFor([this] { return requestBytes >= traffic->Sent(); }, 5000))
            QTest::qFail("the reader did not get all the program sent", __FILE__, __LINE__);
        QByteArray r = requests;
        requests.clear();
        return r;
    }

    void noteRequest(const QByteArray &bytes)
    {
        requests += bytes;
        requestBytes += bytes.size();
    }

    // Waits until the reader got every request and the program has taken in and
    // dispatched everything the reader sent, whether or not a request waited for it.
    bool answersTaken()
    {
        const TTComXDlg *link = window->Link();
        return QTest::qWaitFor([&] {
            return requestBytes >= traffic->Sent() && qint64(link->Receiver.Received()) >= answerBytes
                   && link->Receiver.Unread() == 0;
        }, 5000);
    }

    QStringList takeLog()
    {
        QStringList lines = window->Memo1->Lines();
        window->Memo1->Clear();
        return lines;
    }
};
