// Drives the answer matcher as the link does (a request goes out only once the line has
// settled) with requests on several lines, frames that may have begun before a request
// went out, unsent requests, closes, line ends and the passing of time, and checks that:
// a frame answers at most one request; an ACK answers a request only when it echoes its
// sub-code, or, for a request whose reader does not test the echo, when it carries no
// sub-code of another request sent lately (but its mode write's); no frame answers a
// request sent after the frame began; nothing answers a request that was never sent,
// already answered, expired, or cut off by a close or the end of its line; and no request
// goes out while an earlier one is unsettled.
#include "protocol/AnswerMatcher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr answers::Tick kWait = 2000;
constexpr char kCodes[] = {'O', 'N', 'x', 'u', 'G', 'R', 'Q', 'J', 'B'};
constexpr std::uint8_t kSubs[] = {0x00, 0x09, 0x10, 0x53, 0x60, 0x90, 0x9D, 0xF1, 0xF2, 0xF4, 0x20, 0x21, 0x01, 0xA5};
constexpr std::uint8_t kStatuses[] = {'0', '1', 'D', 'd', 'G', 'I', 'L', 'i', 'Z'};
constexpr answers::LineId kLines = 3;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Sent {
    answers::Request request;
    answers::Sending sending;
    int epoch;     // closes before its send
    int lineEpoch; // ends of its line before its send
    bool answered = false;
    bool forgotten = false;
};

struct SentSub {
    answers::RequestId id;
    std::uint8_t sub;
    answers::Tick at;
};

// Reads the input a byte at a time; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

