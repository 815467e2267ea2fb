// The serial side of the connection set-up: the start dialog and the reader search, the
// tool-bar reconnect panel, the COM port and parameter items, the reader's speed and the
// port checks.
#include "main/MainWindow.h"

#include "nettools/NetBoardText.h"
#include "nettools/NetToolsCommands.h"

#include "commands/MenuSet.h"
#include "controls/Memo.h"
#include "controls/RadioGroup.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/SerialDialogs.h"
#include "dialogs/ValueDialog.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "link/LinkTransport.h"
#include "platform/SerialPorts.h"
#include "readercfg/ReaderModes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace {

// One reader speed in its three encodings.
struct Speed {
    int code;         // ComSpeed
    int index;        // CBSpeed, RGComSpeed, network-board speed index
    std::uint8_t bits; // SysMode bits 7-6
    int rate;
    const char *item; // menu item, and the search's label after a blank
};

// The table is ordered by index, with kSpeeds[i].index == i, which speedOfIndex and speedOfItem
// depend on. The codes are not in order: 9600 is code 1 and 19200 is code 0.
constexpr Speed kSpeeds[] = {
    {1, 0, 0x40, 9600, "9600bps"},
    {0, 1, 0x00, 19200, "19.2kbps"},
    {2, 2, 0x80, 38400, "38.4kbps"},
};

// An unknown code falls back to the 19200 entry; code 5, for example, gives 19.2kbps.
const Speed &speedOfCode(int code)
{
    for (const Speed &s : kSpeeds)
        if (s.code == code)
            return s;
    return kSpeeds[1];
}

const Speed &speedOfIndex(int index)
{
    // The clamp maps an out-of-range index to an end entry: -1, a combo box with no selection,
    // gives 9600, and 7 gives 38400.
    return kSpeeds[std::clamp(index, 0, 2)];
}

// A bit rate other than 9600 and 19200 counts as 38400.
const Speed &speedOfRate(int rate)
{
    return rate == 9600 ? kSpeeds[0] : rate == 19200 ? kSpeeds[1] : kSpeeds[2];
}

// The speed menu's items by objectName.
const Speed &speedOfItem(const QString &sender)
{
    // Item i pairs with kSpeeds[i]; a sender not in the list gets 38400.
    static const char *const items[] = {"Gen_9600bps", "Gen_192kbps", "Mn384kbps"};
    for (int i = 0; i < 3; ++i)
        if (sender == QLatin1String(items[i]))
            return kSpeeds[i];
    return kSpeeds[2];
}

const QString kCheckTitle = QStringLiteral("------- Check QV5 R/W ----------");

} // namespace

void TQV5AppForm::GetComPortList(QStringList &list)
{
    list.append(SerialPorts.Names());
}

// COM1 to COM10 are always included, whether present or not. Listed ports are appended only when
// their number is above 10, so the low ones do not appear twice.
QList<int> TQV5AppForm::CheckedPorts()
{
    QList<int> numbers;
    for (int n = 1; n <= 10; ++n)
        numbers.append(n);
    QStringList listed;
    GetComPortList(listed);
    for (const QString &name : listed)
        if (const int n = platform::ComPortNumber(name); n > 10)
            numbers.append(n);
    return numbers;
}

// The match is by substring in list order, so for entries {"COM10", "COM1"} and text "COM1" it
// returns 0, which is COM10. No match returns 0 for a non-empty list and -1 only for an empty one.
int FirstEntryContaining(const QStringList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].contains(text))
            return i;
    return entries.isEmpty() ? -1 : 0;
}

void TQV5AppForm::createLink()
{
    createLink(Option.ComSpeed);
}

// Any existing link is replaced. attachLink runs before OpenLink so the grid writer and the gate
// signal are connected before anything can be received, and the transport is set before the open.
void TQV5AppForm::createLink(int speedCode)
{
    TComXDlg = std::make_unique<TTComXDlg>(*this, Memo1, speedCode, Option.ComPort,
                                           static_cast<TLinkMode>(Option.UseUSB), Option.TCPServAddr,
                                           Option.TCPServPort, Option.fTCPServer, Option.TCPPort);
    attachLink();
    if (LinkTransportFactory)
        TComXDlg->SetTransport(LinkTransportFactory());
    TComXDlg->OpenLink();
}

