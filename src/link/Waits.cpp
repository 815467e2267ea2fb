// The tick timer and the waits. A wait lets the event loop run (the receive tick,
// transport events, the user interface) and sleeps until an event or its deadline.
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "protocol/ReplyView.h"
#include "platform/TickCount.h"

#include <algorithm>

namespace {
const QString kResponseTimeout = QStringLiteral("レスポンス待ち　タイムオーバー");
const QString kConnectTimeout = QStringLiteral("コネクト待ち　タイムオーバー");
const QString kNackReceived = QStringLiteral("NACK 受信");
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

bool TTComXDlg::pumpUntil(const std::function<bool()> &done, std::uint32_t ms)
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

void TTComXDlg::BeginExchange(std::optional<std::uint8_t> echo)
{
    constexpr int kMostAhead = 8;
    const std::uint32_t now = platform::GetTickCount();
    const bool earlierDue = exchange_.due && now - exchange_.sentTick < ResponseWaitMs;
    RespKind = rkNone;
    LastFrame[2] = 0; // an earlier exchange's answer is never judged as this one's
    exchange_ = Exchange{true, true, echo, {}, now, earlierDue ? std::min(exchange_.ahead + 1, kMostAhead) : 0};
}

void TTComXDlg::takeAnswer(std::span<const std::uint8_t> frame)
{
    if (!exchange_.due)
        return;
    if (exchange_.ahead > 0) {
        if (platform::GetTickCount() - exchange_.sentTick < ResponseWaitMs) {
            --exchange_.ahead; // the answer to a request sent before this one
            return;
        }
        exchange_.ahead = 0; // those answers are lost
    }
    const ReplyView reply(frame);
    if (reply.Status() == '0' && exchange_.echo && (!reply.Has(0) || reply.d(0) != *exchange_.echo))
        return; // the ACK of another request
    exchange_.answer.assign(frame.begin(), frame.end());
    exchange_.due = false;
}

// Ends once done holds; LastFrame then holds the exchange's answer, whatever came after it.
bool TTComXDlg::waitAnswer(const std::function<bool()> &done)
{
    if (!exchange_.open)
        return false; // the request was refused before sending
    const bool ended = pumpUntil(done, ResponseWaitMs);
    exchange_.due = false; // a late answer is dispatched, but ends no later wait
    if (!ended) {
        DispLog(kResponseTimeout);
        return false;
    }
    if (!exchange_.answer.empty())
        std::copy(exchange_.answer.begin(), exchange_.answer.end(), LastFrame.begin());
    return judgeLastFrame();
}

bool TTComXDlg::WaitConnect()
{
    if (pumpUntil([this] { return fConnected != 0; }, ConnectWaitMs))
        return true;
    DispLog(kConnectTimeout);
    return false;
}

bool TTComXDlg::WaitResponse()
{
    const bool ended = pumpUntil([this] { return RespKind != rkNone; }, ResponseWaitMs);
    exchange_.due = false;
    if (ended)
        return true;
    DispLog(kResponseTimeout);
    return false;
}

bool TTComXDlg::WaitAck()
{
    return waitAnswer([this] { return !exchange_.answer.empty(); });
}

bool TTComXDlg::WaitAckKind(TRespKind kind)
{
    if (kind != rkAck && kind != rkNack)
        return waitAnswer([this, kind] { return RespKind == kind; });
    const std::uint8_t status = kind == rkAck ? '0' : '1';
    return waitAnswer([this, status] { return !exchange_.answer.empty() && ReplyView(exchange_.answer).Status() == status; });
}
