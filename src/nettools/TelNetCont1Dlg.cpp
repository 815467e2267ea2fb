#include "nettools/TelNetCont1Dlg.h"

#include "link/EventPump.h"
#include "nettools/NetBoardText.h"
#include "platform/LogMemo.h"
#include "platform/TelnetClient.h"
#include "platform/TickCount.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

const QString kTimeOver = QStringLiteral("レスポンス待ち　タイムオーバー");
const QString kPassword = QStringLiteral("ZUQ\r\n");
constexpr std::uint32_t kLineLogCap = 250;

QString hexBytes(const QByteArray &bytes)
{
    QString text;
    for (char b : bytes)
        text += QStringLiteral("%1 ").arg(std::uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

TTelNetCont1Dlg::TTelNetCont1Dlg(QWidget *owner, ILogMemo *logMemo, const QString &host, quint16 port,
                                 int telnetLog)
    : QDialog(owner), IdTelnet1(new platform::TelnetClient(QStringLiteral("dumb"), this)), LogMemo(logMemo),
      fTelnetLog(telnetLog)
{
    setObjectName(QStringLiteral("TelNetCont1Dlg"));
    setWindowTitle(QStringLiteral("テルネットの制御"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);

    connect(IdTelnet1, &platform::TelnetClient::Connected, this, &TTelNetCont1Dlg::IdTelnet1Connected);
    connect(IdTelnet1, &platform::TelnetClient::Disconnected, this, &TTelNetCont1Dlg::IdTelnet1Disconnected);
    connect(IdTelnet1, &platform::TelnetClient::DataAvailable, this, &TTelNetCont1Dlg::IdTelnet1DataAvailable);
    connect(IdTelnet1, &platform::TelnetClient::Failed, this, [this](const QString &text) {
        if (!IdTelnet1->IsConnected())
            connectError_ = text;
    });
    connectAndLogIn(host, port);
}

TTelNetCont1Dlg::~TTelNetCont1Dlg()
{
    FormClose();
}

void TTelNetCont1Dlg::connectAndLogIn(const QString &host, quint16 port)
{
    ClearRx();
    IdTelnet1Connect();
    IdTelnet1->ConnectToHost(host, port);
    const bool settled = PumpEventsUntil([this] { return IdTelnet1->IsConnected() || !connectError_.isEmpty(); },
                                         ConnectWaitMs);
    if (!IdTelnet1->IsConnected()) {
        if (!settled)
            connectError_ = QStringLiteral("%1:%2 に接続できません（タイムアウト）").arg(host).arg(port);
        return;
    }
    // The prompt: the first "P" and the eight bytes after it.
    int scanned = 0;
    const int found = waitFor([this, &scanned] { return PasswordPromptIn(received(), scanned); });
    if (found == 1) {
        SendLine(kPassword);
        loggedIn_ = true;
    }
}

bool TTelNetCont1Dlg::IsConnected() const
{
    return IdTelnet1->IsConnected();
}

void TTelNetCont1Dlg::DispLog(const QString &text)
{
    if (!LogMemo)
        return;
    if (LogMemo->LineCount() >= int(kLineLogCap))
        LogMemo->Clear();
    LogMemo->AppendLine(text);
}

int TTelNetCont1Dlg::SendLine(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    for (char c : bytes)
        IdTelnet1->Send(QByteArray(1, c)); // a lost connection shows in the wait that follows
    if (fTelnetLog)
        DispLog(QStringLiteral("TX:") + hexBytes(bytes));
    return 1;
}

int TTelNetCont1Dlg::TelnetTickTimer(int mode, std::uint32_t ms)
{
    return platform::TickTimer(tick_, mode, ms);
}

int TTelNetCont1Dlg::waitFor(const std::function<std::optional<int>()> &judge)
{
    TelnetTickTimer(0, WaitMs);
    std::optional<int> result;
    if (PumpEventsUntil([&] { return (result = judge()).has_value(); }, tick_, WaitMs))
        return *result;
    DispLog(kTimeOver);
    return 0;
}

int TTelNetCont1Dlg::WaitPrompt(const QString &, int start, const QString &expected)
{
    const QByteArray want = expected.toLatin1();
    return waitFor([this, start, &want] { return PromptIn(received(), start, want); });
}

int TTelNetCont1Dlg::waitForLine(const std::function<std::optional<QString>(QByteArrayView)> &line)
{
    ReplyText.clear();
    return waitFor([this, &line]() -> std::optional<int> {
        const std::optional<QString> text = line(received());
        if (!text)
            return std::nullopt;
        ReplyText = *text;
        return 1;
    });
}

int TTelNetCont1Dlg::WaitValueLine(const QString &, int)
{
    return waitForLine(ValueLineIn);
}

int TTelNetCont1Dlg::WaitOk(const QString &, int minCount)
{
    return waitForLine([minCount](QByteArrayView rx) { return OkLineIn(rx, minCount); });
}

void TTelNetCont1Dlg::IdTelnet1Connect()
{
    DispLog(QStringLiteral("Telnet Connect"));
}

void TTelNetCont1Dlg::IdTelnet1Connected()
{
    DispLog(QStringLiteral("Telnet Connected"));
}

void TTelNetCont1Dlg::IdTelnet1Disconnected()
{
    DispLog(QStringLiteral("Telnet Disconnect"));
}

void TTelNetCont1Dlg::IdTelnet1DataAvailable(const QByteArray &bytes)
{
    if (LogMemo && LogMemo->LineCount() == 0)
        LogMemo->AppendLine(QString());
    const int room = RxBufSize - RxCount;
    const int kept = std::min(room, int(bytes.size()));
    std::copy_n(bytes.constData(), kept, RxBuf.data() + RxCount);
    RxCount += kept;
    if (kept < bytes.size())
        DispLog(QStringLiteral("受信バッファがいっぱいです: %1 バイトを捨てました").arg(bytes.size() - kept));
    if (fTelnetLog) {
        DispLog(QStringLiteral("RX0;") + hexBytes(bytes));
        DispLog(QStringLiteral("RX:") + QString::fromLatin1(bytes));
    }
}

void TTelNetCont1Dlg::FormClose()
{
    if (!IdTelnet1->IsConnected())
        return;
    disconnect(IdTelnet1, nullptr, this, nullptr);
    IdTelnet1->Disconnect();
    IdTelnet1Disconnected();
}
