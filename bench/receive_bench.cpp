// How many bytes per second the receive pass cuts, checks and dispatches: a stream of
// valid frames of mixed lengths, handed over in transport-sized chunks.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

QByteArray mixedStream()
{
    QByteArray s;
    for (int i = 0; i < 64; ++i) {
        s += Frame(0, '0', Hex("21"));                                            // short ACK
        s += Frame(0, '0', Hex("23") + QByteArray(32 + (i % 8) * 16, 'A' + i % 26)); // read-multiple reply
        s += Frame(1, 'L', Hex("E0 04 01 02 03 04 05") + QByteArray(1, char(i % 8)) + "DATA");
        s += Frame(0, '1', Hex("05 12"));
        s += Frame(0, 'i', Hex("02 00 00") + QByteArray(16, char(i)));
    }
    return s;
}

double run(bool logBytes, const QByteArray &stream, int rounds, int chunk)
{
    FakeLinkHost host;
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
    link.fDispRecInfo = logBytes ? 1 : 0;
    link.LastCmdCode = 'x';
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(stream.constData());
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
            link.AppendToRing(bytes + pos, int(std::min<qsizetype>(chunk, stream.size() - pos)));
            link.ReceiveFrame();
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return double(stream.size()) * rounds / seconds;
}

} // namespace

int main()
{
    const QByteArray stream = mixedStream();
    const int rounds = 200;
    std::printf("stream: %lld bytes of mixed frames, %d rounds, 1024-byte chunks\n",
                static_cast<long long>(stream.size()), rounds);
    std::printf("receive pass, RX logging off: %.1f MB/s\n", run(false, stream, rounds, 1024) / 1e6);
    std::printf("receive pass, RX logging on:  %.1f MB/s\n", run(true, stream, rounds, 1024) / 1e6);
    return 0;
}
