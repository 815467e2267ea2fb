// The qv5sim executable: its help, its transports from the command line,
// refusal of bad arguments and a clean stop on SIGTERM and SIGINT.
#include "SimRig.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>

using namespace simtest;

namespace {

// The simulator as its own process, with its stdout lines collected.
class SimProcess {
public:
    // The stdout handler is connected before start so no output is missed, and each read is
    // appended to out. QV5SIM_EXE is the executable path given at build time.
    explicit SimProcess(const QStringList &args)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        process.start(QStringLiteral(QV5SIM_EXE), args);
    }
    // A simulator still running when the test ends is killed, with up to five seconds to finish,
    // so no process outlives the test.
    ~SimProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The first capture of pattern in stdout, once it has appeared.
    QString waitForLine(const QString &pattern)
    {
        // Each check searches all output collected so far, so a line that arrived before the call
        // still counts. The result is capture group 1, or empty if the process ended first or
        // waitUntil gave up. A pattern therefore needs one group; "(hung up)" captures its own
        // text, so a non-empty result means it was seen.
        const QRegularExpression re(pattern);
        QString found;
        waitUntil([&] {
            const auto m = re.match(out);
            if (m.hasMatch())
                found = m.captured(1);
            return m.hasMatch() || process.state() == QProcess::NotRunning;
        });
        return found;
    }

    // The signal goes to the process id. The result tells only whether the process ended within
    // waitUntil's limit; callers check the exit status and code.
    bool stopWith(int signo)
    {
        ::kill(pid_t(process.processId()), signo);
        return waitUntil([this] { return process.state() == QProcess::NotRunning; });
    }

    QProcess process;
    // All stdout since start, unless a test clears it.
    QString out;
};

} // namespace

class SimExeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void helpDocumentsEveryOption_data();
    void helpDocumentsEveryOption();
    void serverStopsCleanlyOnSignal_data();
    void serverStopsCleanlyOnSignal();
    void clientConnectsToTheProgram();
    void ptyDeviceAndLink();
    void ptyLineDropsAndComesBackOnSignals();
    void tagsFromStdinWhileRunning();
    void boardWithTheReaderBehindIt();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();

private:
    // The --help text, read once in initTestCase and shared by every row of
    // helpDocumentsEveryOption.
    QString m_help;
};

void SimExeTest::initTestCase()
{
    QProcess help;
    help.start(QStringLiteral(QV5SIM_EXE), {QStringLiteral("--help")});
    // The help run must finish within ten seconds with exit code 0.
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    m_help = QString::fromUtf8(help.readAllStandardOutput());
}

void SimExeTest::helpDocumentsEveryOption_data()
{
    QTest::addColumn<QString>("option");
    // Each name must occur somewhere in the help text, including the signal name SIGTERM. It is a
    // substring check, so "--tag" is also met by "--tags-file".
    for (const char *o : {"--transport", "--host", "--port", "--retry-ms", "--pty-link", "--id", "--mode",
                          "--rom-version", "--model", "--last-parameter", "--tag", "--tags-file", "--no-tags", "--tags-stdin", "--poll-unit-ms",
                          "--frame-timeout-ms", "--verbose", "--device", "--reader-port", "--connect-port", "--help", "--version", "SIGTERM"})
        QTest::newRow(o) << QString::fromLatin1(o);
}

void SimExeTest::helpDocumentsEveryOption()
{
    QFETCH(QString, option);
    // On failure the whole help text is printed.
    QVERIFY2(m_help.contains(option), qPrintable(m_help));
}