// The ROM-version request over an open port: the text the start and the panel log.
QString TQV5AppForm::probeReader()
{
    // The receive timer is restarted even when the port is not open.
    Timer1->start();
    if (!TComXDlg || !TComXDlg->IsPortOpen())
        return QStringLiteral("NG: Port Open");
    TComXDlg->GetRomVerCmd();
    return TComXDlg->WaitAck() ? QStringLiteral("Find QV5 R/W") : QStringLiteral("Not Find QV5 R/W");
}

// The result is 1 when the dialog was accepted and 0 on Cancel or a close. With the auto-check box
// ticked, the search runs over the listed ports instead of taking the selected one. Cancel
// destroys the link.
int TQV5AppForm::OpenSerialPort()
{
    TOpenCom1Dlg dlg(this);
    dlg.setWindowTitle(QStringLiteral("シリアルポートのオープン"));
    dlg.CBAutoCheck->setChecked(false);
    QStringList ports;
    GetComPortList(ports);
    dlg.LBComPort->addItems(ports);
    if (!ports.isEmpty())
        dlg.LBComPort->setCurrentRow(FirstEntryContaining(ports, QStringLiteral("COM%1").arg(Option.ComPort)));
    dlg.RGComSpeed->SetItemIndex(speedOfCode(Option.ComSpeed).index);
    int result = 0;
    const bool chosen = dlg.ShowModal() == 1;
    // A close asked while the dialog was up ends the start-up here, before any link is touched.
    if (closeAsked_)
        return 0;
    if (chosen) {
        result = 1;
        if (dlg.CBAutoCheck->isChecked()) {
            SearchReader(&ports);
        } else {
            // With no row selected, the first listed port is taken.
            if (dlg.LBComPort->currentRow() < 0 && !ports.isEmpty())
                dlg.LBComPort->setCurrentRow(0);
            if (const QListWidgetItem *item = dlg.LBComPort->currentItem())
                Option.ComPort = platform::ComPortNumber(item->text());
            Option.ComSpeed = speedOfIndex(dlg.RGComSpeed->ItemIndex()).code;
            if (!TComXDlg) {
                createLink();
            } else {
                // An existing link keeps its object: only its bit rate changes and it reopens on
                // the chosen port.
                TComXDlg->CommX1->BitRate = speedOfCode(Option.ComSpeed).rate;
                TComXDlg->ReOpenPort(Option.ComPort);
            }
        }
    } else {
        TComXDlg.reset();
    }
    // The window is disabled and the log switched off while the probe runs, so its exchange is not
    // traced and no menu can start another. The probe's text is logged after LogOn.
    setEnabled(false);
    LogOff();
    const QString message = result ? probeReader() : QString();
    LogOn();
    setEnabled(true);
    AddLog(message);
    return result;
}

// Ports and speeds in turn until the reader answers the ROM-version request.
bool TQV5AppForm::findReader(const QList<int> &ports, const std::function<void(const QString &)> &showStep)
{
    // Each port is tried at 9600, 19200 and 38400, in table order. A port that will not open skips
    // its remaining speeds. On success the link is left open at the port and speed that answered.
    for (int n : ports) {
        // Events are pumped once per port so a close request and the step label can get through
        // during the search.
        QCoreApplication::processEvents();
        AddLog(QStringLiteral("Check PORT:%1").arg(n));
        for (const Speed &s : kSpeeds) {
            if (closeAsked_)
                return false;
            showStep(QStringLiteral("Check PORT:%1 %2").arg(n).arg(QLatin1String(s.item)));
            // createLink opens Option.ComPort, so the port number is set first.
            if (!TComXDlg) { // the new link opens port n at this speed
                Option.ComPort = n;
                createLink(s.code);
            } else {
                TComXDlg->CommX1->BitRate = s.rate;
                TComXDlg->ReOpenPort(n);
            }
            Timer1->start();
            if (!TComXDlg->IsPortOpen())
                break;
            TComXDlg->GetRomVerCmd();
            if (TComXDlg->WaitAck())
                return true;
        }
    }
    return false;
}

// The search's result in the log; the port and speed found become the settings' and the
// panel's.
void TQV5AppForm::takeSearchResult(bool found)
{
    if (!found) {
        AddLog(QStringLiteral("Not Find QV5 R/W "));
        return;
    }
    AddLog(QStringLiteral("Find QV5 R/W "));
    // The reported port and rate are read from the link itself, not from the loop's variables.
    AddLog(QStringLiteral("PORT:%1").arg(TComXDlg->CommX1->PortNo));
    AddLog(QStringLiteral("Speed:%1").arg(TComXDlg->CommX1->BitRate));
    Option.ComPort = TComXDlg->CommX1->PortNo;
    // The rate maps back to a speed code; a BitRate of 38400 gives code 2.
    Option.ComSpeed = speedOfRate(TComXDlg->CommX1->BitRate).code;
    SetComPanel(Option.ComPort, Option.ComSpeed);
}

