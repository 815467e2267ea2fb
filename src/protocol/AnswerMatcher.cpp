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
constexpr std::uint8_t kStoreInEeprom = 0x10;
constexpr std::uint8_t kModeSetToEeprom = kModeSet | kStoreInEeprom;
constexpr std::uint8_t kGateModeWrite = 0x20;
constexpr std::uint8_t kModeRead = 0x00;
constexpr std::uint8_t kS6700ModeRead = 0x09;
constexpr std::uint8_t kInventoryLoop = 0xF1;
constexpr std::uint8_t kReadLoop = 0xF2;
constexpr std::uint8_t kPollingLoop = 0xF4;
constexpr std::uint8_t kStopAtData = 0x01; // mode bit of the inventory and read loops
constexpr std::uint8_t kOneSlot = 0x40;    // request flag: an inventory of one slot
constexpr Tick kPollUnitMs = 10;
constexpr std::size_t kCutKept = 64;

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

// The inventories: where their request flags stand; with sixteen slots each tag alone in
// its slot answers with an ACK of its own.
std::optional<std::size_t> inventoryFlagsAt(std::uint8_t sub)
{
    switch (sub) {
    case 0x01: // inventory
    case 0xA6: // TI inventory get system information
        return 1;
    case 0xA4: // TI inventory read
        return 2;
    case 0xA5: // TI inventory multiple read
    case 0xA7: // TI inventory get security information
    case 0xC0: // SLI inventory read
    case 0xC1: // SLI fast inventory read
        return 3;
    default:
        return std::nullopt;
    }
}

bool hasSubCode(char code)
{
    return code == 'O' || code == 'N' || code == 'x' || code == 'u' || code == 'G';
}

// The mode reads, whose readers do not test the echo: a device may lead their answer with
// another byte, such as the code of the matching mode write. None for other requests.
std::optional<std::uint8_t> modeWriteOf(char code, std::uint8_t sub)
{
    if (code == 'O' && (sub == kModeRead || sub == kS6700ModeRead))
        return static_cast<std::uint8_t>(sub | kStoreInEeprom); // 10, 19: the write that also stores
    if (code == 'G' && sub == kModeRead)
        return kGateModeWrite;
    return std::nullopt;
}

} // namespace

Request RequestFor(char code, std::span<const std::uint8_t> data)
{
    Request r;
    const std::optional<std::uint8_t> first = data.empty() ? std::nullopt : std::optional(data[0]);
    if (hasSubCode(code) && first) {
        r.sub = first;
        r.writeSub = modeWriteOf(code, *first);
        r.echo = r.writeSub ? Echo::Unchecked : Echo::SubCode;
    }
    switch (code) {
    case 'Q':
        r.loop = LoopEffect::Ends;
        if (first == 0)
            r.shape = Shape::None; // quit without an answer
        break;
    case 'R':
        r.shape = Shape::ReadAnswer;
        break;
    case 'N':
        if (first == kModeSet || first == kModeSetToEeprom)
            r.loop = LoopEffect::Ends;
        [[fallthrough]];
    case 'G':
        if (first == kRestart) {
            r.mayGoUnanswered = true;
            r.loop = LoopEffect::Ends;
        }
        break;
    case 'x':
        if ((first == kInventoryLoop || first == kReadLoop) && data.size() > 1) {
            r.loop = LoopEffect::Starts;
            r.loopStopsAtData = (data[1] & kStopAtData) != 0;
        } else if (first == kPollingLoop && data.size() > 4) {
            r.loop = LoopEffect::Starts;
            r.loopRunsFor = static_cast<Tick>(data[3] | data[4] << 8) * kPollUnitMs;
        } else if (const auto flags = first ? inventoryFlagsAt(*first) : std::nullopt; flags && data.size() > *flags) {
            r.answeredPerTag = (data[*flags] & kOneSlot) == 0;
        }
        break;
    default:
        break;
    }
    return r;
}

RequestId AnswerMatcher::Sent(const Request &request, const Sending &sending)
{
    expire(sending.at);
    const RequestId id = next_++;
    if (request.sub) {
        if (recentSubs_.size() >= RecentSubsKept)
            recentSubs_.pop_front();
        recentSubs_.push_back({id, *request.sub, sending.at});
    }
    if (request.shape == Shape::None) {
        if (request.loop == LoopEffect::Ends)
            loop_ = {};
        return id;
    }
    if (outstanding_.size() >= MaxOutstanding) {
        endLoopWith(outstanding_.front());
        outstanding_.pop_front();
    }
    outstanding_.push_back({id, request, sending});
    return id;
}

void AnswerMatcher::Forget(RequestId id)
{
    std::erase_if(outstanding_, [id](const Pending &p) { return p.id == id; });
    std::erase_if(recentSubs_, [id](const RecentSub &s) { return s.id == id; }); // it never went out
}

void AnswerMatcher::Close()
{
    for (const Pending &p : outstanding_)
        cut(p.id);
    outstanding_.clear();
    loop_ = {};
}

void AnswerMatcher::EndLine(LineId line)
{
    std::erase_if(outstanding_, [&](const Pending &p) {
        if (p.sending.line != line)
            return false;
        cut(p.id);
        endLoopWith(p);
        return true;
    });
    if (loop_.running && loop_.line == line)
        loop_ = {};
}

void AnswerMatcher::cut(RequestId id)
{
    if (cut_.size() >= kCutKept)
        cut_.pop_front();
    cut_.push_back(id);
}

