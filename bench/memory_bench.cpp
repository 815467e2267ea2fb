// The program's memory under floods, each case in a process of its own:
//  - a peer pushes random bytes into the main window's server port as fast as it can for
//    15 s, with the log page or the grid page shown (RX logging on as by default);
//  - a reader in automatic scan pushes tag frames at 100, 1,000 and 10,000 frames/s, with
//    either page shown, in the window at its start size, maximised on a 1920x1200 screen and
//    maximised on a 3840x2160 screen at scale 2 (offscreen, QT_SCALE_FACTOR=2); the views
//    may cost at most 30 MB over the window shown and connected before any frame;
//  - 100,000 distinct lines of 3,000 random Shift-JIS characters go through a shown log
//    view, cleared every 1,000 lines as the main log is.
// Prints the growth of the resident set against its goal. A case that fails (its window or
// its peer does not start, its peer fails, sends nothing or not all its frames are handled),
// does not finish in time or cannot start ends the bench with its name and message and exit
// code 1.
// Without a display: QT_QPA_PLATFORM=offscreen memory_bench
#include "TagFlood.h"
#include "controls/Memo.h"
#include "controls/PageControl.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"
#include "platform/CodePage.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

namespace {

constexpr int kFloodSeconds = 15;
constexpr double kFloodGoalMB = 30;
constexpr int kGridPage = 0;
constexpr int kLogPage = 1;

constexpr int kLines = 100000;
constexpr int kLineChars = 3000;
constexpr int kMemoCap = 1000;     // lines the main log holds before it is cleared
constexpr int kLinesPerFrame = 250; // lines appended between two repaints
constexpr double kLinesGoalMB = 5;  // growth allowed after the first thousand lines

constexpr double kViewsBoundMB = 30; // the views at any size and scale, over the empty window

// Where the window of a tag flood stands: at its start size, or maximised on a screen of
// the offscreen platform at a scale.
struct Screen {
    const char *name;
    int width = 0; // of the screen in pixels; 0 for the window at its start size
    int height = 0;
    const char *scale = "1";
};
constexpr Screen kScreens[] = {{"start"}, {"maximised", 1920, 1200}, {"scale2", 3840, 2160, "2"}};

// The longest a case may run, its floods and their settling included.
constexpr int kCaseLimitSeconds = 15 * 60;

const char *verdict(double growth, double goal)
{
    return growth <= goal ? "met" : "MISSED";
}

// A case that cannot go on: its reason on standard error, for the bench to name.
int caseFailed(const QString &reason)
{
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    return 1;
}

// A window that did not get ready, with how its peer ended if it did.
int windowFailed(QProcess &peer)
{
    return caseFailed(peer.state() == QProcess::NotRunning
                          ? QStringLiteral("the window did not start: its peer ") + bench::peerEnd(peer)
                          : QStringLiteral("the window did not start"));
}

// A peer that has finished its work: it ends within the time, with exit code 0.
QString peerFailure(QProcess &peer, int seconds)
{
    if (!QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, seconds * 1000)) {
        peer.kill();
        peer.waitForFinished();
        return QStringLiteral("the peer did not finish within %1 s").arg(seconds);
    }
    if (peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0)
        return QStringLiteral("the peer ") + bench::peerEnd(peer);
    return {};
}

// The peer: connects as the network board does, waits for a line on its standard input,
// then writes random bytes as fast as it can for the flood's time and closes.
int runPeer(quint16 port)
{
    const int s = bench::connectWhenListening(port);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    std::vector<quint32> random(1 << 18); // 1 MB
    QRandomGenerator::global()->fillRange(random.data(), random.size());
    const auto *bytes = reinterpret_cast<const char *>(random.data());
    const size_t size = random.size() * sizeof(quint32);
    constexpr size_t kChunk = 64 * 1024;
    long long sent = 0;
    const long long end = bench::monotonicNs() + kFloodSeconds * 1000000000LL;
    while (bench::monotonicNs() < end) {
        const size_t at = QRandomGenerator::global()->bounded(static_cast<quint32>(size - kChunk));
        const ssize_t n = write(s, bytes + at, kChunk);
        if (n <= 0)
            return 1;
        sent += n;
    }
    close(s);
    std::printf("%lld\n", sent);
    return 0;
}