// With a port list, the names are turned into numbers and the window and log are switched off
// directly through fLogOn, leaving the link's display switches untouched. Without a list,
// CheckedPorts supplies the ports.
void TQV5AppForm::SearchReader(const QStringList *ports)
{
    TGuage1Dlg box(this);
    box.Button1->hide();
    box.Panel2->hide();
    box.ProgressBar1->hide();
    box.setWindowTitle(QStringLiteral("しばらくお待ちください"));
    box.Label1->setText(kCheckTitle);
    statusBar()->showMessage(kCheckTitle);
    QCoreApplication::processEvents();
    box.show();
    box.raise();
    QCoreApplication::processEvents();

    QList<int> numbers;
    if (ports) {
        for (const QString &p : *ports)
            numbers.append(platform::ComPortNumber(p));
        setEnabled(false);
        fLogOn = 0;
    } else {
        numbers = CheckedPorts();
    }
    // Each step's text goes into the wait box's label.
    const bool found = findReader(numbers, [&box](const QString &step) { box.Label1->setText(step); });
    if (ports) {
        fLogOn = 1;
        setEnabled(true);
    }
    takeSearchResult(found);
    statusBar()->clearMessage();
}

// The reopen box is unticked and its controls are disabled, and the port list is refilled.
// findText gives -1 when the port is not listed, which leaves no port selected.
void TQV5AppForm::SetComPanel(int port, int speedCode)
{
    CBReOpen->setChecked(false);
    CBReOpenClick();
    CBSpeed->setCurrentIndex(speedOfCode(speedCode).index);
    CBCOMPort->clear();
    QStringList ports;
    GetComPortList(ports);
    CBCOMPort->addItems(ports);
    CBCOMPort->setCurrentIndex(CBCOMPort->findText(QStringLiteral("COM%1").arg(port), Qt::MatchExactly));
}

void TQV5AppForm::CBReOpenClick()
{
    const bool on = CBReOpen->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(CBCOMPort), static_cast<QWidget *>(CBSpeed),
                       static_cast<QWidget *>(BtReOpen)})
        w->setEnabled(on);
}

void TQV5AppForm::BtReOpenClick()
{
    // mayStartExchange is also false when there is no link, so TComXDlg is non-null from here on.
    if (!mayStartExchange())
        return; // as the menus: the link is not reopened under a running wait
    const bool portChosen = CBCOMPort->currentIndex() >= 0;
    // Only a COM link needs a port; a USB link keeps Option.ComPort.
    if (!portChosen && TComXDlg->LinkMode == lmCOM) {
        AddLog(QStringLiteral("再接続: COMポートが選ばれていません"));
        return;
    }
    if (portChosen) // a USB reader reopens without one
        Option.ComPort = platform::ComPortNumber(CBCOMPort->currentText());
    const Speed &s = speedOfIndex(CBSpeed->currentIndex());
    Option.ComSpeed = s.code;
    TComXDlg->CommX1->BitRate = s.rate;
    TComXDlg->ReOpenPort(Option.ComPort);
    setEnabled(false);
    LogOff();
    const QString message = probeReader();
    LogOn();
    setEnabled(true);
    AddLog(message);
    // After the reopen the panel's controls are locked again.
    CBReOpen->setChecked(false);
    CBReOpenClick();
}

void TQV5AppForm::MnComParaClick()
{
    // The link is looked up again after the dialog, and nothing further happens if liveLink then
    // gives none.
    TTComXDlg *link = liveLink();
    if (!link)
        return;
    {
        // The link's own dialog: a close waits until the link has returned from it.
        const TTComXDlg::ExchangeHold hold(*link);
        link->SetComParam();
    }
    if (!(link = liveLink()))
        return;
    Option.ComPort = link->CommX1->PortNo;
    Option.ComSpeed = speedOfRate(link->CommX1->BitRate).code;
    SetComPanel(Option.ComPort, Option.ComSpeed);
}

