// The tick timer and the waits. A wait lets the event loop run (the receive tick,
// transport events, the user interface) and sleeps until an event or its deadline.
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "platform/TickCount.h"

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

bool TTComXDlg::judgeLastFrame(bool logOtherStatus)
{
    const std::uint8_t status = LastFrame[2];
    if (status == '0')
        return true;
    if (status == '1' || logOtherStatus)
        DispLog(kNackReceived);
    return false;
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
    if (pumpUntil([this] { return RespKind != rkNone; }, ResponseWaitMs))
        return true;
    DispLog(kResponseTimeout);
    return false;
}

bool TTComXDlg::WaitAck()
{
    return WaitResponse() && judgeLastFrame(false);
}

bool TTComXDlg::WaitAckKind(TRespKind kind)
{
    if (!pumpUntil([this, kind] { return RespKind == kind; }, ResponseWaitMs)) {
        DispLog(kResponseTimeout);
        return false;
    }
    return judgeLastFrame(false);
}

bool TTComXDlg::WaitReadBack()
{
    return WaitResponse() && judgeLastFrame(true);
}
