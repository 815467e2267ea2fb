// The link's use of its transport: opening and closing, sending, and the read events
// that feed the receive ring.
#include "link/ComXDlg.h"
#include "link/SerialTransport.h"
#include "link/TcpClientTransport.h"
#include "link/TcpServerTransport.h"
#include "link/UsbTransport.h"
#include "platform/UsbBus.h"

#include <QTimer>
#include <algorithm>

void TTComXDlg::OpenLink()
{
    openTransport();
    if (LinkMode == lmUSB && !IsPortOpen())
        usbNotOpened();
}

// The USB device did not open: the user tries once more, takes a COM port, or the
// program ends.
void TTComXDlg::usbNotOpened()
{
    Host.ShowMessage(QStringLiteral("NG : TSPTUsbC1"));
    closeTransport();
    askAfterUsbFailure(true);
}

// At the start the program cannot go on without a link: a retry that fails (said first)
// or no choice ends it. At run time the program goes on with the link closed, which
// "再接続" (OpenPort) opens again; a failed retry says so too.
void TTComXDlg::askAfterUsbFailure(bool atStart)
{
    switch (Host.PortCheck()) {
    case ILinkHost::PortCheckRetry:
        endExchanges(); // nothing sent before the loss is answered on the reopened device
        Receiver.Reset(); // a frame cut by the loss never continues on the reopened device
        if (transport_)
            transport_->Open();
        if (IsPortOpen())
            break;
        if (!atStart) {
            Host.ShowMessage(QStringLiteral("USBのリーダーを開けません。「再接続」で開き直せます。\n\n") + usbFailure_);
            break;
        }
        Host.ShowMessage(QStringLiteral("USBのリーダーを開けません。プログラムを終了します。\n\n") + usbFailure_);
        Host.EndProgram();
        break;
    case ILinkHost::PortCheckCom:
        LinkMode = lmCOM;
        OpenPort();
        break;
    default:
        if (atStart)
            Host.EndProgram();
        break;
    }
}

// The device went away and its transport closed it. The serial port waits for the user
// to reopen it; a USB reader offers the choice of the start once no exchange runs.
void TTComXDlg::lineLost()
{
    fConnected = 0;
    lineEnded(std::nullopt);
    if (LinkMode != lmUSB)
        return;
    usbChoicePending_ = true;
    offerUsbChoiceWhenIdle();
}

void TTComXDlg::offerUsbChoiceWhenIdle()
{
    if (!usbChoicePending_ || ExchangeRunning())
        return; // the end of the exchange asks again
    QTimer::singleShot(0, this, [this] {
        if (!usbChoicePending_ || ExchangeRunning() || LinkMode != lmUSB)
            return;
        usbChoicePending_ = false;
        if (IsPortOpen())
            return; // reopened meanwhile ("再接続"): the reader is back, nothing to choose
        askAfterUsbFailure(false);
    });
}

// The USB device stays open from the link's start to its close: reopening and closing
// the port leave an open device alone. A device that is not open (unplugged, or a retry
// that failed) opens again here, as a COM port does; the program no longer ends when it
// goes away, so this is the way back to a reader plugged in again.
void TTComXDlg::OpenPort()
{
    ClosePort();
    Receiver.Reset();
    if (LinkMode != lmUSB || !IsPortOpen())
        openTransport();
}

void TTComXDlg::ReOpenPort(int comPort)
{
    if (LinkMode == lmCOM)
        CommX1->PortNo = comPort;
    OpenPort();
}

void TTComXDlg::ClosePort()
{
    endExchanges();
    if (LinkMode == lmUSB)
        return;
    closeTransport();
    fConnected = 0;
}

bool TTComXDlg::IsPortOpen() const
{
    switch (LinkMode) {
    case lmTCPIP:
        return fConnected != 0;
    case lmUSB:
        return transport_ && transport_->IsOpen();
    case lmCOM:
        break;
    }
    return CommX1->IsOpen();
}

void TTComXDlg::SetComParam()
{
    if (LinkMode == lmCOM)
        closeTransport();
    if (CommX1->BitRate == -1)
        CommX1->BitRate = 9600;
    if (Host.EditComParams(*CommX1)) {
        DispLog(QStringLiteral("設定OK"));
        SaveIni();
    }
    OpenPort();
}

void TTComXDlg::EndExchangesForClose()
{
    closing_ = true;
    endExchanges();
}

QString TTComXDlg::FormCloseQuery()
{
    const QString error = SaveIni();
    closeTransport();
    fConnected = 0;
    return error;
}

// The one place where the link mode picks the transport.
std::unique_ptr<LinkTransport> TTComXDlg::chooseTransport() const
{
    switch (LinkMode) {
    case lmTCPIP:
        if (fServer)
            return std::make_unique<TcpServerTransport>(ServerPort);
        return std::make_unique<TcpClientTransport>(HostAddr, ClientPort);
    case lmCOM:
        return std::make_unique<SerialTransport>(*CommX1);
    case lmUSB:
        return std::make_unique<UsbTransport>(platform::MakeLibUsbBus(), platform::ReadUsbIds(Host.IniFileName()));
    }
    return nullptr;
}

