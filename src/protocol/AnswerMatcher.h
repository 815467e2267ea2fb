#pragma once
// Which request a received frame answers. The echo decides first: the ACK to an "O", "N",
// "x", "u" or "G" request carries its sub-code as the first data byte, and answers no
// request whose sub-code it does not carry. A request is outstanding from its send until
// its answer comes, a second wait time has passed since its send, or the line it went out
// on ends. The reader answers in the order it was asked, so an answer also ends every
// request sent before its own (their answers were lost). A frame answers at most one
// request, and never one sent after the frame began to arrive.
//
// A request past its wait time without its answer is unsettled: the link sends nothing
// more until it is settled, so its late answer cannot be taken by a later request.
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>

namespace answers {

using Tick = std::uint32_t; // milliseconds, wrapping at 2^32
using RequestId = std::uint64_t;
// Bytes the link had received up to a point: tells what came before a request went out.
using StreamPos = std::uint64_t;
constexpr StreamPos ArrivedNow = std::numeric_limits<StreamPos>::max();
// One connection of the link (a TCP server holds several); 0 where there is only one.
using LineId = std::uint64_t;

// The frames that answer a request.
enum class Shape : std::uint8_t {
    None,       // nothing answers it
    AckOrNack,  // its ACK or NACK
    ReadAnswer, // its ACK or NACK, or the first tag list ("D") or tag data ("d") frame
};

// How its ACK is told from others.
enum class Echo : std::uint8_t {
    SubCode,   // the ACK's first data byte is the request's sub-code
    Unchecked, // any ACK that does not carry the sub-code of another request sent lately
};

// What a request does to the reader's read loop.
enum class LoopEffect : std::uint8_t { None, Starts, Ends };

struct Request {
    Shape shape = Shape::AckOrNack;
    Echo echo = Echo::Unchecked;
    // The first data byte of a request with a sub-code ("O", "N", "x", "u", "G").
    std::optional<std::uint8_t> sub;
    // A mode read's device may lead its answer with the code of the mode write instead.
    std::optional<std::uint8_t> writeSub;
    // The device may restart without answering: it settles nothing, and a NACK is not its.
    bool mayGoUnanswered = false;
    // Answered by one ACK per tag (an inventory of sixteen slots): every ACK with its echo
    // is its answer until its wait time is over.
    bool answeredPerTag = false;
    LoopEffect loop = LoopEffect::None;
    bool loopStopsAtData = false;  // the loop ends with its first UID frame
    std::optional<Tick> loopRunsFor; // the loop ends by itself after this time
};

// The request a frame with this code and data expects.
Request RequestFor(char code, std::span<const std::uint8_t> data);

// When and where a request went out.
struct Sending {
    Tick at = 0;
    StreamPos received = 0; // bytes received on the link before it went out
    LineId line = 0;
};

// Where a frame came from, as far as the link knows.
struct Arrival {
    StreamPos start = ArrivedNow;         // stream position of its STX
    std::optional<LineId> line;           // the connection it came on
    std::optional<RequestId> begunBefore; // a request it began before (so every later one too)
};

enum class Verdict : std::uint8_t {
    Answer,   // the answer to the request, within its wait time
    Late,     // the answer to the request, after its wait time
    LoopNack, // a NACK the running read loop sent on its own
    Pushed,   // no request's answer: sent by the device on its own, repeated, or too late
};

struct Assignment {
    Verdict verdict = Verdict::Pushed;
    RequestId request = 0; // for Answer and Late
    bool operator==(const Assignment &) const = default;
};

class AnswerMatcher {
public:
    static constexpr std::size_t MaxOutstanding = 64; // the oldest beyond are dropped
    // A sub-code counts as another request's for this many wait times after its send.
    static constexpr Tick RecentWaits = 4;
    static constexpr std::size_t RecentSubsKept = 64; // the latest sub-codes remembered

    explicit AnswerMatcher(Tick waitMs) : waitMs_(waitMs) {}

    // A request went out.
    RequestId Sent(const Request &request, const Sending &sending);
    RequestId Sent(const Request &request, Tick now) { return Sent(request, Sending{now}); }
    // Nothing went out after all: the request is not outstanding.
    void Forget(RequestId id);
    // A frame (STX .. CR) came in at now. It answers only a request sent on its own line
    // (where that is known) before it began to arrive.
    Assignment Take(std::span<const std::uint8_t> frame, Tick now, const Arrival &arrival = {});
    // The link closed or reopened: no request is answered any more, no loop runs.
    void Close();
    // One connection ended: the requests sent on it are answered no more.
    void EndLine(LineId line);

    // A request is past its wait time without its answer and not yet expired.
    bool Unsettled(Tick now) const;
    // Milliseconds until every unsettled request has expired; none when all are settled.
    std::optional<Tick> SettleTimeLeft(Tick now) const;

    // No request is outstanding and no loop runs: every frame is pushed.
    bool Idle() const { return outstanding_.empty() && !loop_.running; }
    bool IsOutstanding(RequestId id) const;
    // The request was ended by a close or the end of its line, unanswered.
    bool WasCut(RequestId id) const;
    std::size_t OutstandingCount() const { return outstanding_.size(); }
    bool LoopRunning() const { return loop_.running; }

private:
    struct Pending {
        RequestId id;
        Request request;
        Sending sending;
        bool answered = false; // (answered per tag) its first ACK came
    };
    struct Loop {
        bool running = false;
        bool stopsAtData = false;
        LineId line = 0;
        Tick since = 0;
        std::optional<Tick> lasts; // from since
    };
    struct RecentSub {
        RequestId id;
        std::uint8_t sub;
        Tick at;
    };

    // The first data byte of a frame, and whether more follow.
    struct Lead {
        std::optional<std::uint8_t> first;
        bool more = false;
    };
    void expire(Tick now);
    void endLoopWith(const Pending &p);
    void cut(RequestId id);
    bool ownAck(const Pending &p, const Lead &lead, Tick now) const;
    bool sentLately(std::uint8_t sub, Tick now) const;
    std::optional<std::size_t> answered(std::uint8_t status, const Lead &lead, Tick now,
                                        const Arrival &arrival) const;
    bool loopSent(std::uint8_t status, std::optional<std::uint8_t> first, Tick now);
    void startLoop(const Pending &p, Tick now);
    bool pastWait(const Pending &p, Tick now) const;

    Tick waitMs_;
    RequestId next_ = 1;
    std::deque<Pending> outstanding_; // in send order
    std::deque<RecentSub> recentSubs_; // sub-codes sent lately, in send order
    std::deque<RequestId> cut_;        // the latest requests a close or line end cut off
    Loop loop_;
};

} // namespace answers
