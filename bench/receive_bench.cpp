// How many bytes per second the receive pass cuts, checks and dispatches: a stream of
// valid frames of mixed lengths, handed over in transport-sized chunks. Beside it the floor
// of the same stream in the same chunks: a copy into a buffer and a scan of each frame's
// STX, LEN, ETX, SUM and CR, nothing else.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Copies each chunk behind what is left of the last one and counts the whole, sound frames.
int scanFrames(const QByteArray &stream, int chunk)
{
    std::vector<std::uint8_t> buf(static_cast<size_t>(chunk) + 2 * 272);
    size_t held = 0;
    int good = 0;
    for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
        const size_t n = static_cast<size_t>(std::min<qsizetype>(chunk, stream.size() - pos));
        std::memcpy(buf.data() + held, stream.constData() + pos, n);
        held += n;
        size_t i = 0;
        while (i < held) {
            const auto *stx = static_cast<const std::uint8_t *>(std::memchr(buf.data() + i, 0x02, held - i));
            if (!stx) {
                i = held;
                break;
            }
            i = static_cast<size_t>(stx - buf.data());
            if (i + 4 > held)
                break;
            const size_t size = buf[i + 3] + 7u;
            if (i + size > held)
                break;
            std::uint8_t sum = 0;
            for (size_t k = i; k < i + size - 2; ++k)
                sum = static_cast<std::uint8_t>(sum + buf[k]);
            if (buf[i + size - 3] == 0x03 && buf[i + size - 2] == sum && buf[i + size - 1] == 0x0D)
                ++good;
            i += size;
        }
        held -= i;
        std::memmove(buf.data(), buf.data() + i, held);
    }
    return good;
}

double floorRate(const QByteArray &stream, int rounds, int chunk)
{
    QElapsedTimer timer;
    timer.start();
    int good = 0;
    for (int r = 0; r < rounds; ++r)
        good += scanFrames(stream, chunk);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (good != rounds * 64 * 5)
        std::printf("floor scan found %d frames, not %d\n", good, rounds * 64 * 5);
    return double(stream.size()) * rounds / seconds;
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
    const double scan = floorRate(stream, rounds, 1024);
    std::printf("floor (copy + STX/LEN/ETX/SUM/CR scan): %.1f MB/s\n", scan / 1e6);
    for (bool logBytes : {false, true}) {
        const double pass = run(logBytes, stream, rounds, 1024);
        std::printf("receive pass, RX logging %-3s: %7.1f MB/s, floor / pass = %.1f\n", logBytes ? "on" : "off",
                    pass / 1e6, scan / pass);
    }
    return 0;
}
