// qv5sim: plays one reader/writer with ISO/IEC 15693 tags on the far side of
// a TCP connection or a pseudo-terminal.
#include "GateDevice.h"
#include "BoardConsole.h"
#include "PtyTransport.h"
#include "ReaderDevice.h"
#include "TagText.h"
#include "Transports.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

using namespace qv5sim;

namespace {

// Writing end of the signal socket pair; it stays -1 until watchSignals sets it, which happens
// before any handler is installed.
int g_signalFd = -1;

// Signal handler: it only writes the signal number as one byte and leaves all further work to the
// event loop.
void onSignal(int signo)
{
    // write may change errno, and the interrupted code may still be about to read it.
    const int saved = errno;
    const char b = char(signo);
    [[maybe_unused]] const auto n = ::write(g_signalFd, &b, 1);
    errno = saved;
}

// SIGINT and SIGTERM end the event loop, SIGUSR1 and SIGUSR2 go to onLineSignal: the
// handler only writes to a socket pair that the loop watches.
bool watchSignals(QCoreApplication &app, const std::function<void(int)> &onLineSignal)
{
    int fds[2];
    // One end is for the handler and the other for a QSocketNotifier; SOCK_CLOEXEC keeps both from
    // being inherited across exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    // Set before the sigaction calls below, so no handler can run while the descriptor is still
    // -1.
    g_signalFd = fds[0];
    auto *notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd = fds[1], onLineSignal] {
        char b = 0;
        // Each activation consumes one byte, so two signals that arrive together make the notifier
        // fire again for the second one.
        if (::read(fd, &b, 1) == 1 && (b == SIGUSR1 || b == SIGUSR2))
            onLineSignal(b);
        else
            QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int signo : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        if (::sigaction(signo, &sa, nullptr) != 0)
            return false;
    return true;
}

void say(const QString &line)
{
    // Flushed at once, so a process reading stdout through a pipe sees each status line when it
    // happens rather than when the buffer fills.
    std::fprintf(stdout, "qv5sim: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void sayPty(const PtyTransport &pty)
{
    say(QStringLiteral("pty %1").arg(pty.devicePath())
        + (pty.linkPath().isEmpty() ? QString() : QStringLiteral(" link %1").arg(pty.linkPath())));
}

// SIGUSR1 drops the pty's line as an unplugged adapter does, SIGUSR2 brings it back.
void controlLine(Transport *transport, int signo)
{
    // Only a pty can be unplugged and plugged in again; for TCP transports these signals are
    // ignored.
    auto *pty = qobject_cast<PtyTransport *>(transport);
    if (!pty)
        return;
    QString problem;
    // Each signal acts only on the opposite state, so a second SIGUSR1 while hung up does nothing.
    if (signo == SIGUSR1 && pty->isConnected()) {
        pty->hangUp();
        say(QStringLiteral("hung up"));
    } else if (signo == SIGUSR2 && !pty->isConnected()) {
        if (pty->plugIn(&problem))
            sayPty(*pty);
        else
            std::fprintf(stderr, "qv5sim: %s\n", qPrintable(problem));
    }
}

[[noreturn]] void fail(const QString &problem)
{
    std::fprintf(stderr, "qv5sim: %s\n", qPrintable(problem));
    // Exit status 2 for every usage or setup error; fail never returns, so callers use the parsed
    // value straight after it.
    std::exit(2);
}

QString hex(const QByteArray &bytes)
{
    // Space-separated uppercase pairs: the bytes 0x02 0x1a give "02 1A".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

struct Options {
    QString transport = QStringLiteral("server");
    QString host = QStringLiteral("127.0.0.1");
    // Empty unless --port is given, so the default can depend on transport and device: 23 for the
    // board, otherwise the transport's DefaultPort.
    std::optional<quint16> port;
    int retryMs = 1000;
    QString ptyLink;
    bool verbose = false;
    bool tagsFromStdin = false;
    QString device = QStringLiteral("reader"); // reader, gate or board
    quint16 readerPort = TcpServerTransport::DefaultPort; // board: the reader behind it
    std::optional<quint16> connectPort;   // board: its reader also connects to the program
    ReaderOptions reader;
    GateOptions gateOptions;
};

quint64 numberOption(const QCommandLineParser &p, const QString &name, int base, quint64 max)
{
    bool ok = false;
    // For example, --id 300 with max 255 fails, and --mode 1A read in base 16 gives 26.
    const quint64 v = p.value(name).toULongLong(&ok, base);
    if (!ok || v > max)
        fail(QStringLiteral("--%1: %2 is not a number up to %3").arg(name, p.value(name)).arg(max));
    return v;
}

QList<TagConfig> tagsFrom(const QCommandLineParser &p)
{
    QList<TagConfig> tags;
    QString problem;
    // --tag values come first, then the files, and each call's index is the count so far, so
    // generated UIDs stay distinct: two --tag descriptions without uid get indices 0 and 1, and a
    // following file starts at 2.
    for (const QString &text : p.values(QStringLiteral("tag"))) {
        const auto tag = parseTag(text, int(tags.size()), &problem);
        if (!tag)
            fail(problem);
        tags.append(*tag);
    }
    for (const QString &path : p.values(QStringLiteral("tags-file"))) {
        const auto more = readTagFile(path, int(tags.size()), &problem);
        if (!more)
            fail(problem);
        tags.append(*more);
    }
    return tags;
}

void gateOptionsFrom(const QCommandLineParser &p, Options &o)
{
    // The gate always takes the reader's ID and frame timeout, which hold the reader defaults when
    // unset, but takes the ROM version and model only when they are given, so GateOptions keeps
    // its own defaults otherwise.
    o.gateOptions.gateId = o.reader.readerId;
    o.gateOptions.frameTimeoutMs = o.reader.frameTimeoutMs;
    if (p.isSet(QStringLiteral("rom-version")))
        o.gateOptions.romVersion = o.reader.romVersion;
    if (p.isSet(QStringLiteral("model")))
        o.gateOptions.modelName = o.reader.modelName;
    if (p.isSet(QStringLiteral("push-ms")))
        o.gateOptions.pushIntervalMs = int(numberOption(p, QStringLiteral("push-ms"), 10, 3600000));
}

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulates one reader/writer with ISO/IEC 15693 tags in its field.\n"
        "Transports: 'server' listens for the program as TCP client, 'client' connects to\n"
        "the program's TCP server (as the network board does) and retries until it\n"
        "listens, 'pty' opens a pseudo-terminal whose device the program opens as serial port.\n"
        "A tag description is comma-separated key=value pairs: uid=<16 hex digits, E0 first>,\n"
        "maker=<hex>, dsfid=<hex>, afi=<hex>, icref=<hex>, blocks=<1-256>, size=<1-32>,\n"
        "data=<hex> or text=<ASCII>, locked=<blocks, e.g. 0-3+7>, lockafi=1, lockdsfid=1.\n"
        "With --tags-stdin, each line on standard input is a tag description that is put\n"
        "into the field while the simulator runs, replacing a tag with the same UID.\n"
        "SIGINT or SIGTERM stops the simulator. pty: SIGUSR1 drops the line as an unplugged\n"
        "adapter does, SIGUSR2 brings a new one up under the same link."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {{QStringLiteral("t"), QStringLiteral("transport")},
         QStringLiteral("server, client or pty (default server)."), QStringLiteral("kind")},
        {QStringLiteral("host"),
         QStringLiteral("server: address to listen on; client: the program's host (default 127.0.0.1)."),
         QStringLiteral("address")},
        {{QStringLiteral("p"), QStringLiteral("port")},
         QStringLiteral("server: port to listen on (default 10777, 0 = any free port); "
                        "client: the program's port (default 3335)."),
         QStringLiteral("port")},
        {QStringLiteral("retry-ms"),
         QStringLiteral("client: pause between connection attempts (default 1000)."),
         QStringLiteral("ms")},
        {QStringLiteral("pty-link"),
         QStringLiteral("pty: also create this symbolic link to the device (removed on exit)."),
         QStringLiteral("path")},
        {QStringLiteral("id"), QStringLiteral("Reader ID, 0-255 (default 0)."), QStringLiteral("n")},
        {QStringLiteral("mode"),
         QStringLiteral("Operating mode code in hex stored in the EEPROM, taken at start (default 0)."),
         QStringLiteral("code")},
        {QStringLiteral("rom-version"),
         QStringLiteral("ROM version text (default 125)."), QStringLiteral("text")},
        {QStringLiteral("model"), QStringLiteral("Model name text (default QV5-SIM)."),
         QStringLiteral("text")},
        {QStringLiteral("last-parameter"),
         QStringLiteral("Highest parameter number the reader knows, 160-177 (default 177); "
                        "higher ones are NACK 0x44 as on older firmware."),
         QStringLiteral("n")},
        {QStringLiteral("tag"),
         QStringLiteral("A tag in the field; repeat for more. Replaces the default field."),
         QStringLiteral("description")},
        {QStringLiteral("tags-file"),
         QStringLiteral("A file of tag descriptions, one a line, '#' comments. Replaces the default field."),
         QStringLiteral("path")},
        {QStringLiteral("no-tags"), QStringLiteral("Start with an empty field.")},
        {QStringLiteral("tags-stdin"),
         QStringLiteral("Read tag descriptions from standard input while running, one a line; each "
                        "replaces the tag with its UID.")},
        {QStringLiteral("poll-unit-ms"),
         QStringLiteral("Length of one polling-time unit (default 200)."), QStringLiteral("ms")},
        {QStringLiteral("frame-timeout-ms"),
         QStringLiteral("Silence after which a partial request is answered with NACK 0x41 "
                        "(default 200)."),
         QStringLiteral("ms")},
        {QStringLiteral("verbose"),
         QStringLiteral("Print every received and sent frame in hex on stderr.")},
        {QStringLiteral("device"),
         QStringLiteral("reader (default), gate or board: the device played. The gate takes --id, "
                        "--rom-version, --model, --frame-timeout-ms and --push-ms; tag and mode options "
                        "are ignored. board: the network board: its telnet console (password ZUQ) "
                        "listening on --port (default 23) and the reader behind it on --reader-port."),
         QStringLiteral("kind")},
        {QStringLiteral("push-ms"),
         QStringLiteral("gate: push count records at this interval (default 0 = never)."), QStringLiteral("ms")},
        {QStringLiteral("reader-port"),
         QStringLiteral("board: the port the reader behind the board listens on, at --host "
                        "(default 10777, 0 = any free port)."),
         QStringLiteral("port")},
        {QStringLiteral("connect-port"),
         QStringLiteral("board: the reader also connects to the program's TCP server at --host:port, "
                        "as the board's automatic connection does, retrying every --retry-ms."),
         QStringLiteral("port")},
    });
    // process handles --help and --version itself and exits on an unknown option or a missing
    // value.
    p.process(app);

    Options o;
    const auto has = [&p](const char *name) { return p.isSet(QLatin1String(name)); };
    if (has("transport"))
        o.transport = p.value(QStringLiteral("transport"));
    // Checked after reading, so an unset --transport passes with its default.
    if (!QStringList{"server", "client", "pty"}.contains(o.transport))
        fail(QStringLiteral("--transport must be server, client or pty"));
    if (has("host"))
        o.host = p.value(QStringLiteral("host"));
    if (has("port"))
        o.port = quint16(numberOption(p, QStringLiteral("port"), 10, 65535));
    if (has("retry-ms"))
        o.retryMs = int(numberOption(p, QStringLiteral("retry-ms"), 10, 3600000));
    o.ptyLink = p.value(QStringLiteral("pty-link"));
    o.verbose = has("verbose");
    if (has("device"))
        o.device = p.value(QStringLiteral("device"));
    if (!QStringList{"reader", "gate", "board"}.contains(o.device))
        fail(QStringLiteral("--device must be reader, gate or board"));
    // The board only listens, so any other transport is refused before ports are chosen.
    if (o.device == QLatin1String("board") && o.transport != QLatin1String("server"))
        fail(QStringLiteral("--device board listens only: --transport server"));
    // The console's port defaults here; a given --port, even 0, is kept.
    if (o.device == QLatin1String("board") && !o.port)
        o.port = 23;
    if (has("reader-port"))
        o.readerPort = quint16(numberOption(p, QStringLiteral("reader-port"), 10, 65535));
    if (has("connect-port"))
        o.connectPort = quint16(numberOption(p, QStringLiteral("connect-port"), 10, 65535));
    o.tagsFromStdin = has("tags-stdin");
    if (has("id"))
        o.reader.readerId = quint8(numberOption(p, QStringLiteral("id"), 10, 255));
    if (has("mode")) {
        o.reader.startMode = quint8(numberOption(p, QStringLiteral("mode"), 16, 255));
        // The mode is read in hex and must be one that ReaderDevice knows.
        if (!ReaderDevice::isKnownMode(*o.reader.startMode))
            fail(QStringLiteral("--mode: unknown operating mode %1").arg(p.value(QStringLiteral("mode"))));
    }
    if (has("rom-version"))
        o.reader.romVersion = p.value(QStringLiteral("rom-version"));
    if (has("model"))
        o.reader.modelName = p.value(QStringLiteral("model"));
    if (has("last-parameter")) {
        // numberOption enforces the upper bound, and the check below enforces the lower one.
        o.reader.lastParameter = quint8(numberOption(p, QStringLiteral("last-parameter"), 10, 177));
        if (o.reader.lastParameter < 160)
            fail(QStringLiteral("--last-parameter must be 160-177"));
    }
    if (has("poll-unit-ms"))
        o.reader.pollUnitMs = int(numberOption(p, QStringLiteral("poll-unit-ms"), 10, 60000));
    if (has("frame-timeout-ms"))
        o.reader.frameTimeoutMs = int(numberOption(p, QStringLiteral("frame-timeout-ms"), 10, 60000));
    // Any of the three options replaces the reader's tag list, so --no-tags alone leaves it empty
    // and the tag options together give their tags in order; otherwise reader.tags keeps what
    // ReaderOptions starts with.
    if (has("tag") || has("tags-file") || has("no-tags"))
        o.reader.tags = tagsFrom(p);
    // Last, because it copies reader settings parsed above.
    gateOptionsFrom(p, o);
    return o;
}

QHostAddress hostAddress(const Options &o)
{
    // Only literal IP addresses parse; a host name leaves the address null and stops the program.
    // This is used only where the program listens, while the client path passes o.host on as text.
    const QHostAddress address(o.host);
    if (address.isNull())
        fail(QStringLiteral("--host: not an IP address: %1").arg(o.host));
    return address;
}

std::unique_ptr<TcpServerTransport> listenOn(const QHostAddress &address, quint16 port, Device *device,
                                             const QString &what)
{
    auto server = std::make_unique<TcpServerTransport>(device);
    if (!server->listen(address, port))
        fail(QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(server->errorString()));
    // server->port() reports the port actually bound, which matters when 0 asked for any free
    // port; what prefixes the line, as in "reader listening on ...".
    say(QStringLiteral("%1listening on %2:%3").arg(what, address.toString()).arg(server->port()));
    return server;
}

std::unique_ptr<TcpClientTransport> connectTo(const QString &host, quint16 port, int retryMs, Device *device)
{
    auto client = std::make_unique<TcpClientTransport>(device);
    client->setRetryInterval(retryMs);
    // Only client transports print connected and disconnected; servers say nothing when a host
    // comes or goes.
    QObject::connect(client.get(), &Transport::connected, [] { say(QStringLiteral("connected")); });
    QObject::connect(client.get(), &Transport::disconnected, [] { say(QStringLiteral("disconnected")); });
    say(QStringLiteral("connecting to %1:%2").arg(host).arg(port));
    client->start(host, port);
    return client;
}

// The network board: its console, the reader behind it on the reader port at the same
// address and, when asked, that reader's own connection to the program.
std::vector<std::unique_ptr<Transport>> makeBoard(const Options &o, Device *console, Device *reader)
{
    const QHostAddress address = hostAddress(o);
    std::vector<std::unique_ptr<Transport>> transports;
    // The console's server goes first, so transports.front(), which receives SIGUSR1 and SIGUSR2,
    // is never a pty in board mode and those signals do nothing.
    transports.push_back(listenOn(address, *o.port, console, QString()));
    transports.push_back(listenOn(address, o.readerPort, reader, QStringLiteral("reader ")));
    // Both reader transports listen to the same device's transmit signal, so each reply goes out
    // on every one of them that is connected at the time.
    if (o.connectPort)
        transports.push_back(connectTo(o.host, *o.connectPort, o.retryMs, reader));
    return transports;
}

std::unique_ptr<Transport> makeTransport(const Options &o, Device *reader)
{
    if (o.transport == QLatin1String("pty")) {
        auto pty = std::make_unique<PtyTransport>(reader);
        QString problem;
        // open fills problem on failure, and so does addLink, which is tried only when --pty-link
        // was given.
        if (!pty->open(&problem) || (!o.ptyLink.isEmpty() && !pty->addLink(o.ptyLink, &problem)))
            fail(problem);
        sayPty(*pty);
        return pty;
    }
    if (o.transport == QLatin1String("client"))
        return connectTo(o.host, o.port.value_or(TcpClientTransport::DefaultPort), o.retryMs, reader);
    // Any other transport is the default server, listening on --host.
    return listenOn(hostAddress(o), o.port.value_or(TcpServerTransport::DefaultPort), reader, QString());
}

// --verbose: every chunk in hex on stderr.
void showTraffic(const Transport &transport)
{
    // Transport::deliver emits received before the device sees the bytes, so an RX line comes
    // before any TX the device sends in response.
    QObject::connect(&transport, &Transport::received, [](const QByteArray &b) {
        std::fprintf(stderr, "RX: %s\n", qPrintable(hex(b)));
    });
    QObject::connect(&transport, &Transport::sent, [](const QByteArray &b) {
        std::fprintf(stderr, "TX: %s\n", qPrintable(hex(b)));
    });
}

// One line of standard input: a tag description put into the field.
void putTag(ReaderDevice &reader, const QString &line)
{
    // The same skipping rules as readTagFile, applied to a line that is already trimmed.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    QString problem;
    // The field's current size is the index, so a tag without a UID gets one numbered after the
    // tags already present; put then replaces any tag with the same UID.
    const auto tag = parseTag(line, reader.field().size(), &problem);
    if (!tag) {
        std::fprintf(stderr, "qv5sim: %s\n", qPrintable(problem));
        return;
    }
    reader.field().put(*tag);
    // Printed as 16 uppercase hex digits, zero-padded, for example E004010012345671.
    say(QStringLiteral("tag ") + QString::number(tag->uid, 16).rightJustified(16, QLatin1Char('0')).toUpper());
}

// Tag descriptions on standard input, one a line, until it ends.
void readTagsFromStdin(QCoreApplication &app, ReaderDevice &reader)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Shared by the lambda's copies and kept alive with the connection, it holds a line that is
    // split across reads.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, pending, &reader] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // Interrupted, or nothing available yet: wait for the next activation without touching the
        // buffer.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // At end of input or on a read error the notifier is disabled, since a descriptor at end
        // of file keeps reporting readable and would fire without end.
        if (n <= 0) {
            notifier->setEnabled(false); // end of input: a last line without a line end counts
            putTag(reader, QString::fromUtf8(*pending).trimmed());
            return;
        }
        pending->append(buf, n);
        // Each complete line is handled and cut off, and bytes after the last newline wait for
        // more input; splitting happens on bytes before UTF-8 decoding, so a multibyte character
        // split across reads stays whole.
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            putTag(reader, QString::fromUtf8(pending->left(end)).trimmed());
            pending->remove(0, end + 1);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qv5sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QV5_VERSION));
    // Options come first because the device constructors take them; a bad option exits here.
    const Options options = parseOptions(app);

    // All three devices exist whatever --device says; only the ones handed to a transport ever
    // hear from a host.
    ReaderDevice reader(options.reader);
    GateDevice gate(options.gateOptions);
    BoardConsole board;
    // Handlers first: a signal sent as soon as a transport reports itself must not kill us.
    std::vector<std::unique_ptr<Transport>> transports;
    // The lambda holds transports by reference and reads it only when a signal arrives, by which
    // time it has been filled.
    const bool watching = watchSignals(app, [&transports](int signo) {
        if (!transports.empty())
            controlLine(transports.front().get(), signo);
    });
    if (!watching)
        fail(QStringLiteral("cannot install signal handlers"));
    // Board mode wires up both the console and the reader; otherwise a single transport carries
    // the gate or the reader.
    if (options.device == QLatin1String("board"))
        transports = makeBoard(options, &board, &reader);
    else
        transports.push_back(makeTransport(options, options.device == QLatin1String("gate") ? static_cast<Device *>(&gate)
                                                                                             : &reader));
    // Board mode still edits the reader's field, because the reader behind the board is this same
    // reader; the gate has no tags.
    if (options.tagsFromStdin && options.device != QLatin1String("gate"))
        readTagsFromStdin(app, reader);
    for (const auto &transport : transports) {
        if (options.verbose)
            showTraffic(*transport);
    }
    // Returns once SIGINT or SIGTERM reaches the notifier and it calls quit.
    const int rc = QCoreApplication::exec();
    // The transports go before the devices they point at and before the final status line, so
    // "stopped" is printed after every connection is closed.
    transports.clear();
    say(QStringLiteral("stopped"));
    return rc;
}
