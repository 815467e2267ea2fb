/*
 * Cuts each peer's bytes in its own assembly. Bytes outside a frame queue at once. A frame is held
 * until all LEN + 7 bytes are in, then queued whole with the stream position of its STX. Take
 * hands out queued bytes and reports the frames that start in them. Pass ages partial frames of
 * silent peers.
 */
#include "protocol/FrameMerger.h"

#include <algorithm>
#include <utility>

void FrameMerger::Add(PeerId peer, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    Assembly &a = peers_[peer];
    // fresh marks this peer for the next Pass; anyFresh_ makes that pass count as not quiet for
    // every peer.
    a.fresh = true;
    anyFresh_ = true;
    for (const std::uint8_t b : bytes)
        if (take(a, b))
            frames_.back().peer = peer;
}

bool FrameMerger::take(Assembly &a, std::uint8_t b)
{
    if (a.frame.empty()) {
        if (b == frame::STX) {
            a.frame.push_back(b);
        } else {
            queue_.push_back(b); // between frames: the receiver skips it
            ++queuedTotal_;
        }
        return false;
    }
    a.frame.push_back(b);
    const int have = static_cast<int>(a.frame.size());
    // The fourth byte is LEN. For example, LEN 3 gives size 10, and the tenth byte completes the
    // frame.
    if (have == frame::HeaderSize)
        a.size = frame::SizeForLen(b);
    if (a.size == 0 || have < a.size)
        return false;
    // queuedTotal_ is read before the frame's bytes are added, so it is the STX position; Add
    // fills in the peer.
    frames_.push_back({queuedTotal_, 0, a.before});
    queue_.insert(queue_.end(), a.frame.begin(), a.frame.end());
    queuedTotal_ += a.frame.size();
    clearFrame(a);
    return true;
}

void FrameMerger::clearFrame(Assembly &a)
{
    a.frame.clear();
    a.size = 0;
    a.before.reset();
}

void FrameMerger::RequestWentOut(std::uint64_t request)
{
    // Only the first request after a frame began is kept.
    for (auto &[peer, a] : peers_)
        if (!a.frame.empty() && !a.before)
            a.before = request;
}

void FrameMerger::Drop(PeerId peer)
{
    peers_.erase(peer);
}

// Only a pass in which no peer sent counts as idle: another peer's traffic makes passes
// come faster, it does not make this peer's pause longer.
void FrameMerger::Pass()
{
    const bool quiet = !std::exchange(anyFresh_, false);
    for (auto &[peer, a] : peers_) {
        if (a.fresh) {
            a.fresh = false;
            a.idle = IdlePasses;
        } else if (quiet && a.idle > 0) {
            --a.idle;
        } else if (quiet) {
            // The partial frame is dropped; bytes already queued stay.
            clearFrame(a);
        }
    }
}

int FrameMerger::Take(std::uint8_t *buf, int n)
{
    // Clamping means a negative n takes nothing.
    const int k = std::clamp(n, 0, Queued());
    std::copy_n(queue_.begin(), k, buf);
    queue_.erase(queue_.begin(), queue_.begin() + k);
    originsInLastTake_.clear();
    // A frame is reported when its STX lies in the bytes taken. With takenTotal_ 100, k 20 and a
    // frame at 110, the offset is 10.
    while (!frames_.empty() && frames_.front().at < takenTotal_ + static_cast<std::uint64_t>(k)) {
        const QueuedFrame &f = frames_.front();
        originsInLastTake_.push_back({static_cast<int>(f.at - takenTotal_), f.peer, f.before});
        frames_.pop_front();
    }
    takenTotal_ += static_cast<std::uint64_t>(k);
    return k;
}

void FrameMerger::Clear()
{
    peers_.clear();
    queue_.clear();
    frames_.clear();
    originsInLastTake_.clear();
    // Counting cleared bytes as taken keeps later offsets matched to queuedTotal_.
    takenTotal_ = queuedTotal_;
    anyFresh_ = false;
}
