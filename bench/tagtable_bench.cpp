// What one repeat 'L' frame costs when the tag table already holds N tags: the frame of
// the last tag entered, against the frame of the first, and the time to fill the table.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray tagFrame(int n)
{
    QByteArray uid = Hex("E0 04 01 00");
    for (int shift = 24; shift >= 0; shift -= 8)
        uid += char((n >> shift) & 0xFF);
    return Frame(0, 'L', uid + "DATA");
}

void feed(TTComXDlg &link, const QByteArray &frame)
{
    link.AppendToRing(reinterpret_cast<const std::uint8_t *>(frame.constData()), int(frame.size()));
    link.ReceiveFrame();
}

// Microseconds per frame over repeats of one frame.
double perFrameUs(TTComXDlg &link, const QByteArray &frame, int repeats)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        feed(link, frame);
    return double(timer.nsecsElapsed()) / 1e3 / repeats;
}

void measure(int tags)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath("qv5.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return;
    ini.write(QByteArray("[ComDebug]\nMAX_REC_NO=") + QByteArray::number(tags) + "\nfDispRecInfo=0\n");
    ini.close();
    FakeLinkHost host(dir.filePath("qv5.ini"));
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
    QElapsedTimer fill;
    fill.start();
    for (int n = 0; n < tags; ++n)
        feed(link, tagFrame(n));
    const double fillSeconds = double(fill.nsecsElapsed()) / 1e9;
    const int repeats = 20000;
    const double first = perFrameUs(link, tagFrame(0), repeats);
    const double last = perFrameUs(link, tagFrame(tags - 1), repeats);
    std::printf("%7d tags: fill %.3f s (%.2f us/tag); repeat frame of the first tag %.2f us, of the last %.2f us"
                " (ratio %.2f)\n",
                tags, fillSeconds, fillSeconds * 1e6 / tags, first, last, last / first);
}

} // namespace

int main()
{
    for (const int tags : {100, 10000, 100000})
        measure(tags);
    return 0;
}