// The main window as a server with the page shown, flooded by the peer.
int runFlood(int page)
{
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess peer;
    if (!bench::startPeer(peer, "--peer", port))
        return caseFailed(QStringLiteral("the peer did not start: ") + peer.errorString());
    bench::SettingsConfirmer confirm;
    TQV5AppForm window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    if (!bench::waitUntilReady(window, peer, [&] { return window.Link() && window.Link()->fConnected; }))
        return windowFailed(peer);
    window.PageControl1->setCurrentIndex(page);
    QTest::qWait(1000);
    const double start = bench::rssMB();
    peer.write("go\n");
    if (const QString failure = peerFailure(peer, kFloodSeconds + 10); !failure.isEmpty())
        return caseFailed(failure);
    const double flooded = bench::rssMB();
    const long long sent = peer.readAllStandardOutput().trimmed().toLongLong();
    if (sent <= 0)
        return caseFailed(QStringLiteral("the peer sent nothing"));
    const double sentMB = double(sent) / 1e6;
    QTest::qWait(2000);
    const double closed = bench::rssMB();
    const double growth = std::max(flooded, closed) - start;
    std::printf("%-9s %d s of random bytes (%.0f MB sent, RX logging %s): RSS %.1f MB at start, %.1f MB after, "
                "%.1f MB once closed; growth %.1f MB, goal %.0f MB %s\n",
                page == kLogPage ? "log page" : "grid page", kFloodSeconds, sentMB,
                window.Link()->fDispRecInfo ? "on" : "off", start, flooded, closed, growth, kFloodGoalMB,
                verdict(growth, kFloodGoalMB));
    window.close();
    return 0;
}

// Every double-byte character of Shift-JIS's kanji rows, once.
QString kanji()
{
    QByteArray codes;
    for (int lead = 0x89; lead <= 0x9F; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) {
                codes += char(lead);
                codes += char(trail);
            }
    return platform::DecodeCp932(codes);
}

QString randomLine(const QString &pool)
{
    QString line(kLineChars, Qt::Uninitialized);
    for (QChar &c : line)
        c = pool[QRandomGenerator::global()->bounded(static_cast<int>(pool.size()))];
    return line;
}

// The main window on the screen with the page shown, flooded with tag frames at each rate in
// turn, then the other page shown and this one again.
int runRates(int page, bool maximised)
{
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess peer;
    peer.setStandardOutputFile(QProcess::nullDevice());
    if (!bench::startPeer(peer, "--tag-peer", port))
        return caseFailed(QStringLiteral("the peer did not start: ") + peer.errorString());
    bench::SettingsConfirmer confirm;
    bench::FloodWindow window(dir.filePath(QStringLiteral("qv5monitor")));
    if (maximised)
        window.showMaximized();
    else
        window.show();
    if (!bench::waitUntilReady(window, peer, [&] {
            return window.Link() && window.Link()->fConnected && window.Timer1->isActive();
        }))
        return windowFailed(peer);
    window.PageControl1->setCurrentIndex(page);
    QTest::qWait(1000);
    const double empty = bench::rssMB();
    double highest = empty;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&highest] { highest = std::max(highest, bench::rssMB()); });
    sample.start(20);
    const char *pageName = page == kLogPage ? "log page" : "grid page";
    const QSize size = window.size();
    const auto report = [&](const QString &what) {
        const double growth = highest - empty;
        std::printf("%-9s %4dx%-4d scale %.0f, %-29s: RSS %6.1f MB empty, at most %6.1f MB; growth %5.1f MB, "
                    "bound %.0f MB %s\n",
                    pageName, size.width(), size.height(), window.devicePixelRatio(), qPrintable(what), empty, highest,
                    growth, kViewsBoundMB, verdict(growth, kViewsBoundMB));
        std::fflush(stdout);
    };
    for (int rate : bench::kFloodRates) {
        window.floodAt(peer, rate);
        QTest::qWait(500);
        highest = std::max(highest, bench::rssMB());
        const QString handled = QStringLiteral("%1 of %2 handled").arg(window.handledNs.size()).arg(window.expected);
        report(QStringLiteral("%1 frames/s (%2)").arg(rate).arg(handled));
        if (static_cast<int>(window.handledNs.size()) < window.expected)
            return caseFailed(QStringLiteral("at %1 frames/s only %2").arg(rate).arg(handled) +
                              (peer.state() == QProcess::NotRunning ? QStringLiteral("; the peer ") + bench::peerEnd(peer)
                                                                    : QString()));
    }
    window.PageControl1->setCurrentIndex(page == kLogPage ? kGridPage : kLogPage);
    QTest::qWait(500);
    window.PageControl1->setCurrentIndex(page);
    QTest::qWait(500);
    highest = std::max(highest, bench::rssMB());
    report(QStringLiteral("then both pages shown"));
    peer.write("0\n");
    if (const QString failure = peerFailure(peer, 3); !failure.isEmpty())
        return caseFailed(failure);
    window.close();
    return 0;
}