bool AnswerMatcher::IsOutstanding(RequestId id) const
{
    return std::any_of(outstanding_.begin(), outstanding_.end(), [id](const Pending &p) { return p.id == id; });
}

bool AnswerMatcher::WasCut(RequestId id) const
{
    return std::find(cut_.begin(), cut_.end(), id) != cut_.end();
}

bool AnswerMatcher::pastWait(const Pending &p, Tick now) const
{
    return !p.request.mayGoUnanswered && !p.answered && passed(p.sending.at, waitMs_, now)
           && !passed(p.sending.at, 2 * waitMs_, now);
}

bool AnswerMatcher::Unsettled(Tick now) const
{
    return SettleTimeLeft(now).has_value();
}

std::optional<Tick> AnswerMatcher::SettleTimeLeft(Tick now) const
{
    std::optional<Tick> left;
    for (const Pending &p : outstanding_) {
        if (!pastWait(p, now))
            continue;
        const Tick rest = 2 * waitMs_ - static_cast<Tick>(now - p.sending.at);
        left = std::max(left.value_or(0), rest);
    }
    return left;
}

Assignment AnswerMatcher::Take(std::span<const std::uint8_t> frame, Tick now, const Arrival &arrival)
{
    expire(now);
    if (frame.size() < 4)
        return {};
    const std::uint8_t status = frame[2];
    const bool hasData = frame[3] > 0 && frame.size() > 4;
    const std::optional<std::uint8_t> first = hasData ? std::optional(frame[4]) : std::nullopt;
    if (loopSent(status, first, now))
        return {Verdict::LoopNack, 0};
    const std::optional<std::size_t> at = answered(status, {first, frame[3] > 1}, now, arrival);
    if (!at)
        return {};
    Pending &taken = outstanding_[*at];
    const bool further = taken.answered;
    const bool staysOpen = taken.request.answeredPerTag && status == kAck; // for the other tags' ACKs
    taken.answered = staysOpen;
    const Pending p = taken;
    if (further)
        return {Verdict::Answer, p.id};
    std::erase_if(outstanding_, [&](const Pending &q) {
        // The earlier ones on its line were never answered: their answers were lost.
        const bool ends = (q.id == p.id && !staysOpen) || (q.id < p.id && q.sending.line == p.sending.line);
        if (ends)
            endLoopWith(q);
        return ends;
    });
    if (p.request.loop == LoopEffect::Starts && status == kAck)
        startLoop(p, now);
    return {passed(p.sending.at, waitMs_, now) ? Verdict::Late : Verdict::Answer, p.id};
}

bool AnswerMatcher::sentLately(std::uint8_t sub, Tick now) const
{
    return std::any_of(recentSubs_.begin(), recentSubs_.end(), [&](const RecentSub &s) {
        return s.sub == sub && !passed(s.at, RecentWaits * waitMs_, now);
    });
}

// An ACK is a request's own when it echoes its sub-code; one whose reader does not test
// the echo takes none that carries another request's sub-code (answered or not: a device
// may send an answer twice), but for its mode write's when values follow it (the write's
// own ACK is that code alone).
bool AnswerMatcher::ownAck(const Pending &p, const Lead &lead, Tick now) const
{
    const Request &r = p.request;
    if (r.echo == Echo::SubCode)
        return lead.first && lead.first == r.sub;
    if (!lead.first || lead.first == r.sub)
        return true;
    if (lead.first == r.writeSub)
        return lead.more;
    return !sentLately(*lead.first, now);
}

// The oldest request the frame answers. A frame that began to arrive before a request
// went out, or that came on another line, is not its answer.
std::optional<std::size_t> AnswerMatcher::answered(std::uint8_t status, const Lead &lead, Tick now,
                                                   const Arrival &arrival) const
{
    const auto takes = [&](const Pending &p) {
        if (arrival.start < p.sending.received || (arrival.begunBefore && p.id >= *arrival.begunBefore))
            return false;
        if (arrival.line && *arrival.line != p.sending.line)
            return false;
        if (!accepts(p.request.shape, status) || (p.answered && status != kAck))
            return false;
        if (status == kAck)
            return ownAck(p, lead, now);
        return status != kNack || !p.request.mayGoUnanswered;
    };
    const auto at = std::find_if(outstanding_.begin(), outstanding_.end(), takes);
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

void AnswerMatcher::startLoop(const Pending &p, Tick now)
{
    loop_.running = true;
    loop_.stopsAtData = p.request.loopStopsAtData;
    loop_.line = p.sending.line;
    // The polling loop sends its result when its time is over: one wait time is left for it.
    loop_.since = now;
    loop_.lasts = p.request.loopRunsFor ? std::optional<Tick>(*p.request.loopRunsFor + waitMs_) : std::nullopt;
}

void AnswerMatcher::expire(Tick now)
{
    std::erase_if(outstanding_, [&](const Pending &p) {
        // One answered per tag takes further ACKs in its wait time only.
        if (!passed(p.sending.at, (p.answered ? 1 : 2) * waitMs_, now))
            return false;
        endLoopWith(p);
        return true;
    });
    while (!recentSubs_.empty() && passed(recentSubs_.front().at, RecentWaits * waitMs_, now))
        recentSubs_.pop_front();
}

// A request that ends the read loop ends it with its answer, its expiry or its cut.
void AnswerMatcher::endLoopWith(const Pending &p)
{
    if (p.request.loop == LoopEffect::Ends)
        loop_ = {};
}

} // namespace answers