std::vector<std::uint8_t> frameOf(std::uint8_t status, const std::vector<std::uint8_t> &data)
{
    std::vector<std::uint8_t> f{0x02, 0x00, status, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.insert(f.end(), {0x03, 0x00, 0x0D});
    return f;
}

bool sentLately(const std::vector<SentSub> &subs, answers::RequestId other, std::uint8_t sub, answers::Tick now)
{
    for (const SentSub &s : subs)
        if (s.id != other && s.sub == sub && static_cast<answers::Tick>(now - s.at) < answers::AnswerMatcher::RecentWaits * kWait)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    answers::Tick now = 0xFFFF0000u + in.next() * 0x100u; // crosses the wrap in long runs
    answers::AnswerMatcher matcher(kWait);
    std::map<answers::RequestId, Sent> sent;
    std::vector<SentSub> subs; // every sub-code that went out, with its time
    answers::RequestId last = 0;
    answers::StreamPos received = 0;   // bytes the link has received
    answers::StreamPos frameBegun = 0; // where the frame now arriving began
    int epoch = 0;
    std::array<int, kLines> lineEpochs{};
    while (in.more()) {
        const std::uint8_t op = in.next();
        now += static_cast<answers::Tick>(op >> 4) * 80; // up to 1200 ms between events
        switch (op & 15) {
        case 0:
        case 1:
        case 2: { // a request, once the line has settled
            // While the line settles another request may pass its wait time in turn.
            for (int rounds = 0; const auto left = matcher.SettleTimeLeft(now); ++rounds) {
                check(matcher.Unsettled(now) && *left <= kWait && rounds < 64);
                now += *left;
            }
            check(!matcher.Unsettled(now) && !matcher.SettleTimeLeft(now));
            const char code = kCodes[in.next() % std::size(kCodes)];
            std::vector<std::uint8_t> d{kSubs[in.next() % std::size(kSubs)]};
            for (int n = in.next() % 6; n > 0; --n)
                d.push_back(in.next());
            const answers::Request r = answers::RequestFor(code, d);
            const answers::LineId line = in.next() % kLines;
            const answers::Sending sending{now, received, line};
            last = matcher.Sent(r, sending);
            check(!sent.contains(last));
            sent[last] = {r, sending, epoch, lineEpochs[line]};
            if (r.sub) {
                if (subs.size() >= answers::AnswerMatcher::RecentSubsKept)
                    subs.erase(subs.begin()); // as the matcher keeps them
                subs.push_back({last, *r.sub, now});
            }
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6: { // a frame; its first bytes may have come before the last request went out
            const std::uint8_t status = kStatuses[in.next() % std::size(kStatuses)];
            std::vector<std::uint8_t> d;
            const std::uint8_t shape = in.next();
            if (shape & 0x80 && sent.contains(last) && sent[last].request.sub)
                d.push_back(*sent[last].request.sub); // the echo of the last request
            for (int n = shape % 4; n > 0; --n)
                d.push_back(in.next());
            const std::vector<std::uint8_t> f = frameOf(status, d);
            const answers::StreamPos start = shape & 0x40 ? frameBegun : received;
            received += f.size();
            frameBegun = received;
            // Handed over whole by a merging transport, though begun before the last request.
            const std::optional<answers::RequestId> begunBefore =
                shape & 0x20 && last > 0 ? std::optional<answers::RequestId>(last) : std::nullopt;
            // Where a merging transport hands it over, the line it came on is known.
            const std::optional<answers::LineId> fromLine =
                shape & 0x10 ? std::optional<answers::LineId>(in.next() % kLines) : std::nullopt;
            const answers::Assignment a = matcher.Take(f, now, {start, fromLine, begunBefore});
            if (a.verdict != answers::Verdict::Answer && a.verdict != answers::Verdict::Late) {
                check(a.request == 0);
                check(a.verdict != answers::Verdict::LoopNack || status == '1');
                break;
            }
            const auto it = sent.find(a.request);
            check(it != sent.end());
            Sent &s = it->second;
            // Only an inventory of sixteen slots takes more than one answer: an ACK a tag.
            const bool furtherTag = s.answered && s.request.answeredPerTag && status == '0';
            check((!s.answered || furtherTag) && !s.forgotten && s.epoch == epoch);
            check(s.lineEpoch == lineEpochs[s.sending.line]);
            check(start >= s.sending.received);
            const answers::Tick age = now - s.sending.at;
            check(age < (furtherTag ? 1 : 2) * kWait);
            check((a.verdict == answers::Verdict::Late) == (age >= kWait));
            check(s.request.shape != answers::Shape::None);
            check(status == '0' || status == '1'
                  || (s.request.shape == answers::Shape::ReadAnswer && (status == 'D' || status == 'd')));
            if (status == '0' && s.request.echo == answers::Echo::SubCode)
                check(!d.empty() && d[0] == *s.request.sub);
            if (status == '0' && s.request.echo == answers::Echo::Unchecked && !d.empty() && d[0] != s.request.sub
                && (d[0] != s.request.writeSub || d.size() == 1))
                check(!sentLately(subs, a.request, d[0], now));
            if (begunBefore)
                check(a.request < *begunBefore);
            if (fromLine)
                check(s.sending.line == *fromLine);
            if (status == '1')
                check(!s.request.mayGoUnanswered);
            s.answered = true;
            check(matcher.IsOutstanding(a.request) == (s.request.answeredPerTag && status == '0'));
            break;
        }
        case 7: // the last request could not be sent
            matcher.Forget(last);
            if (const auto it = sent.find(last); it != sent.end())
                it->second.forgotten = true;
            std::erase_if(subs, [last](const SentSub &s) { return s.id == last; });
            break;
        case 8: // the link closes
            matcher.Close();
            ++epoch;
            check(matcher.OutstandingCount() == 0 && !matcher.LoopRunning());
            check(!matcher.Unsettled(now));
            break;
        case 9: { // one connection ends
            const answers::LineId line = in.next() % kLines;
            matcher.EndLine(line);
            ++lineEpochs[line];
            for (const auto &[id, s] : sent)
                if (s.sending.line == line && s.lineEpoch < lineEpochs[line])
                    check(!matcher.IsOutstanding(id));
            break;
        }
        case 10: // the first bytes of a frame arrive
            frameBegun = received;
            received += 1 + in.next() % 8;
            break;
        default: // time only
            now += static_cast<answers::Tick>(in.next()) * 100;
            break;
        }
        check(matcher.OutstandingCount() <= answers::AnswerMatcher::MaxOutstanding);
    }
    return 0;
}
