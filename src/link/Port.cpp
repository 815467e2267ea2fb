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
// or no choice ends it. At run time the program goes on with the link closed.
void TTComXDlg::askAfterUsbFailure(bool atStart)
{
    switch (Host.PortCheck()) {
    case ILinkHost::PortCheckRetry:
        if (transport_)
            transport_->Open();
        if (IsPortOpen() || !atStart)
            break;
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
        askAfterUsbFailure(false);
    });
}

// The USB device stays open from the link's start to its close: reopening and closing
// the port leave it alone.
void TTComXDlg::OpenPort()
{
    ClosePort();
    Receiver.Reset();
    if (LinkMode != lmUSB)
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

void TTComXDlg::FormCloseQuery()
{
    SaveIni();
    closeTransport();
    fConnected = 0;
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
    connect(t, &LinkTransport::Disconnected, this, [this] { fConnected = 0; });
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

int TTComXDlg::SendData(const std::uint8_t *buf, int len)
{
    const int sent = transport_ && (LinkMode != lmTCPIP || fConnected) && len > 0
                         ? transport_->Write(std::span<const std::uint8_t>(buf, static_cast<size_t>(len)))
                         : 0;
    if (sent <= 0)
        requestNotSent();
    return sent;
}

// One read event: at most the transport's cap, and never more than the ring can take.
void TTComXDlg::takeReadEvent()
{
    std::array<std::uint8_t, FrameReceiver::RingSize> buf;
    const int room = std::min(transport_->ReadCap(), Receiver.FreeRoom());
    const int n = transport_->Read(buf.data(), room);
    if (n > 0) {
        Receiver.Append(buf.data(), n);
        receiveSoon();
    }
}

// A receive pass right after bytes arrived, so answers do not wait for the next tick.
void TTComXDlg::receiveSoon()
{
    if (!receiveSoon_->isActive())
        receiveSoon_->start(0);
}
