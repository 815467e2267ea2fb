// The tick timer and the waits. A wait lets the event loop run (the receive tick,
// transport events, the user interface) and sleeps until an event or its deadline.
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "link/LinkTransport.h"
#include "protocol/ReplyView.h"
#include "platform/TickCount.h"

#include <algorithm>

namespace {
const QString kResponseTimeout = QStringLiteral("レスポンス待ち　タイムオーバー");
const QString kConnectTimeout = QStringLiteral("コネクト待ち　タイムオーバー");
const QString kNackReceived = QStringLiteral("NACK 受信");
const QString kLateAnswer = QStringLiteral("前のコマンドの応答");
const QString kClosedUnderWait = QStringLiteral("回線が閉じられたため、応答を待ちません");
} // namespace

int TTComXDlg::TimeOverCheck(int mode, std::uint32_t ms)
{
    switch (mode) {
    case 0:
        waitStartTick_ = platform::GetTickCount();
        return 1;
    case 1:
        return platform::GetTickCount() - waitStartTick_ >= ms ? 1 : 0; // modulo 2^32
    default:
        return 0;
    }
}

bool TTComXDlg::pumpUntil(const std::function<bool()> &done, std::uint32_t ms, std::optional<std::uint32_t> from)
{
    if (waitDepth_++ == 0)
        Q_EMIT ExchangeRunningChanged(true);
    struct EndOfExchange {
        TTComXDlg &link;
        ~EndOfExchange()
        {
            if (--link.waitDepth_ == 0)
                Q_EMIT link.ExchangeRunningChanged(false);
        }
    } end{*this};
    TimeOverCheck(0, ms);
    if (from)
        waitStartTick_ = *from;
    return PumpEventsUntil(done, waitStartTick_, ms);
}

bool TTComXDlg::judgeLastFrame()
{
    const std::uint8_t status = LastFrame[2];
    if (status == '0')
        return true;
    if (status == '1')
        DispLog(kNackReceived);
    return false;
}

void TTComXDlg::BeginExchange(const answers::Request &request)
{
    prepareToSend();
    registerRequest(request);
}

void TTComXDlg::prepareToSend()
{
    settleLine();
    if (!receiving_)
        ReceiveFrame(); // what came before the request (a USB reader's waiting packet too) is not its answer
}

void TTComXDlg::registerRequest(const answers::Request &request)
{
    const std::uint32_t now = platform::GetTickCount();
    LastFrame[2] = 0; // an earlier exchange's answer is never judged as this one's
    const answers::Sending sending{now, Receiver.Received(), transport_ ? transport_->CurrentLine() : 0};
    exchange_ = Exchange{true, matcher_.Sent(request, sending), now};
}

void TTComXDlg::settleLine()
{
    const auto settled = [this] { return !matcher_.Unsettled(platform::GetTickCount()); };
    // Another request sent without a wait may pass its wait time in turn meanwhile.
    while (const std::optional<std::uint32_t> left = matcher_.SettleTimeLeft(platform::GetTickCount()))
        pumpUntil(settled, *left);
}

// Nothing went out: no answer will come, and no wait runs for this request.
void TTComXDlg::requestNotSent()
{
    matcher_.Forget(exchange_.id);
    noRequestOut();
}

void TTComXDlg::endExchanges()
{
    matcher_.Close();
    answers_.clear();
}

void TTComXDlg::lineEnded(std::optional<std::uint64_t> line)
{
    if (!receiving_ && Receiver.Unread() > 0)
        ReceiveFrame(); // answers that came before the end are still theirs
    if (line)
        matcher_.EndLine(*line);
    else
        endExchanges();
}

void TTComXDlg::noteFrameOrigin(const answers::Arrival &arrival)
{
    // Frames the ring holds at most (the shortest is 7 bytes); older ones were dropped.
    constexpr size_t kOriginsKept = FrameReceiver::RingSize / 7 + 1;
    if (frameOrigins_.size() >= kOriginsKept)
        frameOrigins_.pop_front();
    frameOrigins_.push_back(arrival);
}

answers::Arrival TTComXDlg::arrivalAt(answers::StreamPos start)
{
    if (start == answers::ArrivedNow)
        return {}; // handed in directly, not through the ring
    while (!frameOrigins_.empty() && frameOrigins_.front().start < start)
        frameOrigins_.pop_front(); // a frame the receiver did not cut whole
    if (frameOrigins_.empty() || frameOrigins_.front().start != start)
        return {start, std::nullopt, std::nullopt};
    const answers::Arrival arrival = frameOrigins_.front();
    frameOrigins_.pop_front();
    return arrival;
}

answers::Verdict TTComXDlg::matchFrame(std::span<const std::uint8_t> frame, answers::StreamPos start)
{
    constexpr size_t kAnswersKept = 4; // for the wait in progress, or a few nested
    const answers::Arrival arrival = arrivalAt(start);
    if (matcher_.Idle())
        return answers::Verdict::Pushed; // the common case of a stream of pushed frames, without reading the clock
    const answers::Assignment to = matcher_.Take(frame, platform::GetTickCount(), arrival);
    switch (to.verdict) {
    case answers::Verdict::Answer:
        answers_.emplace_back(to.request, std::vector<std::uint8_t>(frame.begin(), frame.end()));
        if (answers_.size() > kAnswersKept)
            answers_.pop_front();
        break;
    case answers::Verdict::Late:
        DispLog(kLateAnswer);
        break;
    case answers::Verdict::LoopNack:
    case answers::Verdict::Pushed:
        break;
    }
    return to.verdict;
}

// Ends with the answer to the request last sent, or ResponseWaitMs after its send;
// LastFrame then holds an ACK or NACK answer, whatever came after it.
bool TTComXDlg::waitAnswer()
{
    lastAnswer_.clear();
    if (!exchange_.open)
        return false; // the request was refused before sending
    const answers::RequestId mine = exchange_.id;
    auto answer = [this, mine] {
        return std::find_if(answers_.begin(), answers_.end(), [mine](const auto &a) { return a.first == mine; });
    };
    const auto cut = [this, mine] { return matcher_.WasCut(mine); };
    const bool ended = pumpUntil([&] { return answer() != answers_.end() || cut(); }, ResponseWaitMs, exchange_.sentTick);
    if (answer() == answers_.end() && cut()) {
        DispLog(kClosedUnderWait); // no answer can come any more
        return false;
    }
    if (!ended) {
        DispLog(kResponseTimeout);
        return false;
    }
    lastAnswer_ = answer()->second; // kept: a second wait for the same request judges it again
    const std::uint8_t status = ReplyView(lastAnswer_).Status();
    if (status == '0' || status == '1')
        std::copy(lastAnswer_.begin(), lastAnswer_.end(), LastFrame.begin());
    return true;
}

bool TTComXDlg::WaitConnect()
{
    if (pumpUntil([this] { return fConnected != 0 || closing_; }, ConnectWaitMs))
        return fConnected != 0;
    DispLog(kConnectTimeout);
    return false;
}

bool TTComXDlg::WaitResponse()
{
    return waitAnswer();
}

bool TTComXDlg::WaitAck()
{
    return waitAnswer() && judgeLastFrame();
}
