/*
 * Builds the ping sweep dialog and runs the sweep. The network's first three octets plus each host
 * number in a range form the addresses, which are pinged one after another inside OKBtnClick. Each
 * probe starts an echo request and pumps events until one of three things happens:
 * IdIcmpClient1Reply sets fFound, reject sets fAbort, or the wait time plus ReplyWaitMs passes.
 * EdSTART doubles as a progress display and is overwritten with each host number as the sweep
 * advances. setSweepLook disables Search and recolors fields while a sweep runs.
 */
#include "nettools/PingDlg.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/Memo.h"
#include "dialogs/ConnectionDialogs.h"
#include "dialogs/ValueDialog.h"
#include "link/EventPump.h"
#include "nettools/ParaSet1Dlg.h"
#include "platform/TickCount.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The network the board uses once it has been reset.
constexpr std::array<int, 3> kResetNetwork{192, 168, 0};
const char *const kStatusNames[] = {"Echo", "Error", "TimeOut", "ErrorUnreachable", "ErrorTTLExceeded"};

// A host number field: an octet field with minimum 1 that starts at "1".
TFmtEdit *newHostEdit(const QString &name, QWidget *parent)
{
    TFmtEdit *edit = NewOctetEdit(name, parent);
    edit->SetMinValue(QStringLiteral("1"));
    edit->SetText(QStringLiteral("1"));
    return edit;
}