void TQV5AppForm::MnSetCOMPortClick()
{
    if (!liveLink())
        return;
    QList<int> ports = CheckedPorts();
    const int current = liveLink()->CommX1->PortNo;
    // The current port is appended unconditionally so the dialog can preselect it.
    ports.append(current); // also when it is not listed
    TPortSetDlg dlg(ports, this);
    dlg.SetPort(current);
    const bool chosen = dlg.ShowModal() == 1;
    TTComXDlg *link = liveLink();
    if (!link)
        return;
    if (chosen)
        link->ReOpenPort(dlg.Port(link->CommX1->PortNo));
    // The settings and the panel are refreshed after Cancel as well.
    Option.ComPort = link->CommX1->PortNo;
    SetComPanel(Option.ComPort, Option.ComSpeed);
}

void TQV5AppForm::Mn384kbpsClick(const QString &sender)
{
    if (TComXDlg && TComXDlg->LinkMode == lmTCPIP)
        SetRWSpeedTCPIP(sender);
    else
        SetRWSpeedRS232C(sender);
}

// The steps are: check the ROM version for 38400, read the reader's mode, write it back with the
// new speed bits, wait for the ACK, pause, send a restart with the log off, pause, then reopen the
// host port at the new rate. Only reaching the end returns 1.
int TQV5AppForm::SetRWSpeedRS232C(const QString &sender)
{
    TTComXDlg *link = liveLink();
    if (!link)
        return 0;
    // No other request between the mode write and the reader's restart.
    const TTComXDlg::ExchangeHold hold(*link);
    const Speed &s = speedOfItem(sender);
    const bool tooOld = s.rate == 38400 && link->CheckRomVersion(121) < 0; // below 121
    if (!(link = liveLink()))
        return 0;
    if (tooOld) {
        AddLog(QStringLiteral("このROMバージョンは対応していません"));
        return 0;
    }
    Option.ComSpeed = s.code;
    std::uint8_t mode = 0, param = 0;
    const bool read = ReadReaderMode(*link, Option, mode, param);
    if (!read || !(link = liveLink()))
        return 0;
    // The low six bits of SysMode are kept and bits 7-6 take the speed: 0x55 with 38400 gives 0x15
    // | 0x80 = 0x95.
    const auto sysMode = std::uint8_t((Option.SysMode & 0x3F) | s.bits);
    Option.SysMode = sysMode;
    link->DousaModeSet(mode, param, sysMode, std::uint16_t(Option.PolingTime), true);
    const bool written = link->WaitAck();
    if (!written)
        return 0;
    // pause ends early on a close, so the link is looked up again after each pause.
    pause(100);
    if (!(link = liveLink()))
        return 0;
    LogOff();
    link->RESTART_CMD();
    LogOn();
    pause(200);
    if (!(link = liveLink()))
        return 0;
    // The host side follows the reader to its new rate; a TCP/IP link skips this path in favour of
    // SetRWSpeedTCPIP.
    link->CommX1->BitRate = s.rate;
    link->OpenPort();
    SetComPanel(Option.ComPort, Option.ComSpeed);
    return 1;
}

// The reader's speed is changed first over the current link. Then the LAN dialog, forced to
// client, reconnects, the TCP link is closed, the board's speed is set by Telnet and the link
// reopens and waits for its connection.
int TQV5AppForm::SetRWSpeedTCPIP(const QString &sender)
{
    TTComXDlg *link = liveLink();
    if (!link)
        return 0;
    // The reader's and the board's speed change is one dialogue: no other starts meanwhile.
    const TTComXDlg::ExchangeHold hold(*link);
    if (!SetRWSpeedRS232C(sender) || !SetTCPIPConnect(true) || !(link = liveLink()))
        return 0;
    if (link->LinkMode == lmTCPIP && link->IsPortOpen())
        link->ClosePort();
    // The speed index of the menu item is also the network board's speed index.
    const int set = NetTools().TelnetSetBPS(speedOfItem(sender).index);
    if (set != 1 || !(link = liveLink()))
        return 0;
    link->ReOpenPort(0);
    if (!WaitTCPIPConnect())
        return 0;
    AddLog(QStringLiteral("Change R/W Speed "));
    return 1;
}

void TQV5AppForm::pause(std::uint32_t ms)
{
    // This returns after ms milliseconds, or sooner once a close is asked.
    PumpEventsUntil([this] { return closeAsked_; }, ms);
}

void TQV5AppForm::MnChkPortClick()
{
    if (TComXDlg && TComXDlg->LinkMode == lmTCPIP)
        CheckPortTCPIP();
    else
        CheckPortRS232C();
}

void TQV5AppForm::logCheckStart()
{
    AddLog(QStringLiteral("------- Check QV5 R/W ---------- "));
    AddLog(QStringLiteral("------- しばらくお待ちください ---------- "));
}

