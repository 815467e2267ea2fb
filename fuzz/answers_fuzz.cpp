// Drives the answer matcher with requests, frames, unsent requests, closes and the
// passing of time, and checks that a frame answers at most one request, an ACK answers
// a request that expects an echo only when it carries that echo, and nothing answers a
// request that was never sent, already answered, expired or sent before a close.
#include "protocol/AnswerMatcher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr answers::Tick kWait = 2000;
constexpr char kCodes[] = {'O', 'N', 'x', 'G', 'R', 'Q', 'J', 'B'};
constexpr std::uint8_t kSubs[] = {0x00, 0x10, 0x53, 0x60, 0x90, 0x9D, 0xF1, 0xF2, 0xF4, 0x20, 0x21};
constexpr std::uint8_t kStatuses[] = {'0', '1', 'D', 'd', 'G', 'I', 'L', 'i', 'Z'};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Sent {
    answers::Request request;
    answers::Tick at;
    int epoch; // closes before its send
    bool answered = false;
    bool forgotten = false;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    answers::Tick now = 0xFFFF0000u + in.next() * 0x100u; // crosses the wrap in long runs
    answers::AnswerMatcher matcher(kWait);
    std::map<answers::RequestId, Sent> sent;
    answers::RequestId last = 0;
    int epoch = 0;
    while (in.more()) {
        const std::uint8_t op = in.next();
        now += static_cast<answers::Tick>(op >> 3) * 40; // up to 1240 ms between events
        switch (op & 7) {
        case 0:
        case 1: { // a request
            const char code = kCodes[in.next() % std::size(kCodes)];
            std::vector<std::uint8_t> d{kSubs[in.next() % std::size(kSubs)]};
            for (int n = in.next() % 6; n > 0; --n)
                d.push_back(in.next());
            const std::uint8_t e = in.next();
            const auto echo = e & 1 ? std::optional<std::uint8_t>(e >> 1) : std::nullopt;
            const answers::Request r = answers::RequestFor(code, d, echo);
            last = matcher.Sent(r, now);
            check(!sent.contains(last));
            sent[last] = {r, now, epoch};
            break;
        }
        case 2:
        case 3:
        case 4: { // a frame
            const std::uint8_t status = kStatuses[in.next() % std::size(kStatuses)];
            std::vector<std::uint8_t> d;
            for (int n = in.next() % 4; n > 0; --n)
                d.push_back(in.next());
            const answers::Assignment a = matcher.Take(frameOf(status, d), now);
            if (a.verdict != answers::Verdict::Answer && a.verdict != answers::Verdict::Late) {
                check(a.request == 0);
                check(a.verdict != answers::Verdict::LoopNack || status == '1');
                break;
            }
            const auto it = sent.find(a.request);
            check(it != sent.end());
            Sent &s = it->second;
            check(!s.answered && !s.forgotten && s.epoch == epoch);
            const answers::Tick age = now - s.at;
            check(age < 2 * kWait);
            check((a.verdict == answers::Verdict::Late) == (age >= kWait));
            check(s.request.shape != answers::Shape::None);
            check(status == '0' || status == '1'
                  || (s.request.shape == answers::Shape::ReadAnswer && (status == 'D' || status == 'd')));
            if (status == '0' && s.request.echo)
                check(!d.empty() && d[0] == *s.request.echo);
            if (status == '1')
                check(!s.request.mayGoUnanswered);
            s.answered = true;
            check(!matcher.IsOutstanding(a.request));
            break;
        }
        case 5: // the last request could not be sent
            matcher.Forget(last);
            if (const auto it = sent.find(last); it != sent.end())
                it->second.forgotten = true;
            break;
        case 6: // the link closes
            matcher.Close();
            ++epoch;
            check(matcher.OutstandingCount() == 0 && !matcher.LoopRunning());
            break;
        default: // time only
            now += static_cast<answers::Tick>(in.next()) * 100;
            break;
        }
        check(matcher.OutstandingCount() <= answers::AnswerMatcher::MaxOutstanding);
    }
    return 0;
}
