#pragma once
#include "link/LinkHost.h"
#include "commands/CommandContext.h"
#include "commands/OptionSettings.h"

#include <QDateTime>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "commands/HandlerBinding.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStyleOptionViewItem;
class TPageControl;
class QTimer;
class QToolBar;
class MenuSet;
class TMemo;
class TStringGrid;
class TTComXDlg;
class LinkTransport;
class TAboutBox;
class TCommX;
class IsoCommands;
class TagIcCommands;
class TagCommands;
class ReaderSettingsCommands;
class EepromCommands;
class EepromSettingCommands;
class GateCommands;
class NetToolsCommands;

// Index of the first entry that contains text, else 0; -1 for no entries.
int FirstEntryContaining(const QStringList &entries, const QString &text);

// The main window: menus, tool bar, result grid, log memo, settings, and the start-up
// that connects to the reader.
class TQV5AppForm : public QMainWindow, public ILinkHost, public IResultGrid, public IMainLog {
    Q_OBJECT
public:
    // programPath names the INI file beside it.
    explicit TQV5AppForm(const QString &programPath, QWidget *parent = nullptr);
    ~TQV5AppForm() override;

    // ILinkHost
    QString IniFileName() const override { return IniPath; }
    const platform::FileWriter &IniFileWriter() const override { return *IniWriter; }
    MainFormFields &Fields() override { return MainFields; }
    QString SerialDevice(int portNo) override { return SerialPorts.Device(portNo); }
    std::uint8_t LastBlockNumber() const override { return Prompts.LastBlockNo; }
    void SetStatusText(int panel, const QString &text);
    // A gate count record the link received (tag 10 or 11).
    void ReceiveCopyData(int dwData, const QByteArray &payload);
    // Joins a new link to this window: tag rows into the grid, gate records here.
    void attachLink();

    // IResultGrid: StringGrid1
    QString Cell(int col, int row) const override;
    void SetCell(int col, int row, const QString &text) override;
    void SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes) override;
    int ColCount() const override;
    int RowCount() const override;
    void SetRowCount(int rows) override;
    void Repaint() override;

    // Settings of section "Option". SaveIni returns the message of a failed save (also
    // logged), else an empty text.
    void LoadIni();
    QString SaveIni();

    // Start-up: TCP/IP settings, link, connect wait. Runs once, when first shown.
    void FormShow();
    void ShowExpertMenus(bool expert);
    // "環境設定...": the settings of TConfig1Dlg, applied at once (MainConfig.cpp).
    void MnConfig1Click();
    void UpdateLockMenus();
    void ToolBar1DblClick(Qt::KeyboardModifiers modifiers);

    // Log memo and result grid.
    void AddLog(const QString &text) override;
    void LogOff() override;
    void LogOn() override;
    bool IsLogOn() const override { return fLogOn != 0; }
    void FileExit1Execute();
    void HelpAbout1Execute();
    void ToolButton2Click() {}
    void MnGridClrClick();
    void Copy1Click();
    void MnFileSave1Click();
    // Writes the grid as CSV under the chosen name with the extension ".csv"; a file of that
    // name other than the one chosen is replaced only when the user says so. False when
    // nothing was written, with the reason in error (empty when the user said no).
    bool SaveGridCsv(const QString &chosen, QString *error = nullptr);

    // The serial side of the connection set-up (MainSerial.cpp).
    void GetComPortList(QStringList &list);
    int OpenSerialPort();
    // Tries the listed ports ("COMn"), or without a list the ports of the port check.
    void SearchReader(const QStringList *ports);
    // The port check's ports: COM1 .. COM10 and the listed ports above them.
    QList<int> CheckedPorts();
    void SetComPanel(int port, int speedCode);
    void CBReOpenClick();
    void BtReOpenClick();
    void MnComParaClick();
    void MnSetCOMPortClick();
    void Mn384kbpsClick(const QString &sender);
    int SetRWSpeedRS232C(const QString &sender);
    int SetRWSpeedTCPIP(const QString &sender);
    void MnChkPortClick();
    int CheckPortRS232C();
    int CheckPortTCPIP();
    void ShowMessage(const QString &text) override;
    bool EditComParams(TCommX &port) override;
    int PortCheck() override;
    void EndProgram() override;
    // The link mode to start in, when given on the command line (0 COM, 1 USB, 2 TCP/IP).
    std::optional<int> StartLinkMode;

    // LAN settings with the connect wait; 1 when connected.
    int SetTCPIPConnect(bool forceClient);
    void MnSetTCPIP1Click();
    int WaitTCPIPConnect();

    // The command groups of the menus.
    IsoCommands &Iso() const { return *iso_; }
    TagIcCommands &TagIc() const { return *tagIc_; }
    TagCommands &TagCmds() const { return *tagCmds_; }
    ReaderSettingsCommands &ReaderSettings() const { return *readerSettings_; }
    EepromCommands &Eeprom() const { return *eeprom_; }
    GateCommands &Gate() const { return *gate_; }
    NetToolsCommands &NetTools() const { return *netTools_; }

    PromptMemory Prompts;
    TTComXDlg *Link() const { return TComXDlg.get(); }
    // When set, the link the start-up creates talks through this transport instead of
    // the one its link mode chooses (tests join it to a simulated reader in-process).
    std::function<std::unique_ptr<LinkTransport>()> LinkTransportFactory;
    MenuSet &Menus() const { return *Menus_; }

    QString IniPath;
    // The COM port numbers of this run (tests give the devices a tree of their own).
    platform::SerialPortMap SerialPorts;
    // Writes the INI file out (for the settings and the link's section); tests replace it.
    const platform::FileWriter *IniWriter = &platform::DefaultFileWriter();
    OptionSettings Option;
    MainFormFields MainFields;
    int fLogOn = 1;
    int SavedDispTxInfo = 0;
    int SavedDispRecInfo = 0;
    int fEepromInitMenu = 0;

    QToolBar *ToolBar1;
    QWidget *Panel1;            // shown once the start-up has chosen the link
    QAction *Panel1Action = nullptr;
    QStackedWidget *Notebook1;
    QCheckBox *CBReOpen;
    QComboBox *CBCOMPort;
    QComboBox *CBSpeed;
    QPushButton *BtReOpen;
    QLabel *ST_TCPAddress;
    QLabel *ST_TCPPORT;
    TPageControl *PageControl1;
    TStringGrid *StringGrid1;
    TMemo *Memo1;
    std::array<QLabel *, 2> StatusPanels{};
    QTimer *Timer1;
    TAboutBox *AboutBox = nullptr;