// No wait box is shown, so the step texts are discarded. When nothing is found, both combo boxes
// are left with no selection.
int TQV5AppForm::CheckPortRS232C()
{
    TTComXDlg *link = liveLink();
    if (!link)
        return 0;
    // No other exchange between the trials.
    const TTComXDlg::ExchangeHold hold(*link);
    logCheckStart();
    const bool found = findReader(CheckedPorts(), [](const QString &) {});
    // After a close request the panel and the log are not touched.
    if (closeAsked_)
        return 0;
    takeSearchResult(found);
    if (!found) {
        CBSpeed->setCurrentIndex(-1);
        CBCOMPort->setCurrentIndex(-1);
    }
    return found ? 1 : 0;
}

int TQV5AppForm::CheckPortTCPIP()
{
    TTComXDlg *link = liveLink();
    if (!link)
        return 0;
    // The check is one dialogue with the board: no other starts between its trials.
    const TTComXDlg::ExchangeHold hold(*link);
    if (!SetTCPIPConnect(true) || !liveLink())
        return 0;
    logCheckStart();
    const Speed *found = nullptr;
    std::optional<int> boardCode; // the board's own speed: read before the check wrote one
    bool wrote = false;
    // The order of indices tries 19200 first, then 9600, then 38400.
    for (int index : {1, 0, 2}) { // 19200 first
        if (!(link = liveLink()))
            return 0;
        if (link->IsPortOpen())
            link->ClosePort();
        NetToolsCommands::BoardSpeedTrial trial;
        const int set = NetTools().TelnetSetBPS(index, &trial);
        // Only codes read before any trial wrote a speed are kept, so boardCode holds the board's
        // starting speed. If the first trial reads a code and writes 19200, the 19200 read by the
        // next trial is ignored.
        if (!wrote && trial.codeRead)
            boardCode = trial.codeRead;
        wrote = wrote || trial.wrote;
        // A failed Telnet write or a lost link moves on to the next speed.
        if (set != 1 || !(link = liveLink()))
            continue;
        link->ReOpenPort(0);
        if (!WaitTCPIPConnect() || !(link = liveLink()))
            continue;
        link->GetRomVerCmd();
        if (link->WaitAck()) {
            found = &kSpeeds[index];
            break;
        }
    }
    if (closeAsked_)
        return 0;
    if (!found) {
        AddLog(QStringLiteral("Not Find QV5 R/W "));
        // The board's speed is restored only when no speed found the reader; on success it stays
        // at the speed that worked.
        restoreBoardSpeed(boardCode);
        return 0;
    }
    AddLog(QStringLiteral("Find QV5 R/W "));
    AddLog(QStringLiteral("Speed:") + QLatin1String(found->item));
    return 1;
}

// No speed found the reader: the network board gets back the speed it had, not the last one
// tried.
void TQV5AppForm::restoreBoardSpeed(std::optional<int> code)
{
    if (!code) {
        AddLog(QStringLiteral("ネットワークボードの通信スピードを読めなかったため、元に戻せません"));
        return;
    }
    if (TTComXDlg *link = liveLink(); link && link->IsPortOpen())
        link->ClosePort();
    const std::optional<int> index = SpeedIndexOfCode(*code);
    // A known code is shown with its menu text, any other code as a raw number.
    const QString speed = index ? QLatin1String(speedOfIndex(*index).item) : QStringLiteral("bps=%1").arg(*code);
    AddLog(NetTools().TelnetRestoreBPS(*code) == 1
               ? QStringLiteral("ネットワークボードの通信スピードを元に戻しました: ") + speed
               : QStringLiteral("ネットワークボードの通信スピードを元に戻せませんでした: ") + speed);
    // The link reopens whether or not the restore succeeded.
    if (TTComXDlg *link = liveLink())
        link->ReOpenPort(0);
}

void TQV5AppForm::ShowMessage(const QString &text)
{
    ::ShowMessage(this, text, windowTitle(), QMessageBox::Information);
}

bool TQV5AppForm::EditComParams(TCommX &port)
{
    // Only a dialog result of 1 counts as the parameters being accepted.
    return ::EditComParams(this, port) == 1;
}

int TQV5AppForm::PortCheck()
{
    TPortCheck1 dlg(this);
    return dlg.exec();
}

// The link may ask this while the start-up is still creating it: the close comes after.
void TQV5AppForm::EndProgram()
{
    // The close is posted to the next pass of the event loop. FormShow checks endAsked_ after
    // creating the link and closes instead of showing the panel.
    endAsked_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
}
