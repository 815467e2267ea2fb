// Several peers' bytes, in random pieces and interleavings, with closes and long silences,
// merged for one receive ring: each peer's whole frames come out intact and in order,
// and nothing else comes out.
#include "protocol/FrameMerger.h"
#include "protocol/FrameReceiver.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Reads the input a byte at a time; zeros once it is used up.
struct Input {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
    bool more() const { return pos < size; }
    std::uint8_t next() { return pos < size ? data[pos++] : 0; }
};

// One peer: the bytes it has still to send, and its frames not sent whole yet, each with
// the count of unsent bytes up to its end (negative once sent).
struct Peer {
    FrameMerger::PeerId id = 0;
    std::deque<std::uint8_t> unsent;
    std::deque<std::pair<std::ptrdiff_t, Bytes>> frames;
};

class Run {
public:
    explicit Run(int peers) : peers_(static_cast<std::size_t>(peers))
    {
        for (Peer &p : peers_)
            p.id = nextId_++;
    }

    std::size_t peers() const { return peers_.size(); }
    // Passes in which no peer sent: only these bring a begun frame nearer its drop.
    int passesSinceSilence() const { return passes_; }

    // A few bytes between frames, then a frame with the slot as reader ID and a sequence
    // number in its data.
    void write(std::size_t slot, Input &in)
    {
        Peer &p = peers_[slot];
        for (int i = in.next() % 4; i > 0; --i)
            p.unsent.push_back(in.next() == frame::STX ? 0x00 : 0xFF); // never an STX
        const int len = in.next() % 16 == 0 ? std::max<int>(3, in.next()) : 3 + in.next() % 10;
        Bytes f{frame::STX, static_cast<std::uint8_t>(slot), 'L', static_cast<std::uint8_t>(len),
                static_cast<std::uint8_t>(p.id), static_cast<std::uint8_t>(sequence_), static_cast<std::uint8_t>(sequence_ >> 8)};
        ++sequence_;
        while (f.size() < static_cast<std::size_t>(frame::HeaderSize + len))
            f.push_back(in.next()); // may be an STX: inside a frame it is data
        f.push_back(frame::ETX);
        f.push_back(CalcFrameSum(f.data()));
        f.push_back(frame::CR);
        p.unsent.insert(p.unsent.end(), f.begin(), f.end());
        p.frames.emplace_back(static_cast<std::ptrdiff_t>(p.unsent.size()), std::move(f));
    }

    // The peer's next n bytes reach the link; a frame whose last byte is among them is due.
    void send(std::size_t slot, std::size_t n)
    {
        Peer &p = peers_[slot];
        n = std::min(n, p.unsent.size());
        const Bytes piece(p.unsent.begin(), p.unsent.begin() + static_cast<std::ptrdiff_t>(n));
        p.unsent.erase(p.unsent.begin(), p.unsent.begin() + static_cast<std::ptrdiff_t>(n));
        for (auto &[end, f] : p.frames)
            end -= static_cast<std::ptrdiff_t>(n);
        while (!p.frames.empty() && p.frames.front().first <= 0) {
            due_.push_back(std::move(p.frames.front().second));
            p.frames.pop_front();
        }
        merger_.Add(p.id, piece);
        sentSincePass_ = sentSincePass_ || !piece.empty();
        readEvents();
    }

    // The peer closes: a frame it sent in part is lost, and so is what it had not sent.
    void close(std::size_t slot)
    {
        merger_.Drop(peers_[slot].id);
        peers_[slot] = Peer{};
        peers_[slot].id = nextId_++;
    }

    void pass()
    {
        merger_.Pass();
        receiver_.ReceiveFrame(false, sinks_);
        readEvents();
        if (!std::exchange(sentSincePass_, false))
            ++passes_;
    }

    // Long enough that every frame sent in part is dropped; its peer gives up the rest of it.
    void silence()
    {
        for (int i = 0; i < 2 * FrameMerger::IdlePasses + 2; ++i)
            pass();
        for (Peer &p : peers_)
            dropBegunFrame(p);
        passes_ = 0;
    }

    // Every peer sends all it has; then each peer's frames came out whole and in order.
    void finish()
    {
        for (std::size_t slot = 0; slot < peers_.size(); ++slot)
            send(slot, peers_[slot].unsent.size());
        for (int i = 0; i < 4 && (merger_.Queued() > 0 || receiver_.Unread() > 0); ++i)
            pass();
        check(merger_.Queued() == 0 && receiver_.Unread() == 0);
        check(errors_ == 0);
        check(got_.size() == due_.size());
        std::map<std::uint8_t, std::deque<Bytes>> dueBySlot;
        for (Bytes &f : due_)
            dueBySlot[f[1]].push_back(std::move(f));
        for (const Bytes &f : got_) {
            std::deque<Bytes> &slotDue = dueBySlot[f[1]];
            check(!slotDue.empty() && slotDue.front() == f);
            slotDue.pop_front();
        }
    }

private:
    // Read events while the merged stream has bytes and the ring has room, 256 bytes each.
    void readEvents()
    {
        std::array<std::uint8_t, 256> buf;
        while (const int n = merger_.Take(buf.data(), std::min<int>(int(buf.size()), receiver_.FreeRoom())))
            check(receiver_.Append(buf.data(), n) == n);
    }

    static void dropBegunFrame(Peer &p)
    {
        if (p.frames.empty())
            return;
        const std::ptrdiff_t end = p.frames.front().first;
        if (end >= static_cast<std::ptrdiff_t>(p.frames.front().second.size()))
            return; // nothing of it sent yet
        p.unsent.erase(p.unsent.begin(), p.unsent.begin() + end);
        p.frames.pop_front();
        for (auto &[e, f] : p.frames)
            e -= end;
    }

    std::vector<Peer> peers_;
    FrameMerger merger_;
    FrameReceiver receiver_;
    std::vector<Bytes> due_;
    std::vector<Bytes> got_;
    int errors_ = 0;
    int passes_ = 0;
    bool sentSincePass_ = false;
    FrameMerger::PeerId nextId_ = 1;
    unsigned sequence_ = 0;
    const FrameReceiver::Sinks sinks_{
        [this](std::span<const std::uint8_t> f) { got_.emplace_back(f.begin(), f.end()); },
        [this](const QString &) { ++errors_; },
    };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in{data, size};
    Run run(2 + in.next() % 3);
    while (in.more()) {
        const std::uint8_t op = in.next();
        const std::size_t slot = (op >> 3) % run.peers();
        switch (op & 7) {
        case 0:
        case 1:
        case 2:
            run.write(slot, in);
            break;
        case 3:
        case 4:
            run.send(slot, 1 + in.next() % 32);
            break;
        case 5:
            run.close(slot);
            break;
        case 6:
            if (run.passesSinceSilence() < FrameMerger::IdlePasses / 2)
                run.pass();
            else
                run.silence();
            break;
        default:
            run.silence();
            break;
        }
    }
    run.finish();
    return 0;
}
