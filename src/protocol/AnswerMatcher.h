#pragma once
// Which request a received frame answers. Requests are outstanding from their send until
// their answer comes, a second wait time has passed since their send, or the link closes;
// the reader answers in the order it was asked, so an answer also ends every request sent
// before its own (their answers were lost). A frame answers at most one request.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace answers {

using Tick = std::uint32_t; // milliseconds, wrapping at 2^32
using RequestId = std::uint64_t;

// The frames that answer a request.
enum class Shape : std::uint8_t {
    None,       // nothing answers it
    AckOrNack,  // its ACK or NACK
    ReadAnswer, // its ACK or NACK, or the first tag list ("D") or tag data ("d") frame
};

// What a request does to the reader's read loop.
enum class LoopEffect : std::uint8_t { None, Starts, Ends };

struct Request {
    Shape shape = Shape::AckOrNack;
    // Its ACK carries this first data byte; an ACK with another one is not its answer.
    std::optional<std::uint8_t> echo;
    // Its first data byte: an ACK that starts with it may be its answer although it names
    // no echo.
    std::optional<std::uint8_t> sub;
    // The device may restart without answering: only an ACK with the echo answers it.
    bool mayGoUnanswered = false;
    LoopEffect loop = LoopEffect::None;
    bool loopStopsAtData = false;  // the loop ends with its first UID frame
    std::optional<Tick> loopRunsFor; // the loop ends by itself after this time
};

// The request a frame with this code and data expects, echo as the builder knows it.
Request RequestFor(char code, std::span<const std::uint8_t> data, std::optional<std::uint8_t> echo = std::nullopt);

enum class Verdict : std::uint8_t {
    Answer,   // the answer to the request, within its wait time
    Late,     // the answer to the request, after its wait time
    LoopNack, // a NACK the running read loop sent on its own
    Pushed,   // no request's answer: sent by the device on its own, or too late for any
};

struct Assignment {
    Verdict verdict = Verdict::Pushed;
    RequestId request = 0; // for Answer and Late
    bool operator==(const Assignment &) const = default;
};

class AnswerMatcher {
public:
    static constexpr std::size_t MaxOutstanding = 64; // the oldest beyond are dropped

    explicit AnswerMatcher(Tick waitMs) : waitMs_(waitMs) {}

    // A request went out at now.
    RequestId Sent(const Request &request, Tick now);
    // Nothing went out after all: the request is not outstanding.
    void Forget(RequestId id);
    // A frame (STX .. CR) came in at now.
    Assignment Take(std::span<const std::uint8_t> frame, Tick now);
    // The link closed or reopened: no request is answered any more, no loop runs.
    void Close();

    // No request is outstanding and no loop runs: every frame is pushed.
    bool Idle() const { return outstanding_.empty() && !loop_.running; }
    bool IsOutstanding(RequestId id) const;
    std::size_t OutstandingCount() const { return outstanding_.size(); }
    bool LoopRunning() const { return loop_.running; }

private:
    struct Pending {
        RequestId id;
        Request request;
        Tick sent;
    };
    struct Loop {
        bool running = false;
        bool stopsAtData = false;
        Tick since = 0;
        std::optional<Tick> lasts; // from since
    };

    void expire(Tick now);
    void end(const Pending &p);
    std::optional<std::size_t> answered(std::uint8_t status, std::optional<std::uint8_t> first) const;
    bool loopSent(std::uint8_t status, std::optional<std::uint8_t> first, Tick now);
    void startLoop(const Request &r, Tick now);

    Tick waitMs_;
    RequestId next_ = 1;
    std::deque<Pending> outstanding_; // in send order
    Loop loop_;
};

} // namespace answers
