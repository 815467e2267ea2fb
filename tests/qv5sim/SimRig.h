#pragma once
// A reader simulator behind a real loopback TCP connection, and the host's
// end of that connection, for the simulator's own tests.
#include "Frame.h"
#include "GateDevice.h"
#include "ReaderDevice.h"
#include "TagText.h"
#include "Transports.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace simtest {

using namespace qv5sim;

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline TagConfig tagOf(const char *text)
{
    QString problem;
    const auto cfg = parseTag(QString::fromLatin1(text), 0, &problem);
    if (!cfg)
        qFatal("%s", qPrintable(problem));
    return *cfg;
}

// Runs the event loop until pred() holds, sleeping while no event comes;
// false when ms pass first.
template <typename Pred>
bool waitUntil(Pred pred, int ms = 5000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!pred()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A frame as text: the status character, then the data bytes in hex, e.g. "0 90 31 32 35".
inline QString text(const Frame &f)
{
    const QByteArray data = f.data.toHex(' ').toUpper();
    return QString(QChar(f.code)) + (data.isEmpty() ? QString() : QStringLiteral(" ") + QString::fromLatin1(data));
}

// The host's side of one connection: sends requests, collects answer frames.
class HostEnd {
public:
    explicit HostEnd(QTcpSocket &socket)
        : m_socket(socket)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = m_socket.readAll();
            raw += bytes;
            m_decoder.feed(bytes, [this](const FrameDecoder::Event &e) {
                QVERIFY2(e.kind == FrameDecoder::Kind::Good, "the simulator sent a broken frame");
                frames.append(e.frame);
            });
        });
    }

    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    void send(char code, const QByteArray &data, quint8 id = 0)
    {
        sendRaw(encodeFrame(id, quint8(code), data));
    }

    bool waitFor(int count, int ms = 5000)
    {
        return waitUntil([&] { return frames.size() >= count; }, ms);
    }

    // Sends one request and returns its first answer as text ("" when none came).
    QString ask(char code, const QByteArray &data, quint8 id = 0)
    {
        frames.clear();
        send(code, data, id);
        return waitFor(1) ? text(frames.takeFirst()) : QString();
    }

    QString ask(char code, const char *hexData, quint8 id = 0)
    {
        return ask(code, hex(hexData), id);
    }

    // As ask(), but the answer is the first ACK or NACK: tag frames that an
    // automatic mode sends meanwhile are passed over.
    QString reply(char code, const char *hexData)
    {
        frames.clear();
        send(code, hex(hexData));
        QString found;
        const bool answered = waitUntil([this, &found] {
            while (found.isEmpty() && !frames.isEmpty()) {
                const Frame f = frames.takeFirst();
                if (f.code == '0' || f.code == '1')
                    found = text(f);
            }
            return !found.isEmpty();
        }, 5000);
        return answered ? found : QString();
    }

    // Every frame received so far as text, and forget them.
    QStringList takeAll()
    {
        QStringList out;
        for (const Frame &f : std::as_const(frames))
            out.append(text(f));
        frames.clear();
        return out;
    }

    QList<Frame> frames;
    QByteArray raw;

private:
    QTcpSocket &m_socket;
    FrameDecoder m_decoder;
};

// One request of a transcript and the answer it must get.
struct Step {
    char code;
    const char *request;
    const char *answer;
};

// A reader whose automatic modes and loops cycle every few milliseconds.
inline ReaderOptions fastCycles(int ms = 5)
{
    ReaderOptions options;
    options.pollUnitMs = ms;
    return options;
}

// Listens on an ephemeral loopback port and connects the host's socket to it.
inline bool connectLoopback(TcpServerTransport &server, QTcpSocket &socket)
{
    if (!server.listen(QHostAddress::LocalHost, 0))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return waitUntil([&] { return server.isConnected() && socket.state() == QAbstractSocket::ConnectedState; });
}

// The gate device on an ephemeral port and a host connected to it.
struct GateRig {
    explicit GateRig(GateOptions options = {})
        : gate(options)
    {
    }
    bool connectHost() { return connectLoopback(server, socket); }

    GateDevice gate;
    TcpServerTransport server{&gate};
    QTcpSocket socket;
    HostEnd host{socket};
};

// A reader with the given tags, listening on an ephemeral port, and a host
// connected to it.
class SimRig {
public:
    explicit SimRig(std::initializer_list<const char *> tags = {}, ReaderOptions options = {})
        : reader(withTags(std::move(options), tags))
        , server(&reader)
        , host(socket)
    {
    }

    bool connectHost() { return connectLoopback(server, socket); }

    Tag *tag(quint64 uid) { return reader.field().find(uid); }

    // Sends the requests in turn; false (and the mismatch reported) at the
    // first answer that differs.
    bool talk(std::initializer_list<Step> steps)
    {
        for (const Step &s : steps) {
            const QString got = host.ask(s.code, s.request);
            const QByteArray step = QByteArray(1, s.code) + ' ' + s.request;
            if (!QTest::qCompare(got, QString::fromLatin1(s.answer), step.constData(), s.answer, __FILE__, __LINE__))
                return false;
        }
        return true;
    }

    ReaderDevice reader;
    TcpServerTransport server;
    QTcpSocket socket;
    HostEnd host;

private:
    static ReaderOptions withTags(ReaderOptions options, std::initializer_list<const char *> tags)
    {
        options.tags.clear();
        for (const char *text : tags)
            options.tags.append(tagOf(text));
        return options;
    }
};

} // namespace simtest