void TTComXDlg::SetTransport(std::unique_ptr<LinkTransport> transport)
{
    closeTransport();
    replaceTransport(std::move(transport));
    transportGiven_ = transport_ != nullptr;
}

void TTComXDlg::replaceTransport(std::unique_ptr<LinkTransport> transport)
{
    if (transport_) {
        transport_->disconnect(this);
        transport_.release()->deleteLater(); // it may be reporting further up the stack
    }
    transport_ = std::move(transport);
    if (transport_)
        attachTransport();
}

void TTComXDlg::openTransport()
{
    if (!transportGiven_)
        replaceTransport(chooseTransport()); // mode, role, address or port may have changed
    if (!transport_)
        return;
    transport_->Open();
    if (LinkMode == lmTCPIP && !fServer)
        WaitConnect();
}

void TTComXDlg::closeTransport()
{
    if (transport_)
        transport_->Close();
}

void TTComXDlg::attachTransport()
{
    LinkTransport *t = transport_.get();
    connect(t, &LinkTransport::EventLog, this, &TTComXDlg::DispLog);
    connect(t, &LinkTransport::BytesReady, this, &TTComXDlg::takeReadEvent);
    connect(t, &LinkTransport::RingFull, this, [this] {
        if (!receiving_)
            ReceiveFrame();
    });
    connect(t, &LinkTransport::Connected, this, [this] { fConnected = 1; });
    // A server stays connected while it holds any connection: a second peer (a port scan,
    // an earlier connection closing late) that closes does not cut off the reader.
    // A line that dropped answers none of the requests sent on it.
    connect(t, &LinkTransport::LineEnded, this, [this](std::uint64_t line) { lineEnded(line); });
    connect(t, &LinkTransport::Disconnected, this, [this, t] {
        fConnected = t->IsOpen() ? 1 : 0;
        if (!fConnected) {
            lineEnded(std::nullopt);
            // A frame the reader's close cut never continues on the next connection. (A
            // server's frames come whole, each from its own connection.)
            if (!receiving_ && !fServer)
                Receiver.Reset();
        }
    });
    connect(t, &LinkTransport::LineLost, this, &TTComXDlg::lineLost);
    connect(t, &LinkTransport::LineError, this, &TTComXDlg::CommX1Error);
    connect(t, &LinkTransport::OpenFailed, this, [this](const QString &reason) {
        fConnected = 0;
        if (LinkMode == lmUSB)
            usbFailure_ = reason;
        if (LinkMode != lmCOM)
            return;
        DispLog(reason);
        Host.ShowMessage(QStringLiteral("COM") + QString::number(CommX1->PortNo)
                         + QStringLiteral("がオープン出来ません!!\n\n")
                         + QStringLiteral("  ポートを及びパラメータ設定を再確認してください。"));
    });
}

// Every request goes out here; one that cannot says why, once.
int TTComXDlg::SendData(const std::uint8_t *buf, int len)
{
    QString why = notSentReason(len);
    const int sent = why.isEmpty() ? transport_->Write(std::span<const std::uint8_t>(buf, static_cast<size_t>(len))) : 0;
    if (sent > 0) {
        transport_->RequestWentOut(exchange_.id);
        return sent;
    }
    if (why.isEmpty())
        why = notSentReason(len); // the line may have gone with the write
    DispLog(kNotSent + (why.isEmpty() ? QStringLiteral("回線に書き込めませんでした") : why));
    requestNotSent(); // nothing went out, so no answer will come
    return 0;
}

// Why a request of len bytes cannot go out now; empty when it can.
QString TTComXDlg::notSentReason(int len) const
{
    if (closing_)
        return QStringLiteral("プログラムを終了します");
    if (len <= 0)
        return QStringLiteral("送るバイトがありません");
    if (LinkMode == lmTCPIP && !fConnected)
        return fServer ? QStringLiteral("接続しているクライアントがありません")
                       : QStringLiteral("サーバーに接続していません");
    if (!transport_ || !transport_->IsOpen())
        return QStringLiteral("ポートが開いていません");
    return {};
}

// One read event: at most the transport's cap, and never more than the ring can take.
void TTComXDlg::takeReadEvent()
{
    std::array<std::uint8_t, FrameReceiver::RingSize> buf;
    const int room = std::min(transport_->ReadCap(), Receiver.FreeRoom());
    const int n = transport_->Read(buf.data(), room);
    if (n > 0) {
        const answers::StreamPos at = Receiver.Received();
        Receiver.Append(buf.data(), n);
        for (const LinkTransport::FrameOrigin &f : transport_->FrameOrigins())
            noteFrameOrigin({at + static_cast<answers::StreamPos>(f.offset), f.line, f.begunBefore});
        receiveSoon();
    }
}

// A receive pass right after bytes arrived, so answers do not wait for the next tick.
void TTComXDlg::receiveSoon()
{
    if (!receiveSoon_->isActive())
        receiveSoon_->start(0);
}
