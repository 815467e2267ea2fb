/*
 * Holds a telnet session to the network board behind a small dialog, logging in during
 * construction. It offers blocking waits that pump events until the received bytes pass a test.
 * IdTelnet1DataAvailable appends incoming bytes to RxBuf. The Wait* methods scan those bytes, and
 * ClearRx, ClearRxLines and ForgetCrossedAnswers discard them. waitForAnswer records the last
 * command, its answer and whether an answer is still owed. reviewReceived later checks newly
 * arrived lines against that record, so an unexpected extra '>' answer is flagged via cross and
 * reported by AnswersCrossed until ForgetCrossedAnswers resets it. Every wait ends early when the
 * connection drops or the abandoned callback returns true.
 */
#include "nettools/TelNetCont1Dlg.h"

#include "link/EventPump.h"
#include "nettools/NetBoardText.h"
#include "platform/LogMemo.h"
#include "platform/TelnetClient.h"
#include "platform/TickCount.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

// Logged when a wait runs out while the session is still live.
const QString kTimeOver = QStringLiteral("レスポンス待ち　タイムオーバー");
const QString kPassword = QStringLiteral("ZUQ\r\n");
// Once the log memo holds this many lines, DispLog clears it before appending.
constexpr std::uint32_t kLineLogCap = 250;

// Each byte becomes two upper-case hex digits and a space; for example, bytes 0x0D 0x0A give "0D
// 0A ". The uint8_t cast keeps bytes of 0x80 and above from printing as negative.
QString hexBytes(const QByteArray &bytes)
{
    QString text;
    for (char b : bytes)
        text += QStringLiteral("%1 ").arg(std::uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

TTelNetCont1Dlg::TTelNetCont1Dlg(QWidget *owner, ILogMemo *logMemo, const QString &host, quint16 port,
                                 int telnetLog, std::function<bool()> abandoned)
    : QDialog(owner), IdTelnet1(new platform::TelnetClient(QStringLiteral("dumb"), this)), LogMemo(logMemo),
      fTelnetLog(telnetLog), abandoned_(std::move(abandoned))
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
    // The failure text is kept only while not connected, so a later error does not look like a
    // connect failure; connectAndLogIn's wait watches connectError_.
    connect(IdTelnet1, &platform::TelnetClient::Failed, this, [this](const QString &text) {
        if (!IdTelnet1->IsConnected())
            connectError_ = text;
    });
    // Connects and logs in before the constructor returns; IsConnected then tells whether the
    // connection is up.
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
    const auto abandoned = [this] { return abandoned_ && abandoned_(); };
    // Waits up to ConnectWaitMs for a connection, a failure text or abandonment; settled is false
    // when the time ran out.
    const bool settled = PumpEventsUntil(
        [&] { return IdTelnet1->IsConnected() || !connectError_.isEmpty() || abandoned(); }, ConnectWaitMs);
    // Abandonment wins even over a connection just made, and then no password is sent.
    if (abandoned()) {
        connectError_ = QStringLiteral("%1:%2 への接続をやめました").arg(host).arg(port);
        return;
    }
    if (!IdTelnet1->IsConnected()) {
        if (!settled)
            connectError_ = QStringLiteral("%1:%2 に接続できません（タイムアウト）").arg(host).arg(port);
        return;
    }
    // The prompt: the first "P" and the eight bytes after it.
    int scanned = 0;
    // scanned is kept across calls of the test and passed to PasswordPromptIn on each check.
    const int found = waitFor([this, &scanned] { return PasswordPromptIn(received(), scanned); });
    // The password goes out, and loggedIn_ is set, only when the test yields 1. A timeout yields 0
    // and leaves loggedIn_ as it was.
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
    if (ended())
        return 0; // nothing more goes out once the connection is gone or the dialogue abandoned
    // Sent as Latin-1, one byte per Send call; the function returns 0 only when ended() was
    // already true.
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

bool TTelNetCont1Dlg::ended() const
{
    return !IdTelnet1->IsConnected() || (abandoned_ && abandoned_());
}

int TTelNetCont1Dlg::waitFor(const std::function<std::optional<int>()> &judge)
{
    TelnetTickTimer(0, WaitMs);
    std::optional<int> result;
    // judge runs on every pump step, and its first value becomes the result; without a value the
    // function returns 0.
    PumpEventsUntil([&] { return (result = judge()).has_value() || ended(); }, tick_, WaitMs);
    if (result)
        return *result;
    if (!ended())
        DispLog(kTimeOver);
    return 0;
}

int TTelNetCont1Dlg::WaitPromptLine(int start)
{
    TelnetTickTimer(0, WaitMs);
    PumpEventsUntil([&] { return PromptLineIn(received(), start).lineEnded || ended(); }, tick_, WaitMs);
    const PromptSeen seen = PromptLineIn(received(), start);
    // Succeeds on a completed prompt line, or on a prompt that was seen (at >= 0) but not finished
    // when the time ran out with the session still live.
    if (seen.lineEnded || (seen.at >= 0 && !ended()))
        return 1;
    if (!ended())
        DispLog(kTimeOver);
    return 0;
}

// The first parameter is ignored.
int TTelNetCont1Dlg::WaitPrompt(const QString &, int start, const QString &expected)
{
    const QByteArray want = expected.toLatin1();
    return waitFor([this, start, &want] { return PromptIn(received(), start, want); });
}

void TTelNetCont1Dlg::cross(const QString &why)
{
    // Only the first crossing is logged; crossed_ stays set until ForgetCrossedAnswers.
    if (!crossed_)
        DispLog(QStringLiteral("ネットワークボードの応答が重なりました: ") + why);
    crossed_ = true;
}

void TTelNetCont1Dlg::reviewReceived()
{
    // Also skipped once crossed_ is set, so crossed answers are not reported twice.
    if (crossed_ || lastCommand_.isEmpty())
        return; // nothing asked yet: the lines of the log-in
    QStringList lines;
    if (lastEchoHeld_) { // only what came after the echo: lines before it were judged with the wait
        const EchoedAnswer answer = AnswerAfterEcho(received(), lastCommand_);
        lines = answer.after;
        if (answer.line)
            lines.prepend(*answer.line);
    } else {
        lines = WholeLines(received());
    }
    // Extra answers in these lines mean the board answered more than was asked.
    if (extraAnswerIn(lines))
        cross(QStringLiteral("%1 の後に %2").arg(QString::fromLatin1(lastCommand_), lines.join(QStringLiteral(" | "))));
}

// Only lines longer than one character that start with '>' count as answers, and a repeat of
// lastAnswer_ is ignored. The first new answer pays off an owed answer and becomes lastAnswer_.
// Any further new answer, or any answer when none is owed, is extra. Example: with owed_ true and
// lines ">1" and ">2", ">1" is taken and ">2" returns true.
bool TTelNetCont1Dlg::extraAnswerIn(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.size() <= 1 || !line.startsWith(u'>') || line == lastAnswer_)
            continue;
        if (!owed_)
            return true;
        owed_ = false;
        lastAnswer_ = line;
    }
    return false;
}

