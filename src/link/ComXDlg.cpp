/*
 * Sets up and runs the reader link. The constructor sets serial defaults, loads the ComDebug INI
 * section, then lets its own arguments replace the port and bit rate, and sizes the tag table.
 * SaveIni writes the same keys back. CommX1Error turns line status bits into log lines and a
 * signal. ReceiveFrame runs one pass that polls the transport and sends each whole frame to the
 * dispatcher.
 */
#include "link/ComXDlg.h"

#include "link/LinkTransport.h"
#include "platform/IniFile.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("ComDebug");
constexpr int kMemoLineLimit = 250;

// Any other selector, 0 included, gives 19200.
int bitRateForSelector(int baudSel)
{
    switch (baudSel) {
    case 1: return 9600;
    case 2: return 38400;
    default: return 19200;
    }
}

// flowFromIni and flowToIni use the same codes both ways (0 none, 1 RTS/CTS, 2 XON/XOFF), so a
// saved value reloads unchanged.
TCommFlowCtrls flowFromIni(int value)
{
    switch (value) {
    case 1: return cfcRtsCts;
    case 2: return cfcXonXoff;
    default: return cfcNone;
    }
}

int flowToIni(TCommFlowCtrls flow)
{
    switch (flow) {
    case cfcRtsCts: return 1;
    case cfcXonXoff: return 2;
    default: return 0;
    }
}

// Values outside 0..last give fallback: StopBits -1 reloads as csb1.
template <typename Enum>
Enum enumFromIni(int value, Enum last, Enum fallback)
{
    return value >= 0 && value <= static_cast<int>(last) ? static_cast<Enum>(value) : fallback;
}

} // namespace

TTComXDlg::TTComXDlg(ILinkHost &host, ILogMemo *logMemo, int baudSel, int comPort, TLinkMode linkMode,
                     const QString &hostAddr, int clientPort, int fServerArg, int serverPort, QObject *parent)
    : QObject(parent), Host(host), CommX1(new TCommX(this)), LogMemo(logMemo), LinkMode(linkMode),
      receiveSoon_(new QTimer(this))
{
    // A zero timer rather than a posted call: starting it does not wake the event loop
    // through its wake-up descriptor; read events of one turn share one pass.
    receiveSoon_->setSingleShot(true);
    connect(receiveSoon_, &QTimer::timeout, this, [this] {
        if (Receiver.Unread() > 0)
            ReceiveFrame();
    });
    connect(this, &TTComXDlg::ExchangeRunningChanged, this, [this](bool running) {
        if (!running)
            offerUsbChoiceWhenIdle();
    });
    // LoadIni overwrites these defaults, and the two lines after it then replace port and rate
    // with the constructor's arguments, so the INI's Port and BaudRate do not take effect here.
    CommX1->BitRate = 19200;
    CommX1->FlowCtrl = cfcNone;
    CommX1->DeviceOf = [this](int portNo) { return Host.SerialDevice(portNo); };
    LoadIni();
    CommX1->PortNo = comPort;
    CommX1->BitRate = bitRateForSelector(baudSel);
    fServer = fServerArg;
    ServerPort = serverPort;
    ClientPort = clientPort;
    HostAddr = hostAddr;
    fConnected = 0;
    // This runs after LoadIni has set MAX_REC_NO, so the table holds that many empty entries.
    TagData.assign(static_cast<size_t>(MAX_REC_NO), tagTAGDATA{});
    TagRecCnt = 0;
}

TTComXDlg::ExchangeHold::ExchangeHold(TTComXDlg &link) : link_(link)
{
    // Only the first hold emits true and only the last release emits false, so nested holds give a
    // single pair of signals.
    if (link_.waitDepth_++ == 0)
        Q_EMIT link_.ExchangeRunningChanged(true);
}

TTComXDlg::ExchangeHold::~ExchangeHold()
{
    if (--link_.waitDepth_ == 0)
        Q_EMIT link_.ExchangeRunningChanged(false);
}

TTComXDlg::~TTComXDlg()
{
    // No transport event may reach a half-destroyed link.
    if (transport_)
        transport_->disconnect(this);
}