void SimExeTest::serverStopsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void SimExeTest::serverStopsCleanlyOnSignal()
{
    QFETCH(int, signo);
    // Port 0 lets the system pick a free port. The simulator prints the chosen one, which the next
    // line captures.
    SimProcess sim({"--port", "0", "--id", "4", "--rom-version", "130", "--tag", "uid=E004010000000001"});
    const QString port = sim.waitForLine(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QVERIFY2(!port.isEmpty(), qPrintable(sim.out));

    QTcpSocket socket;
    HostEnd host(socket);
    socket.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(socket.waitForConnected(5000));
    // The configured ROM version 130 comes back as its ASCII digits 31 33 30.
    QCOMPARE(host.ask('O', "90 00", 4), QStringLiteral("0 90 31 33 30"));
    QCOMPARE(host.ask('x', "F0 00 00", 4), QStringLiteral("0 F0 01"));

    // The signal must end the process normally with exit code 0, and the stop message must be the
    // last line of stdout.
    QVERIFY(sim.stopWith(signo));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(sim.out.endsWith(QLatin1String("qv5sim: stopped\n")));
}

void SimExeTest::clientConnectsToTheProgram()
{
    QTcpServer program;
    // In client mode the test plays the program's server. It listens on a free loopback port,
    // which the simulator is given along with a 20 ms retry interval.
    QVERIFY(program.listen(QHostAddress::LocalHost, 0));
    SimProcess sim({"--transport", "client", "--port", QString::number(program.serverPort()), "--retry-ms", "20"});
    // The simulator connects on its own; the test talks over the accepted socket.
    QVERIFY(waitUntil([&] { return program.hasPendingConnections(); }));
    QTcpSocket *link = program.nextPendingConnection();
    HostEnd host(*link);
    QCOMPARE(host.ask('O', "09"), QStringLiteral("0 09 D5"));
    // "(connected)" captures that word, so a non-empty result means the simulator reported the
    // connection.
    QVERIFY(!sim.waitForLine(QStringLiteral("(connected)")).isEmpty());
    QVERIFY(sim.stopWith(SIGTERM));
    QCOMPARE(sim.process.exitCode(), 0);
}

void SimExeTest::ptyDeviceAndLink()
{
    // The link lives in a temporary directory, so it is removed with the directory even if the
    // test fails.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyQV5"));
    SimProcess sim({"-t", "pty", "--pty-link", link});
    // The captured device must be under /dev/ and the link must point to it. After SIGTERM the
    // link must be gone.
    const QString device = sim.waitForLine(QStringLiteral("pty (\\S+) link"));
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(sim.out));
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);
    QVERIFY(sim.stopWith(SIGTERM));
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

// SIGUSR1 drops the line (the link goes), SIGUSR2 brings a new one under the same link.
void SimExeTest::ptyLineDropsAndComesBackOnSignals()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyQV5"));
    SimProcess sim({"-t", "pty", "--pty-link", link});
    QVERIFY(!sim.waitForLine(QStringLiteral("pty (\\S+) link")).isEmpty());
    ::kill(pid_t(sim.process.processId()), SIGUSR1);
    // The wait's result is not used. The contains check that follows prints the output if the
    // hang-up message never came.
    sim.waitForLine(QStringLiteral("(hung up)"));
    QVERIFY2(sim.out.contains(QLatin1String("qv5sim: hung up")), qPrintable(sim.out));
    QVERIFY(!QFileInfo(link).isSymLink());
    // Clearing the output makes the next wait find only the new pty line, not the one from before
    // the hang-up.
    sim.out.clear();
    ::kill(pid_t(sim.process.processId()), SIGUSR2);
    const QString device = sim.waitForLine(QStringLiteral("pty (\\S+) link"));
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(sim.out));
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);
    QVERIFY(sim.stopWith(SIGTERM));
    QCOMPARE(sim.process.exitCode(), 0);
}

