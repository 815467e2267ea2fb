// "Tag Data..." against the simulator as its own process: time to fill the dialog for tags of
// 64 and 256 blocks, beside the bare round trips of the same request frames sent and awaited
// by the link alone. The ratio is what the dialog adds to the link's own time.
#include "BenchWindow.h"
#include "controls/Memo.h"
#include "link/ComXDlg.h"
#include "main/MainWindow.h"
#include "tagcmds/DispTagDataDlg.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 7;

struct Case {
    const char *name;
    const char *tag;
};

const Case kCases[] = {
    {"single-block reads, 64 x 4", "uid=E008000000000001,blocks=64,size=4,text=ABCDEFGH"},
    {"single-block reads, 256 x 4", "uid=E008000000000001,blocks=256,size=4,text=ABCDEFGH"},
    {"bulk reads, 64 x 4", "uid=E004010000000001,blocks=64,size=4,text=ABCDEFGH"},
    {"bulk reads, 256 x 4", "uid=E004010000000001,blocks=256,size=4,text=ABCDEFGH"},
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One filling of the dialog, from its creation to the end of the reading, in ms.
double fillDialog(TQV5AppForm &window)
{
    QElapsedTimer t;
    t.start();
    TDispTagDataDlg dlg(&window, *window.Link(), window.MainFields, window.IniPath);
    QEventLoop done;
    QObject::connect(&dlg, &TDispTagDataDlg::ReadFinished, &done, &QEventLoop::quit, Qt::QueuedConnection);
    dlg.show();
    done.exec();
    return double(t.nsecsElapsed()) / 1e6;
}

// Collects the request frames the link logs; never full, so nothing is cleared.
class FrameLog : public ILogMemo {
public:
    int LineCount() const override { return 0; }
    void Clear() override {}
    void AppendLine(const QString &line) override
    {
        if (line.startsWith(QStringLiteral("02 ")) && line.endsWith(QStringLiteral("0D ")))
            frames.push_back(QByteArray::fromHex(line.toLatin1()));
    }
    std::vector<QByteArray> frames;
};

// The request frames of one filling, from the link's transmit log.
std::vector<QByteArray> recordFrames(TQV5AppForm &window)
{
    FrameLog log;
    TTComXDlg &link = *window.Link();
    ILogMemo *memo = link.LogMemo;
    link.SetLogMemo(&log);
    link.fDispTxInfo = 1;
    fillDialog(window);
    link.fDispTxInfo = 0;
    link.SetLogMemo(memo);
    return log.frames;
}

// The same frames, each sent and awaited by the link alone (and its answer decoded), in ms.
double bareRoundTrips(TTComXDlg &link, const std::vector<QByteArray> &frames)
{
    QElapsedTimer t;
    t.start();
    for (const QByteArray &f : frames) {
        link.LastCmdCode = static_cast<std::uint8_t>(f[2]); // decoded as the builder's request is
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(f.constData());
        link.BeginExchange(answers::RequestFor(f[2], std::span(bytes + 4, static_cast<size_t>(f.size() - 7))));
        link.SendData(reinterpret_cast<const std::uint8_t *>(f.constData()), int(f.size()));
        link.WaitAck();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

bool runCase(const Case &c)
{
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    bench::writeServerIni(dir.path(), port);
    QProcess sim;
    sim.start(QStringLiteral(QV5SIM_PATH),
              {"--transport", "client", "--port", QString::number(port), "--retry-ms", "20", "--tag", c.tag});
    bench::SettingsConfirmer confirm;
    TQV5AppForm window(dir.filePath(QStringLiteral("qv5monitor")));
    window.show();
    if (!QTest::qWaitFor([&] { return window.Link() && window.Link()->fConnected && window.Timer1->isActive(); }, 10000)) {
        std::printf("the simulator did not connect\n");
        return false;
    }
    TTComXDlg &link = *window.Link();
    link.fDispRecInfo = 0;
    const std::vector<QByteArray> frames = recordFrames(window);
    std::vector<double> dialog, bare;
    for (int i = 0; i < kRuns; ++i) {
        window.Memo1->Clear();
        dialog.push_back(fillDialog(window));
        window.Memo1->Clear();
        bare.push_back(bareRoundTrips(link, frames));
    }
    const double d = median(dialog), b = median(bare);
    const auto n = double(frames.size());
    std::printf("%-28s %3zu requests  dialog %7.2f ms  bare %7.2f ms  ratio %5.2f  (%5.1f us a request more)\n", c.name,
                frames.size(), d, b, d / b, 1000.0 * (d - b) / n);
    window.close();
    sim.terminate();
    sim.waitForFinished(3000);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::printf("tag data display, simulator as its own process over TCP loopback, median of %d runs;\n"
                "dialog: created, shown and read to the end; bare: the same request frames sent and awaited\n",
                kRuns);
    for (const Case &c : kCases)
        if (!runCase(c))
            return 1;
    return 0;
}
