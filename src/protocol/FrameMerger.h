#pragma once
#include "protocol/FrameCodec.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// Bytes of several peers merged into one stream for the receive ring, in which every
// frame is whole from one peer. Each peer's bytes are cut by the receiver's own rule
// (STX, LEN, LEN + 7 bytes): bytes between frames and whole frames queue at once, a
// frame's start waits in its peer's assembly until its last byte comes. So the queue is
// at a frame boundary after each peer's piece, and one peer's bytes never land inside
// another's frame.
class FrameMerger {
public:
    using PeerId = std::uintptr_t;
    // Receive passes without new bytes from any peer after which a peer's unfinished frame
    // is dropped, as the receiver abandons one.
    static constexpr int IdlePasses = 100;

    // Bytes of peer, in the order it sent them.
    void Add(PeerId peer, std::span<const std::uint8_t> bytes);
    // The peer is gone: its unfinished frame is dropped; what it queued stays.
    void Drop(PeerId peer);
    // A receive pass begins: unfinished frames of peers silent for IdlePasses passes in
    // which no peer sent anything are dropped.
    void Pass();
    // Takes at most n queued bytes, oldest first.
    int Take(std::uint8_t *buf, int n);
    // A request went out: the frames begun by now and still unfinished began before it.
    void RequestWentOut(std::uint64_t request);
    // A frame among the bytes the last Take gave.
    struct Origin {
        int offset;  // of its STX in those bytes
        PeerId peer; // that sent it
        std::optional<std::uint64_t> before; // the first request it began before, if any
    };
    const std::vector<Origin> &OriginsInLastTake() const { return originsInLastTake_; }
    int Queued() const { return static_cast<int>(queue_.size()); }
    // Back to nothing queued and no peers.
    void Clear();

private:
    struct Assembly {
        std::vector<std::uint8_t> frame; // from its STX; empty while hunting
        int size = 0;                    // the whole frame's size once LEN came, else 0
        int idle = 0;                    // passes left before an unfinished frame is dropped
        bool fresh = false;              // bytes came since the last pass
        std::optional<std::uint64_t> before; // began before this request went out
    };
    // True when b completed a frame (queued last).
    bool take(Assembly &a, std::uint8_t b);
    void clearFrame(Assembly &a);

    std::unordered_map<PeerId, Assembly> peers_;
    std::deque<std::uint8_t> queue_;
    bool anyFresh_ = false; // some peer's bytes came since the last pass
    std::uint64_t queuedTotal_ = 0; // bytes ever queued: positions in the merged stream
    std::uint64_t takenTotal_ = 0;  // bytes ever taken (or cleared)
    struct QueuedFrame {
        std::uint64_t at; // position of its STX in the merged stream
        PeerId peer;
        std::optional<std::uint64_t> before;
    };
    std::deque<QueuedFrame> frames_; // the whole frames queued, oldest first
    std::vector<Origin> originsInLastTake_;
};
