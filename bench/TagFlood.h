#pragma once
// A reader in automatic scan flooding the program: a peer process pushes 'd' tag frames at
// set rates into the main window's server port; the window notes when each reached the tag
// table.
#include "BenchWindow.h"
#include "FrameBytes.h"
#include "main/MainWindow.h"

#include <QEventLoop>

#include <cstdio>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

constexpr int kFloodTags = 8;
constexpr int kFloodSeconds = 3; // per rate
constexpr int kFloodRates[] = {100, 1000, 10000};

// Frame k of the flood: the tags of the field in turn.
inline QByteArray tagFrame(int k)
{
    const int tag = k % kFloodTags;
    const QByteArray uid = Hex("07 06 05 04 03 02 01 E0").replace(0, 1, QByteArray(1, char(tag)));
    return Frame(0, 'd', uid + QByteArray("TAG-DATA-") + QByteArray::number(tag));
}

// Writes frame k at k / rate seconds after the start (late frames go out together), then
// prints the write time of every frame.
inline bool floodAtRate(int s, int rate)
{
    const int total = rate * kFloodSeconds;
    std::vector<QByteArray> frames;
    for (int k = 0; k < kFloodTags; ++k)
        frames.push_back(tagFrame(k));
    std::vector<long long> sentNs(static_cast<size_t>(total));
    const long long start = monotonicNs();
    for (int k = 0; k < total;) {
        const long long now = monotonicNs();
        const int due = static_cast<int>(std::min<long long>(total, (now - start) * rate / 1000000000LL + 1));
        QByteArray batch;
        for (int i = k; i < due; ++i)
            batch += frames[static_cast<size_t>(i % kFloodTags)];
        if (write(s, batch.constData(), static_cast<size_t>(batch.size())) != batch.size())
            return false;
        for (; k < due; ++k)
            sentNs[static_cast<size_t>(k)] = now;
        const long long next = start + static_cast<long long>(k) * 1000000000LL / rate;
        const timespec at{static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    for (long long ns : sentNs)
        std::printf("%lld\n", ns);
    std::fflush(stdout);
    return true;
}

// The peer: connects to the program as the network board does, then floods at each rate
// read from its standard input until a rate of 0.
inline int runTagPeer(quint16 port)
{
    prctl(PR_SET_TIMERSLACK, 1UL);
    const int s = connectWhenListening(port);
    for (int rate; std::scanf("%d", &rate) == 1 && rate > 0;)
        if (!floodAtRate(s, rate))
            return 1;
    close(s);
    return 0;
}

// The main window, noting when each tag frame reached the tag table.
class FloodWindow : public TQV5AppForm {
public:
    using TQV5AppForm::TQV5AppForm;

    void Repaint() override
    {
        TQV5AppForm::Repaint();
        handledNs.push_back(monotonicNs());
        if (handledNs.size() == 1)
            cpuAtFirst = cpuSeconds();
        if (static_cast<int>(handledNs.size()) == expected) {
            cpuAtLast = cpuSeconds();
            if (done)
                done->quit();
        }
    }

    // Asks the peer for rate and runs the event loop until the window handled all its frames
    // or a time-out passed.
    void floodAt(QIODevice &peer, int rate)
    {
        handledNs.clear();
        handledNs.reserve(static_cast<size_t>(rate * kFloodSeconds));
        expected = rate * kFloodSeconds;
        cpuAtLast = 0;
        QEventLoop loop;
        done = &loop;
        peer.write(QByteArray::number(rate) + '\n');
        QTimer::singleShot((kFloodSeconds + 10) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        done = nullptr;
    }

    std::vector<long long> handledNs;
    int expected = -1;
    double cpuAtFirst = 0, cpuAtLast = 0;
    QEventLoop *done = nullptr;
};

} // namespace bench
