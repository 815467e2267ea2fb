#include "protocol/AnswerMatcher.h"

#include <algorithm>

namespace answers {

namespace {

constexpr std::uint8_t kAck = '0';
constexpr std::uint8_t kNack = '1';
constexpr std::uint8_t kTagList = 'D';
constexpr std::uint8_t kTagData = 'd';
constexpr std::uint8_t kUidFrame = 'I';
constexpr std::uint8_t kLoopFrame = 'L';

// NACK classes a read loop sends after a cycle: collision only, no tag.
constexpr std::uint8_t kLoopCollision = 0x03;
constexpr std::uint8_t kLoopNoTag = 0x04;

constexpr std::uint8_t kRestart = 0x9D;
constexpr std::uint8_t kModeSet = 0x00;
constexpr std::uint8_t kModeSetToEeprom = 0x10;
constexpr std::uint8_t kInventoryLoop = 0xF1;
constexpr std::uint8_t kReadLoop = 0xF2;
constexpr std::uint8_t kPollingLoop = 0xF4;
constexpr std::uint8_t kStopAtData = 0x01; // mode bit of the inventory and read loops
constexpr Tick kPollUnitMs = 10;

bool accepts(Shape shape, std::uint8_t status)
{
    switch (shape) {
    case Shape::None:
        return false;
    case Shape::AckOrNack:
        return status == kAck || status == kNack;
    case Shape::ReadAnswer:
        return status == kAck || status == kNack || status == kTagList || status == kTagData;
    }
    return false;
}

bool passed(Tick since, Tick span, Tick now)
{
    return static_cast<Tick>(now - since) >= span; // modulo 2^32
}

} // namespace

Request RequestFor(char code, std::span<const std::uint8_t> data, std::optional<std::uint8_t> echo)
{
    Request r;
    r.echo = echo;
    const std::optional<std::uint8_t> sub = data.empty() ? std::nullopt : std::optional(data[0]);
    r.sub = sub;
    switch (code) {
    case 'Q':
        r.loop = LoopEffect::Ends;
        if (sub == 0)
            r.shape = Shape::None; // quit without an answer
        break;
    case 'R':
        r.shape = Shape::ReadAnswer;
        break;
    case 'N':
        if (sub == kModeSet || sub == kModeSetToEeprom)
            r.loop = LoopEffect::Ends;
        [[fallthrough]];
    case 'G':
        if (sub == kRestart) {
            r.echo = kRestart;
            r.mayGoUnanswered = true;
            r.loop = LoopEffect::Ends;
        }
        break;
    case 'x':
        if ((sub == kInventoryLoop || sub == kReadLoop) && data.size() > 1) {
            r.loop = LoopEffect::Starts;
            r.loopStopsAtData = (data[1] & kStopAtData) != 0;
        } else if (sub == kPollingLoop && data.size() > 4) {
            r.loop = LoopEffect::Starts;
            r.loopRunsFor = static_cast<Tick>(data[3] | data[4] << 8) * kPollUnitMs;
        }
        break;
    default:
        break;
    }
    return r;
}

RequestId AnswerMatcher::Sent(const Request &request, Tick now)
{
    expire(now);
    const RequestId id = next_++;
    if (request.shape == Shape::None) {
        if (request.loop == LoopEffect::Ends)
            loop_ = {};
        return id;
    }
    if (outstanding_.size() >= MaxOutstanding) {
        end(outstanding_.front());
        outstanding_.pop_front();
    }
    outstanding_.push_back({id, request, now});
    return id;
}

void AnswerMatcher::Forget(RequestId id)
{
    std::erase_if(outstanding_, [id](const Pending &p) { return p.id == id; });
}

void AnswerMatcher::Close()
{
    outstanding_.clear();
    loop_ = {};
}

bool AnswerMatcher::IsOutstanding(RequestId id) const
{
    return std::any_of(outstanding_.begin(), outstanding_.end(), [id](const Pending &p) { return p.id == id; });
}

Assignment AnswerMatcher::Take(std::span<const std::uint8_t> frame, Tick now)
{
    expire(now);
    if (frame.size() < 4)
        return {};
    const std::uint8_t status = frame[2];
    const bool hasData = frame[3] > 0 && frame.size() > 4;
    const std::optional<std::uint8_t> first = hasData ? std::optional(frame[4]) : std::nullopt;
    if (loopSent(status, first, now))
        return {Verdict::LoopNack, 0};
    const std::optional<std::size_t> at = answered(status, first);
    if (!at)
        return {};
    const Pending p = outstanding_[*at];
    for (std::size_t i = 0; i <= *at; ++i)
        end(outstanding_[i]); // the earlier ones were never answered: their answers were lost
    outstanding_.erase(outstanding_.begin(), outstanding_.begin() + static_cast<std::ptrdiff_t>(*at + 1));
    if (p.request.loop == LoopEffect::Starts && status == kAck)
        startLoop(p.request, now);
    return {passed(p.sent, waitMs_, now) ? Verdict::Late : Verdict::Answer, p.id};
}

// The oldest request that frame answers: by its echo where the ACK carries one that a
// request expects, otherwise by the order of sending.
std::optional<std::size_t> AnswerMatcher::answered(std::uint8_t status, std::optional<std::uint8_t> first) const
{
    auto takes = [&](const Pending &p, bool byEcho) {
        const Request &r = p.request;
        if (!accepts(r.shape, status))
            return false;
        if (status != kAck)
            return !byEcho && !r.mayGoUnanswered;
        return byEcho ? r.echo && r.echo == first : !r.echo;
    };
    const auto byEcho = std::find_if(outstanding_.begin(), outstanding_.end(), [&](const Pending &p) { return takes(p, true); });
    // An earlier request without an echo, sent with that same first byte, may be the one
    // answered (late): the order decides between them.
    const auto at = byEcho != outstanding_.end()
                        ? std::find_if(outstanding_.begin(), byEcho,
                                       [&](const Pending &p) { return takes(p, false) && p.request.sub == first; })
                        : std::find_if(outstanding_.begin(), outstanding_.end(), [&](const Pending &p) { return takes(p, false); });
    if (at == outstanding_.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - outstanding_.begin());
}

// Frames of the running read loop: its NACKs after empty cycles are its own; a loop that
// stops at data ends with its first UID frame.
bool AnswerMatcher::loopSent(std::uint8_t status, std::optional<std::uint8_t> first, Tick now)
{
    if (loop_.running && loop_.lasts && passed(loop_.since, *loop_.lasts, now))
        loop_ = {};
    if (!loop_.running)
        return false;
    if (status == kNack && (first == kLoopCollision || first == kLoopNoTag))
        return true;
    if (loop_.stopsAtData && (status == kUidFrame || status == kLoopFrame))
        loop_ = {};
    return false;
}

void AnswerMatcher::startLoop(const Request &r, Tick now)
{
    loop_.running = true;
    loop_.stopsAtData = r.loopStopsAtData;
    // The polling loop sends its result when its time is over: one wait time is left for it.
    loop_.since = now;
    loop_.lasts = r.loopRunsFor ? std::optional<Tick>(*r.loopRunsFor + waitMs_) : std::nullopt;
}

void AnswerMatcher::expire(Tick now)
{
    std::erase_if(outstanding_, [&](const Pending &p) {
        if (!passed(p.sent, 2 * waitMs_, now))
            return false;
        end(p);
        return true;
    });
}

// A request that ends the read loop ends it with its answer or its expiry.
void AnswerMatcher::end(const Pending &p)
{
    if (p.request.loop == LoopEffect::Ends)
        loop_ = {};
}

} // namespace answers