bool TTelNetCont1Dlg::AnswersCrossed()
{
    reviewReceived();
    return crossed_;
}

void TTelNetCont1Dlg::ClearRx()
{
    // Lines that arrived since the last answer are checked before the buffer is emptied.
    reviewReceived();
    lastEchoHeld_ = false;
    RxCount = 0;
}

void TTelNetCont1Dlg::ForgetCrossedAnswers()
{
    crossed_ = false;
    dropWholeLines();
    lastEchoHeld_ = false;
    lastAnswer_.reset();
    owed_ = false;
}

void TTelNetCont1Dlg::dropWholeLines()
{
    // Keeps only the trailing unfinished line. For example, with RxCount 10 and the unfinished
    // line starting at 7, the last 3 bytes move to the front.
    const int kept = RxCount - UnfinishedLineStart(received());
    std::copy_n(RxBuf.data() + RxCount - kept, kept, RxBuf.data());
    RxCount = kept;
}

void TTelNetCont1Dlg::ClearRxLines()
{
    reviewReceived();
    lastEchoHeld_ = false;
    dropWholeLines();
}

int TTelNetCont1Dlg::waitForAnswer(const QString &text, int minCount, const std::function<bool(const QString &)> &accept)
{
    ReplyText.clear();
    reviewReceived();
    lastEchoHeld_ = false;
    const QByteArray command = text.trimmed().toLatin1();
    const QString name = QString::fromLatin1(command);
    EchoedAnswer answer;
    // Succeeds once an answer line follows the echoed command and at least minCount bytes are
    // buffered.
    const int in = waitFor([&]() -> std::optional<int> {
        answer = AnswerAfterEcho(received(), command);
        return answer.line && RxCount >= minCount ? std::optional(1) : std::nullopt;
    });
    for (const QString &line : answer.stray)
        DispLog(QStringLiteral("%1 の応答の前に届いた行を読み捨てました: %2").arg(name, line));
    if (extraAnswerIn(answer.stray))
        cross(QStringLiteral("%1 の前に %2").arg(name, answer.stray.join(QStringLiteral(" | "))));
    const std::optional<QString> value = answer.Value();
    lastCommand_ = command;
    lastEchoHeld_ = answer.echoed;
    // An answer is owed when no usable one arrived in time. The next reviewReceived then accepts
    // one late answer line without calling it crossed.
    owed_ = !(in && value);
    lastAnswer_ = in && value ? answer.line : std::nullopt;
    for (const QString &line : answer.after)
        DispLog(QStringLiteral("%1 の応答の後に届いた行を読み捨てました: %2").arg(name, line));
    if (in && !value)
        DispLog(QStringLiteral("%1 の応答ではない行です: %2").arg(name, *answer.line));
    // A value whose answer is Doubtful is treated as crossed and fails.
    if (in && value && answer.Doubtful()) {
        DispLog(QStringLiteral("%1 の応答が一つに決まりません").arg(name));
        cross(QStringLiteral("%1 の後に %2").arg(name, answer.after.join(QStringLiteral(" | "))));
        return 0;
    }
    // accept filters the value; WaitOk accepts only values beginning with '0'.
    if (!in || !value || !accept(*value))
        return 0;
    ReplyText = *value;
    return 1;
}

int TTelNetCont1Dlg::WaitValueLine(const QString &text, int)
{
    return waitForAnswer(text, 0, [](const QString &) { return true; });
}

int TTelNetCont1Dlg::WaitOk(const QString &text, int minCount)
{
    return waitForAnswer(text, minCount, [](const QString &value) { return value.startsWith(u'0'); });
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
    // An empty memo first gets an empty line.
    if (LogMemo && LogMemo->LineCount() == 0)
        LogMemo->AppendLine(QString());
    // Bytes beyond RxBufSize are dropped and their count is logged. For example, with 5 bytes of
    // room and 8 arriving, 5 are kept and 3 reported; the hex log still shows all 8.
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
    // The signals are detached first, so IdTelnet1Disconnected runs only from the direct call
    // below. Nothing happens when the session is not connected.
    disconnect(IdTelnet1, nullptr, this, nullptr);
    IdTelnet1->Disconnect();
    IdTelnet1Disconnected();
}