// Tag data given in hex on standard input reach the host byte for byte, also bytes
// that are no text; a later line for the same UID replaces the tag.
void SimExeTest::tagsFromStdinWhileRunning()
{
    // The simulator starts with no tags and takes tag lines from stdin. The first 'R' request,
    // sent before any tag is given, is expected to answer 1 04.
    SimProcess sim({"--port", "0", "--no-tags", "--tags-stdin"});
    const QString port = sim.waitForLine(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QVERIFY2(!port.isEmpty(), qPrintable(sim.out));
    QTcpSocket socket;
    HostEnd host(socket);
    socket.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(socket.waitForConnected(5000));
    QCOMPARE(host.ask('R', ""), QStringLiteral("1 04"));

    // The data include bytes above 7F, which are not ASCII text, and they must reach the host
    // unchanged.
    sim.process.write("uid=E004010000000001,data=93FA967B80A0FD93\n");
    QCOMPARE(sim.waitForLine(QStringLiteral("tag (E004010000000001)")), QStringLiteral("E004010000000001"));
    QCOMPARE(host.ask('R', ""), QStringLiteral("D 93 FA 96 7B 80 A0 FD 93"));

    // The three lines are a UID too short (refused on stderr), a comment and new data for the
    // existing UID. out is not cleared, so a count of two tag lines means only the replacement was
    // accepted after the first tag.
    sim.process.write("uid=E0,data=41\n# comment\nuid=E004010000000001,data=41\n");
    QVERIFY(waitUntil([&] { return sim.out.count(QLatin1String("qv5sim: tag ")) == 2; }));
    QVERIFY(sim.process.readAllStandardError().contains("a UID is 16 hex digits"));
    QCOMPARE(host.ask('R', ""), QStringLiteral("D 41"));
    QVERIFY(sim.stopWith(SIGTERM));
    QCOMPARE(sim.process.exitCode(), 0);
}

// The board as a real one: its console on one port, the reader behind it listening on
// another at the same address, and that reader's own connection to the program's server.
void SimExeTest::boardWithTheReaderBehindIt()
{
    QTcpServer program;
    // This server stands in for the program that the reader behind the board connects to.
    QVERIFY(program.listen(QHostAddress::LocalHost, 0));
    SimProcess sim({"--device", "board", "--port", "0", "--reader-port", "0", "--connect-port",
                    QString::number(program.serverPort()), "--retry-ms", "20", "--rom-version", "131"});
    // The multiline anchor ties the match to a line start, so the console pattern cannot match
    // inside the "reader listening" line.
    const QString consolePort = sim.waitForLine(QStringLiteral("(?m)^qv5sim: listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QString readerPort = sim.waitForLine(QStringLiteral("reader listening on 127\\.0\\.0\\.1:(\\d+)"));
    QVERIFY2(!consolePort.isEmpty() && !readerPort.isEmpty(), qPrintable(sim.out));
    QVERIFY(consolePort != readerPort);

    // One reader answers on every connection, so each is asked while it is the only one.
    QVERIFY(waitUntil([&] { return program.hasPendingConnections(); }));
    QTcpSocket *programLink = program.nextPendingConnection();
    HostEnd host(*programLink);
    QCOMPARE(host.ask('O', "93"), QStringLiteral("0 93 51 56 35 2D 53 49 4D"));
    // Closing the server and aborting this link leaves the direct reader connection as the only
    // one when it is asked.
    program.close();
    programLink->abort();

    QTcpSocket readerLink;
    HostEnd reader(readerLink);
    readerLink.connectToHost(QHostAddress::LocalHost, readerPort.toUShort());
    QVERIFY(readerLink.waitForConnected(5000));
    // The ROM version 131 given on the command line comes back as its ASCII digits 31 33 31.
    QCOMPARE(reader.ask('O', "90 00"), QStringLiteral("0 90 31 33 31"));

    QTcpSocket console;
    QByteArray prompt;
    // Console bytes are gathered as they arrive, until they end with the password prompt.
    QObject::connect(&console, &QTcpSocket::readyRead, [&] { prompt += console.readAll(); });
    console.connectToHost(QHostAddress::LocalHost, consolePort.toUShort());
    QVERIFY(waitUntil([&] { return prompt.endsWith("PASSWORD:"); }));

    QVERIFY(sim.stopWith(SIGTERM));
    QCOMPARE(sim.process.exitCode(), 0);
}

void SimExeTest::badArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("transport") << QStringList{"--transport", "serial"} << "--transport";
    QTest::newRow("port") << QStringList{"--port", "70000"} << "--port";
    QTest::newRow("reader ID") << QStringList{"--id", "256"} << "--id";
    QTest::newRow("mode") << QStringList{"--mode", "55"} << "--mode";
    // A UID must be 16 hex digits; "E0" has two.
    QTest::newRow("tag") << QStringList{"--tag", "uid=E0"} << "a UID is 16 hex digits";
    QTest::newRow("tags file") << QStringList{"--tags-file", "/nonexistent/tags"} << "/nonexistent/tags";
    // Every row must make the process exit with code 2 within ten seconds and name the problem
    // somewhere on stderr.
    QTest::newRow("host") << QStringList{"--host", "not-an-address"} << "--host";
}

void SimExeTest::badArgumentsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    QProcess sim;
    sim.start(QStringLiteral(QV5SIM_EXE), args);
    QVERIFY(sim.waitForFinished(10000));
    // Exit code 2 marks a refused argument, distinct from the 0 of a normal stop.
    QCOMPARE(sim.exitCode(), 2);
    const QString err = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(err.contains(complaint), qPrintable(err));
}

QTEST_GUILESS_MAIN(SimExeTest)
#include "tst_simexe.moc"