// The offscreen platform with one screen of that size, at its scale.
bool offscreenOn(const Screen &screen, QTemporaryFile &config, QProcessEnvironment &environment)
{
    if (!config.open())
        return false;
    config.write(QStringLiteral(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                R"( "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                     .arg(screen.width)
                     .arg(screen.height)
                     .toLatin1());
    config.close();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
    return true;
}

// A case in a process of its own, from a fresh heap, its figures shown as they come. When it
// cannot start, fails or does not finish in time: a line naming it with what went wrong
// (its own messages included), and false.
bool runCase(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(), arguments);
    QString failure;
    if (!run.waitForStarted()) {
        failure = QStringLiteral("did not start: ") + run.errorString();
    } else if (!run.waitForFinished(kCaseLimitSeconds * 1000)) {
        run.kill();
        run.waitForFinished();
        failure = QStringLiteral("did not finish within %1 s").arg(kCaseLimitSeconds);
    } else if (run.exitStatus() != QProcess::NormalExit) {
        failure = QStringLiteral("crashed");
    } else if (run.exitCode() != 0) {
        failure = QStringLiteral("ended with exit code %1").arg(run.exitCode());
    }
    if (failure.isEmpty())
        return true;
    const QString messages = run.isOpen() ? QString::fromLocal8Bit(run.readAllStandardError()).trimmed() : QString();
    std::fflush(stdout);
    std::fprintf(stderr, "memory_bench: case \"%s\" %s%s%s\n", qPrintable(arguments.join(u' ')), qPrintable(failure),
                 messages.isEmpty() ? "" : ":\n", qPrintable(messages));
    return false;
}

int runLines()
{
    const QString pool = kanji();
    if (pool.isEmpty())
        return caseFailed("no Shift-JIS kanji decoded");
    TMemo memo;
    memo.resize(900, 600);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo))
        return caseFailed("the log view was not shown");
    double atThousand = 0, highest = 0;
    for (int i = 1; i <= kLines; ++i) {
        if (memo.LineCount() >= kMemoCap)
            memo.Clear();
        memo.AppendLine(randomLine(pool));
        if (i % kLinesPerFrame == 0) {
            memo.Flush();
            QApplication::processEvents();
        }
        if (i == 1000)
            atThousand = bench::rssMB();
        if (i > 1000)
            highest = std::max(highest, bench::rssMB());
        if (i % 20000 == 0)
            std::printf("  %6d lines: RSS %.1f MB\n", i, bench::rssMB()), std::fflush(stdout);
    }
    const double growth = highest - atThousand;
    std::printf("%d lines of %d random Shift-JIS characters through a shown log view: RSS %.1f MB after 1,000, "
                "at most %.1f MB after; growth %.1f MB, goal %.0f MB %s\n",
                kLines, kLineChars, atThousand, highest, growth, kLinesGoalMB, verdict(growth, kLinesGoalMB));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--peer")
        return runPeer(static_cast<quint16>(QByteArray(argv[2]).toUInt()));
    if (argc == 3 && QByteArray(argv[1]) == "--tag-peer")
        return bench::runTagPeer(static_cast<quint16>(QByteArray(argv[2]).toUInt()));
    const QByteArray which = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (argc == 4 && which == "rates") {
        QApplication app(argc, argv);
        return runRates(QByteArray(argv[2]) == "log" ? kLogPage : kGridPage, QByteArray(argv[3]) != "start");
    }
    if (argc == 2 && (which == "log" || which == "grid" || which == "lines")) {
        QApplication app(argc, argv);
        return which == "lines" ? runLines() : runFlood(which == "log" ? kLogPage : kGridPage);
    }
    if (argc != 1) {
        std::printf("usage: memory_bench [log|grid|lines|rates log|grid start|maximised|scale2]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const char *page : {"log", "grid"})
        if (!runCase({QString::fromLatin1(page)}, inherited))
            return 1;
    std::printf("tag frames at each rate for %d s; the views' bound: %.0f MB over the window before any frame\n",
                bench::kFloodSeconds, kViewsBoundMB);
    std::fflush(stdout);
    for (const Screen &screen : kScreens) {
        QProcessEnvironment environment = inherited;
        QTemporaryFile config;
        if (screen.width > 0 && !offscreenOn(screen, config, environment)) {
            std::fprintf(stderr, "memory_bench: no screen configuration for case \"%s\"\n", screen.name);
            return 1;
        }
        for (const char *page : {"log", "grid"})
            if (!runCase({QStringLiteral("rates"), QString::fromLatin1(page), QString::fromLatin1(screen.name)},
                         environment))
                return 1;
    }
    return runCase({QStringLiteral("lines")}, inherited) ? 0 : 1;
}
