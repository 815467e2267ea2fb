// Start-up over TCP/IP, the LAN settings item, the connect wait and the close.
#include "main/MainWindow.h"

#include "controls/Memo.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "link/LinkTransport.h"
#include "dialogs/ConnectionDialogs.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/ValueDialog.h"
#include "commands/MenuSet.h"
#include "nettools/NetToolsCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include "controls/PageControl.h"
#include <QTimer>

namespace {
const QString kConnecting = QStringLiteral("TCP/IP 接続中...");
} // namespace

void TQV5AppForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the window is on screen, as the start-up's first step expects.
    QTimer::singleShot(0, this, &TQV5AppForm::FormShow);
}

void TQV5AppForm::FormShow()
{
    setWindowTitle(QStringLiteral("ＱＶ５シリーズ　デモプログラム"));
    QCoreApplication::processEvents();
    if (closeAsked_)
        return;
    activateWindow();
    raise();

    if (StartLinkMode)
        Option.UseUSB = *StartLinkMode;
    const bool serial = Option.UseUSB == lmCOM;
    Menus_->SetVisible(QStringLiteral("MnPing"), !serial);
    Menus_->SetVisible(QStringLiteral("MnTelnet1"), !serial);
    bool ok = serial ? OpenSerialPort() != 0 && TComXDlg : createLinkOverTcpIp();
    if (ok && TComXDlg->LinkMode == lmTCPIP)
        ok = connectWait(true);
    if (closeAsked_)
        return;
    if (ok && !endAsked_) {
        showConnectionPanel();
        Timer1->start();
    } else {
        close();
        return;
    }
    const int tab = Option.fDufaultTab;
    PageControl1->setCurrentIndex(tab >= 0 && tab < PageControl1->count() ? tab : -1);
    PageControl1->setFocus();
}

bool TQV5AppForm::createLinkOverTcpIp()
{
    TcpIpSettings settings{Option.TCPPort, Option.fTCPServer, Option.TCPServPort, Option.TCPServAddr};
    const int ok = Option.fUseGrobalIP ? EditTCPIPSetting(this, settings) : EditIPAddr(this, settings);
    if (!ok || closeAsked_)
        return false;
    Option.TCPPort = settings.TCPPort;
    Option.fTCPServer = settings.fTCPServer;
    Option.TCPServPort = settings.TCPServPort;
    Option.TCPServAddr = settings.TCPServAddr;
    createLink();
    return true;
}

// False when the user cancelled it or a close was asked.
bool TQV5AppForm::connectWait(bool closeOnCancel)
{
    TGuage1Dlg box(this);
    box.Button1->show();
    box.Panel2->hide();
    box.ProgressBar1->hide();
    box.setWindowTitle(QStringLiteral("しばらくお待ちください"));
    box.Label1->setText(kConnecting);
    statusBar()->showMessage(kConnecting);
    QCoreApplication::processEvents();
    box.show();
    box.raise();
    box.activateWindow();
    // Socket events and the Cancel click wake the wait; it never spins.
    const auto connected = [this, &box] {
        const TTComXDlg *link = liveLink();
        return box.fRunning && link && link->fConnected;
    };
    PumpEventsUntil([&] { return closeAsked_ || !box.fRunning || connected(); });
    const bool done = connected();
    box.hide();
    statusBar()->clearMessage();
    if (!done && closeOnCancel && !closeAsked_)
        close();
    return done;
}

int TQV5AppForm::WaitTCPIPConnect()
{
    if (!liveLink() || liveLink()->LinkMode != lmTCPIP)
        return 0;
    return connectWait(false) ? 1 : 0;
}

void TQV5AppForm::showConnectionPanel()
{
    const bool tcp = TComXDlg->LinkMode == lmTCPIP;
    if (tcp) {
        Notebook1->setCurrentIndex(1);
        showTcpIpPanel();
    } else {
        Notebook1->setCurrentIndex(0);
        SetComPanel(Option.ComPort, Option.ComSpeed);
    }
    Panel1Action->setVisible(true);
    Menus_->SetVisible(QStringLiteral("MnSetCOMPort"), !tcp);
    Menus_->SetVisible(QStringLiteral("MnComPara"), !tcp);
    Menus_->SetVisible(QStringLiteral("MnSetTCPIP1"), tcp);
}

// The role, port and address the link uses (the LAN settings change them for the link only).
void TQV5AppForm::showTcpIpPanel()
{
    const TTComXDlg &link = *TComXDlg;
    if (link.fServer) {
        ST_TCPPORT->setText(QString::number(link.ServerPort));
        ST_TCPAddress->hide();
    } else {
        ST_TCPPORT->setText(QString::number(link.ClientPort));
        ST_TCPAddress->setText(link.HostAddr);
        ST_TCPAddress->show();
    }
}

int TQV5AppForm::SetTCPIPConnect(bool forceClient)
{
    const TTComXDlg *shown = liveLink();
    if (!shown)
        return 0;
    TSetTCPIPDlg dlg(this);
    dlg.setWindowTitle(QStringLiteral("LAN接続の設定"));
    dlg.Fill(TcpIpSettings{shown->ServerPort, shown->fServer, shown->ClientPort, shown->HostAddr}, false);
    if (forceClient)
        dlg.ForceClient();
    if (dlg.exec() != 1)
        return 0;
    TTComXDlg *link = liveLink();
    if (!link)
        return 0;
    const TcpIpSettings chosen = dlg.Values();
    link->ClientPort = chosen.TCPServPort;
    link->ServerPort = chosen.TCPPort;
    link->HostAddr = chosen.TCPServAddr;
    link->ClosePort();
    link->fServer = chosen.fTCPServer;
    link->ReOpenPort(0);
    if (link->LinkMode != lmTCPIP)
        return 0;
    showTcpIpPanel();
    return connectWait(true) ? 1 : 0;
}

void TQV5AppForm::MnSetTCPIP1Click()
{
    SetTCPIPConnect(false);
}

void TQV5AppForm::closeEvent(QCloseEvent *event)
{
    closeAsked_ = true;
    if (TComXDlg && TComXDlg->ExchangeRunning()) {
        // A wait of the link or a dialogue with the network board runs further up the
        // stack: each ends at once on the close asked, writing nothing more, and the
        // window closes once the handler around it has returned.
        TComXDlg->EndExchangesForClose();
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    if (!closed_)
        FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
}

void TQV5AppForm::FormClose()
{
    closed_ = true;
    Timer1->stop();
    QStringList failed{SaveIni()};
    if (TComXDlg) {
        failed.append(TComXDlg->FormCloseQuery());
        TComXDlg.reset();
    }
    // The log closes with the window: a settings file that was not written is told here.
    failed.removeAll(QString());
    failed.removeDuplicates();
    if (!failed.isEmpty())
        ::ShowMessage(this, QStringLiteral("設定を保存できませんでした。\n") + failed.join(QLatin1Char('\n')), windowTitle(),
                      QMessageBox::Warning);
    Q_EMIT ProgramEnded();
}