QPushButton *newButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TPingDlg::TPingDlg(QWidget *owner, const platform::IcmpEcho::SocketOpener &open)
    : QDialog(owner), IdIcmpClient1(new platform::IcmpEcho(open, this))
{
    setObjectName(QStringLiteral("PingDlg"));
    setWindowTitle(QStringLiteral("Pingの実行"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    auto *network = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            network->addWidget(new QLabel(QStringLiteral("："), this));
        EdTCPIP1[size_t(i)] = NewOctetEdit(QStringLiteral("EdTCPIP1_%1").arg(i + 1), this);
        network->addWidget(EdTCPIP1[size_t(i)]);
    }
    network->addWidget(new QLabel(QStringLiteral("："), this));
    EdSTART = newHostEdit(QStringLiteral("EdSTART"), this);
    EdEnd = newHostEdit(QStringLiteral("EdEnd"), this);
    network->addWidget(EdSTART);
    network->addWidget(new QLabel(QStringLiteral("～"), this));
    network->addWidget(EdEnd);
    network->addStretch();
    grid->addLayout(network, 0, 0, 1, 3);

    grid->addWidget(NewLabel(QStringLiteral("Label1"), QStringLiteral("Wait Time"), this), 1, 0);
    EdTime = NewIntEdit(QStringLiteral("EdTime"), this);
    // The wait time is entered in decimal and accepts 0..1000000 ms.
    SetIntField(EdTime, 10, 0, 1000000, 200);
    grid->addWidget(EdTime, 1, 1);
    BtBoard = newButton(QStringLiteral("BtBoard"), QStringLiteral("Default1(Board)"), this);
    BtReset = newButton(QStringLiteral("BtReset"), QStringLiteral("Default2(Reset)"), this);
    grid->addWidget(BtBoard, 2, 0);
    grid->addWidget(BtReset, 2, 1);

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);
    CheckBox1 = new QCheckBox(QStringLiteral("詳細メッセージ"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1);

    auto *buttons = new QHBoxLayout;
    OKBtn = newButton(QStringLiteral("OKBtn"), QStringLiteral("Search"), this);
    OKBtn->setDefault(true);
    CancelBtn = newButton(QStringLiteral("CancelBtn"), QStringLiteral("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(BtBoard, &QPushButton::clicked, this, &TPingDlg::BtBoardClick);
    connect(BtReset, &QPushButton::clicked, this, &TPingDlg::BtResetClick);
    connect(OKBtn, &QPushButton::clicked, this, &TPingDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPingDlg::CancelBtnClick);
    connect(IdIcmpClient1, &platform::IcmpEcho::Reply, this, &TPingDlg::IdIcmpClient1Reply);

    // EdTime starts from WaitTime, so the field and the member agree before the first sweep.
    EdTime->SetValue(WaitTime);
    // Fills the network octets from the board's factory address; the host range defaults to
    // 1..255.
    BtBoardClick();
    EdSTART->SetText(QStringLiteral("1"));
    EdEnd->SetText(QStringLiteral("255"));
}

void TPingDlg::setNetwork(const std::array<int, 3> &octets)
{
    for (size_t i = 0; i < octets.size(); ++i)
        EdTCPIP1[i]->SetText(QString::number(octets[i]));
}

void TPingDlg::BtBoardClick()
{
    // Uses the first three octets of kFactoryOwnIp, the board's own factory address.
    setNetwork({kFactoryOwnIp[0], kFactoryOwnIp[1], kFactoryOwnIp[2]});
}

void TPingDlg::BtResetClick()
{
    setNetwork(kResetNetwork);
}

void TPingDlg::Log(const QString &line)
{
    Memo1->AppendLine(line);
}

// Wraps platform::TickTimer over tick_, the same counter probe passes to PumpEventsUntil.
int TPingDlg::PingTickTimer(int mode, std::uint32_t ms)
{
    return platform::TickTimer(tick_, mode, ms);
}

void TPingDlg::setSweepLook(bool sweeping)
{
    // Search (also Enter, the default button) does nothing while a sweep runs.
    sweeping_ = sweeping;
    OKBtn->setEnabled(!sweeping);
    setWindowTitle(sweeping ? QStringLiteral("検索中...") : QStringLiteral("Pingの実行..."));
    for (QWidget *w : {static_cast<QWidget *>(EdSTART), static_cast<QWidget *>(Memo1)}) {
        QPalette p = w->palette();
        // The fields turn yellow while a sweep runs; afterwards Base takes the palette's Button
        // color.
        p.setColor(QPalette::Base, sweeping ? QColor(255, 255, 0) : p.color(QPalette::Button));
        w->setPalette(p);
    }
}

// The network's first three octets as numbers, with the dot after each; empty when a field
// holds no number 0..255.
QString TPingDlg::networkPrefix() const
{
    QString prefix;
    for (const TFmtEdit *field : EdTCPIP1) {
        const std::optional<int> octet = ParseOctet(field->GetText());
        if (!octet)
            return {};
        prefix += QString::number(*octet) + u'.';
    }
    return prefix;
}

void TPingDlg::OKBtnClick()
{
    if (sweeping_)
        return;
    fDetail = CheckBox1->isChecked() ? 1 : 0;
    bool firstOk = false;
    bool lastOk = false;
    // Both ends of the range must parse as decimal; a failed parse logs a message and nothing is
    // sent.
    const int first = EdSTART->GetText().trimmed().toInt(&firstOk, 10);
    const int last = EdEnd->GetText().trimmed().toInt(&lastOk, 10);
    if (!firstOk || !lastOk) {
        Log(QStringLiteral("ホスト番号が数値ではありません"));
        return;
    }
    const QString prefix = networkPrefix();
    if (prefix.isEmpty()) {
        Log(QStringLiteral("IPアドレスには 0 ～ 255 の数を入力してください"));
        return;
    }
    if (!IdIcmpClient1->IsAvailable()) {
        Log(QStringLiteral("PINGを実行できません: ") + IdIcmpClient1->Problem());
        return;
    }
    setSweepLook(true);
    // Reset for each sweep, since reject leaves it at 1.
    fAbort = 0;
    // Read once, so edits to EdTime during the sweep do not affect it.
    WaitTime = EdTime->GetValue();
    // When first > last, no probe runs. After a break, EdSTART shows the host at which the sweep
    // stopped.
    for (int n = first; n <= last; ++n) {
        EdSTART->SetText(QString::number(n));
        if (!probe(prefix + QString::number(n)))
            break;
    }
    setSweepLook(false);
}

bool TPingDlg::probe(const QString &address)
{
    // Cleared for each address; IdIcmpClient1Reply sets it.
    fFound = 0;
    if (fDetail)
        Log(QStringLiteral("Pinging ") + address);
    IdIcmpClient1->Ping(address, WaitTime);
    // The client itself waits WaitTime for the reply; the loop waits as long and 2000 ms more.
    const std::uint32_t waitMs = ReplyWaitMs + std::uint32_t(std::max(WaitTime, 0));
    // Example: WaitTime 200 gives a wait of 2200 ms; a negative WaitTime is clamped, giving 2000
    // ms.
    PingTickTimer(0, waitMs);
    const bool settled = PumpEventsUntil([this] { return fFound || fAbort; }, tick_, waitMs);
    // A reply logs "Find" only for an Echo status and "No Find" for any other. No reply within the
    // wait logs the time-over line. An abort without a reply logs nothing.
    if (fFound)
        Log((LastStatusType == platform::EchoReply::Echo ? QStringLiteral("  Find") : QStringLiteral("  No Find"))
            + QStringLiteral(" : ") + address);
    else if (!settled)
        Log(QStringLiteral("レスポンス待ち　タイムオーバー"));
    // Only an abort stops the sweep; a missing reply moves on to the next host.
    return !fAbort;
}

void TPingDlg::IdIcmpClient1Reply(const platform::EchoReply &reply)
{
    // probe reads this after its wait to choose between Find and No Find.
    LastStatusType = reply.StatusType;
    if (fDetail) {
        const bool known = reply.StatusType >= 0 && reply.StatusType < int(std::size(kStatusNames));
        Log(QStringLiteral("    ReplyStatusType: ")
            + (known ? QString::fromLatin1(kStatusNames[reply.StatusType]) : QStringLiteral("???")));
        if (reply.StatusType == platform::EchoReply::Echo) {
            // A zero round trip is printed as "time<1 ms", otherwise as, for example, "time=12
            // ms".
            const QString time = reply.MsRoundTripTime == 0 ? QStringLiteral("<1")
                                                             : QStringLiteral("=%1").arg(reply.MsRoundTripTime);
            Log(QStringLiteral("        %1 bytes from %2: icmp_seq=%3 ttl=%4 time%5 ms")
                    .arg(reply.BytesReceived)
                    .arg(reply.FromIpAddress)
                    .arg(reply.SequenceId)
                    .arg(reply.TimeToLive)
                    .arg(time));
        }
    }
    // Set last, after logging, because it ends probe's wait.
    fFound = 1;
}

void TPingDlg::CancelBtnClick()
{
    reject();
}

void TPingDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus order is arranged only for show events the application sends, not for spontaneous ones
    // from the window system.
    if (!event->spontaneous())
        ArrangeFocusInReadingOrder(this);
}

void TPingDlg::reject()
{
    // Set before closing, so a sweep pumping events inside probe sees it and breaks out. Both
    // Cancel and Escape end up here.
    fAbort = 1;
    QDialog::reject();
}