Q_SIGNALS:
    // The program ends: the user cancelled the start-up or closed the window.
    void ProgramEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildStatusBar();
    void applyConstructionMenus();
    // The menus and grid columns that follow the settings of the environment dialog.
    void applyOptionMenus();
    void widenForMenus();
    void createCommandGroups();
    void connectHandlers();
    std::vector<HandlerBinding> ownBindings();
    // A new exchange may start: the link exists and no wait of it runs.
    bool mayStartExchange() const;
    bool createLinkOverTcpIp();
    void createLink();
    void createLink(int speedCode); // the link's bit rate by a ComSpeed code
    QString probeReader();
    bool findReader(const QList<int> &ports, const std::function<void(const QString &)> &showStep);
    void takeSearchResult(bool found);
    void logCheckStart();
    void restoreBoardSpeed(std::optional<int> code);
    // A line for the log memo even while logging is off.
    void appendLogLine(const QString &text);
    // The wait box until the link connects, a close is asked or the user cancels.
    bool connectWait(bool closeOnCancel);
    // The link while the program goes on; null once a close was asked. A handler that lets
    // events run fetches it again after every wait and returns on null.
    TTComXDlg *liveLink() const { return closeAsked_ ? nullptr : TComXDlg.get(); }
    // A pause in which the program keeps running; it ends early once a close is asked.
    void pause(std::uint32_t ms);
    void showConnectionPanel();
    void showTcpIpPanel();
    bool drawGridCell(QPainter &painter, const QStyleOptionViewItem &option, int col, int row, const QString &text);
    void FormClose();

    std::unique_ptr<MenuSet> Menus_;
    std::vector<QAction *> lockActions_; // the lock items the idle hook shows or hides
    std::unique_ptr<TTComXDlg> TComXDlg;
    IsoCommands *iso_ = nullptr;
    TagIcCommands *tagIc_ = nullptr;
    TagCommands *tagCmds_ = nullptr;
    ReaderSettingsCommands *readerSettings_ = nullptr;
    EepromCommands *eeprom_ = nullptr;
    EepromSettingCommands *eepromSettings_ = nullptr;
    GateCommands *gate_ = nullptr;
    NetToolsCommands *netTools_ = nullptr;
    bool shownOnce_ = false;
    bool endAsked_ = false; // the link asked the program to end
    bool closeAsked_ = false; // the window is closing: every handler's wait ends and it returns
    bool closed_ = false;     // FormClose has run: the link is gone
};