void TTComXDlg::LoadIni()
{
    const IniFile ini(Host.IniFileName());
    auto read = [&ini](const char *key, int def) { return ini.ReadInteger(kSection, QString::fromLatin1(key), def); };
    CommX1->PortNo = read("Port", 1);
    CommX1->BitRate = read("BaudRate", 19200);
    CommX1->ParityBit = enumFromIni(read("ParityBits", 0), cpbEven, cpbNone);
    CommX1->CharSize = read("ByteSize", 8);
    CommX1->StopBit = enumFromIni(read("StopBits", 0), csb2, csb1);
    CommX1->FlowCtrl = flowFromIni(read("FlowCont", 0));
    // Only the low byte of the INI value is kept: 300 becomes 44.
    IDNo = static_cast<std::uint8_t>(read("IDNo", 0));
    fDispRecInfo = read("fDispRecInfo", 1);
    fDispTxInfo = read("fDispTxInfo", 1);
    fWrDebug1 = read("fWrDebug1", 0);
    fDispCont1 = read("fDispCont1", 1);
    // Clamped to 0..MaxTagRecords, so -5 becomes 0.
    MAX_REC_NO = std::clamp(read("MAX_REC_NO", 200), 0, MaxTagRecords);
}

QString TTComXDlg::SaveIni()
{
    const QString error = WriteIniKeys(Host.IniFileName(), [this](IniFile &ini) {
        auto write = [&ini](const char *key, int value) { ini.WriteInteger(kSection, QString::fromLatin1(key), value); };
        write("Port", CommX1->PortNo);
        write("BaudRate", CommX1->BitRate);
        // Parity and stop bits are saved as their enum's integer, which enumFromIni reads back.
        write("ParityBits", CommX1->ParityBit);
        write("ByteSize", CommX1->CharSize);
        write("StopBits", CommX1->StopBit);
        write("FlowCont", flowToIni(CommX1->FlowCtrl));
        write("IDNo", IDNo);
        write("fDispRecInfo", fDispRecInfo);
        write("fDispTxInfo", fDispTxInfo);
        write("fWrDebug1", fWrDebug1);
        write("fDispCont1", fDispCont1);
        write("MAX_REC_NO", MAX_REC_NO);
    }, Host.IniFileWriter());
    if (!error.isEmpty())
        DispLog(error);
    return error;
}

void TTComXDlg::DispLog(const QString &text)
{
    if (!LogMemo)
        return;
    // At 250 lines the memo is cleared before the append, so it restarts with the new line.
    if (LogMemo->LineCount() >= kMemoLineLimit)
        LogMemo->Clear();
    LogMemo->AppendLine(text);
}

void TTComXDlg::CommX1Error(int errorState)
{
    DispLog(QStringLiteral("CommX1Error"));
    static const struct {
        int bit;
        const char *text;
    } lineErrors[] = {
        {8, "フレーミングエラー"},
        {2, "バッファオーバーラン"},
        {4, "パリティエラー"},
    };
    // Each set status bit adds its own line: 8 for framing, 2 for overrun, 4 for parity; 0x0C logs
    // framing, then parity.
    for (const auto &e : lineErrors)
        if (errorState & e.bit)
            DispLog(QString::fromUtf8(e.text));
    Q_EMIT LineErrorReceived(errorState);
}

void TTComXDlg::ReceiveFrame()
{
    // receiving_ stays true for the whole pass and gets its old value back when the pass returns.
    const QScopedValueRollback<bool> inPass(receiving_, true);
    if (transport_)
        transport_->Poll();
    // Each frame goes to dispatchFrom with the stream position of its STX from
    // Receiver.FrameStart.
    const FrameReceiver::Sinks sinks{
        [this](std::span<const std::uint8_t> frame) { dispatchFrom(frame, Receiver.FrameStart()); },
        [this](const QString &line) { DispLog(line); },
    };
    Receiver.ReceiveFrame(fDispRecInfo != 0, sinks);
    if (transport_)
        transport_->ResumeReads(); // the pass made room for what a full ring left behind
}
