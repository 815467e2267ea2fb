// The program's memory under floods, each case in a process of its own:
//  - a peer pushes random bytes into the main window's server port as fast as it can for
//    15 s, with the log page or the grid page shown (RX logging on as by default);
//  - 100,000 distinct lines of 3,000 random Shift-JIS characters go through a shown log
//    view, cleared every 1,000 lines as the main log is.
// Prints the growth of the resident set against its goal.
#include "BenchWindow.h"
#include "controls/Memo.h"
#include "controls/PageControl.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"
#include "platform/CodePage.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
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

const char *verdict(double growth, double goal)
{
    return growth <= goal ? "met" : "MISSED";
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
int runFlood(const char *self, int page)
{
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess peer;
    peer.start(QString::fromLocal8Bit(self), {"--peer", QString::number(port)});
    bench::SettingsConfirmer confirm;
    TQV5AppForm window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    if (!QTest::qWaitFor([&] { return window.Link() && window.Link()->fConnected; }, 10000)) {
        std::printf("the window did not start\n");
        return 1;
    }
    window.PageControl1->setCurrentIndex(page);
    QTest::qWait(1000);
    const double start = bench::rssMB();
    peer.write("go\n");
    if (!QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, (kFloodSeconds + 10) * 1000))
        std::printf("the peer did not finish\n");
    const double flooded = bench::rssMB();
    const double sentMB = peer.readAllStandardOutput().trimmed().toDouble() / 1e6;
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

int runLines()
{
    const QString pool = kanji();
    if (pool.isEmpty())
        return 1;
    TMemo memo;
    memo.resize(900, 600);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo))
        return 1;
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
    if (argc == 2) {
        QApplication app(argc, argv);
        const QByteArray which = argv[1];
        if (which == "log" || which == "grid")
            return runFlood(argv[0], which == "log" ? kLogPage : kGridPage);
        if (which == "lines")
            return runLines();
        std::printf("usage: memory_bench [log|grid|lines]\n");
        return 2;
    }
    // Each case from a fresh heap.
    for (const char *which : {"log", "grid", "lines"}) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        run.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(which)});
        run.waitForFinished(-1);
    }
    return 0;
}
