#pragma once
#include "link/LinkHost.h"
#include "main/OptionSettings.h"

#include <QDateTime>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <span>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class MenuSet;
class TMemo;
class TStringGrid;
class TTComXDlg;
class TAboutBox;
class TAllSetRom1Dlg;
struct WordEdit;

// The main window: menus, tool bar, result grid, log memo, settings, and the start-up
// that connects to the reader.
class TQV5AppForm : public QMainWindow, public ILinkHost, public IResultGrid {
    Q_OBJECT
public:
    // programPath names the INI file beside it.
    explicit TQV5AppForm(const QString &programPath, QWidget *parent = nullptr);
    ~TQV5AppForm() override;

    // ILinkHost
    QString IniFileName() const override { return IniPath; }
    MainFormFields &Fields() override { return MainFields; }
    std::uint8_t LastBlockNumber() const override { return LastBlockNo; }
    void SetStatusText(int panel, const QString &text);
    // A gate count record the link received (tag 10 or 11).
    void ReceiveCopyData(int dwData, const QByteArray &payload);
    // Joins a new link to this window: tag rows into the grid, gate records here.
    void attachLink();

    // IResultGrid: StringGrid1
    QString Cell(int col, int row) const override;
    void SetCell(int col, int row, const QString &text) override;
    int ColCount() const override;
    int RowCount() const override;
    void SetRowCount(int rows) override;
    void Repaint() override;

    // Settings of section "Option".
    void LoadIni();
    void SaveIni();

    // Start-up: TCP/IP settings, link, connect wait. Runs once, when first shown.
    void FormShow();
    void ShowExpertMenus(bool expert);
    void UpdateLockMenus();
    void ToolBar1DblClick(Qt::KeyboardModifiers modifiers);

    // Log memo and result grid.
    void AddLog(const QString &text);
    void LogOff();
    void LogOn();
    void MnGridClrClick();
    void Copy1Click();
    void MnFileSave1Click();
    // Writes the grid as CSV under name with the extension ".csv"; false on failure.
    bool SaveGridCsv(const QString &name, QString *error = nullptr);

    // LAN settings with the connect wait; 1 when connected.
    int SetTCPIPConnect(bool forceClient);
    void MnSetTCPIP1Click();
    int WaitTCPIPConnect();

    // ---- ISO 15693 items (IsoHandlers.cpp) ----------------------------------------
    // Which settings make up a command's request-flags byte.
    enum class FlagKind { Read, Write, Plain };
    std::uint8_t RequestFlags(FlagKind kind, bool overridable) const;
    void MnInventoryClick(bool oneSlot);
    void Inventory21Click();
    void MnStayQuitClick();
    void MnReadSingleBlockClick();
    void MnWriteSingleBlockClick();
    void MnLockBlockClick();
    void MnReadMultiBlockClick();
    void MnWriteMultiBlockClick();
    void MnSelectTagClick();
    void MnResetToReadyClick();
    void MnWriteAFIClick();
    void MnLockAFIClick();
    void MnWrietDSFIDClick();
    void MNLockDSFIDClick();
    void MnGetSystemInfoClick();
    void MnGetMBlockSecStClick();
    void MnWrite2BlocksClick();
    void MnLock2BlocksClick();
    void Read1BlockSelect1Click();
    void Write1BlockSelect1Click();

    std::uint8_t LastBlockNo = 0;
    std::uint8_t LastMBlockNo = 0;
    std::uint8_t LastMBlockCount = 0;
    std::uint16_t LastAfiDsfid = 0;
    QString LastDataText;
    QDateTime CmdStartTime;
    QDateTime CmdEndTime;
    // ---- Reader settings: operating modes, reader-level items, parameters (ReaderCfgHandlers.cpp)
    // A sender is the objectName of the menu item or tool button that ran the handler.
    // Operating modes (ModeHandlers.cpp).
    void MnSetCmdModeClick(const QString &sender);
    void MnSetCmd1Click();
    void MnSetAuto1Click();
    void MnSetInv1Click();
    void SetInvTxOffParam();
    // Greys the command menus and tool buttons unless on (or fMenuDisp).
    void EnableCmdMenus(bool on);
    void MnGetModeClick();
    void MnGetS6700ModeClick();
    void MnSetDousaClick();
    void MnSetMode2Click(const QString &sender);
    // Reader-level items (ReaderCmdHandlers.cpp).
    void MnRestartClick();
    void MnSetBuz1Click(const QString &sender);
    void MnLED1Click();
    void MnLEDBUZ1Click();
    void MnGetRomVerClick();
    void MnReadRAM1Click();
    void MnWriteRAM1Click();
    void MnIOPORT1InClick();
    void MnIOPORT2InClick();
    void MnWriteEXT1Click();
    void MnSelRyClick();
    void MnTxONClick(const QString &sender);
    void MnPowerDownClick();
    void MnGetPWModeClick();
    void MnGetErrStatusClick();
    void MnEEPROM1Click();
    void MnGetUIDNumClick();
    void GetUIDDataClick();
    void MnGetCUIDClick();
    void MnSetCUIDClick();
    void MnGetModelNameClick();
    void MnQUIT_Cmd1Click(const QString &sender);
    void MnSimpleReadClick();
    void MnCmdOutpClick();
    void MnSelAntenaClick();
    // Parameter numbers and EEPROM words (ParamHandlers.cpp).
    void MnSetTagIDClick(const QString &sender);
    void MnSetMemSw11Click();
    void MnSetUserCodeClick();
    void MnSetMemSWClick();
    void MnEEPROMClick();
    void MnSetWaitTimerClick();
    void MnSetRetryClick();
    void MnScanModeSetClick();
    void MnSetRWIDNUMClick();
    void MnChkDataTimeClick();
    void MnTXOffTime1Click();
    void MnTimingRegister1Click();
    void MnSetBlockSizeClick();
    void MnSetAFIClick();
    void MnGetErrRateClick();
    void MnClearErrRateClick();
    void MnPolWrite1Click();
    // Words 1-2 of EEPROM area 1, read with logging off: tag ID, product code and the
    // user code; all 0 when the read fails.
    bool ReadEepromWord(std::uint8_t &first, std::uint8_t &second, std::uint16_t &word);

    std::array<std::uint8_t, 5> LedBuzSettings{}; // LED port, mode, time, buzzer sound, time
    QString LastCmdText;
    // ---- EEPROM parameter image (EepromHandlers.cpp) ---------------------------------
    // Reads area 1 and, when handled, area 2 (20 and 10 words) into the buffers; 1 on success.
    int RxEepromData(std::span<std::uint8_t> area1, std::span<std::uint8_t> area2);
    // Reads the image, then edits and writes it in TAllSetRom1Dlg until cancelled.
    void TxEepromData();
    void MnSetEEPROMClick();
    // Edits the area-1 words of TSetRom1Dlg: reads them, and writes them back on OK.
    void SetRomByDialog();
    // Image <-> editor controls. Packing starts from the image last shown, so bits without
    // a control keep their value; area-2 byte 0 comes from Eeprom2Copy.
    void EepromToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image);
    void AllSetDlgToEeprom(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image);
    void Eeprom2ToAllSetDlg(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> image);
    void AllSetDlgToEeprom2(TAllSetRom1Dlg &dlg, std::span<std::uint8_t> image);
    // Shows shown and colours each control OkColor / NgColor by agreement with expected; 1 when all agree.
    int CheckEeprom1(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected);
    int CheckEeprom2(TAllSetRom1Dlg &dlg, std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected);

    std::array<std::uint8_t, 20> Eeprom2Copy{}; // area 2 as last shown

    TTComXDlg *Link() const { return TComXDlg.get(); }
    MenuSet &Menus() const { return *Menus_; }

    QString IniPath;
    OptionSettings Option;
    MainFormFields MainFields;
    int fLogOn = 1;
    int SavedDispTxInfo = 0;
    int SavedDispRecInfo = 0;
    int fReadModeFirst = 1;
    int fEepromInitMenu = 0;
    int fDispCountDlg = 0;
    int fDispCount2Dlg = 0;

    QToolBar *ToolBar1;
    QWidget *Panel1;
    QStackedWidget *Notebook1;
    QCheckBox *CBReOpen;
    QComboBox *CBCOMPort;
    QComboBox *CBSpeed;
    QPushButton *BtReOpen;
    QLabel *ST_TCPAddress;
    QLabel *ST_TCPPORT;
    QTabWidget *PageControl1;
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
    void connectHandlers();
    void connectIsoHandlers();
    // One timed exchange of an ISO item: flags built, request sent, answer awaited.
    struct TagExchange {
        bool wait = true;
        bool timed = true;
    };
    bool runTagCommand(std::uint8_t flags, TagExchange how, const std::function<void(std::uint8_t)> &send);
    bool askBlockNo();
    bool askMultiBlock(bool withText);
    bool askByteValue();
    bool askWriteSingleBlock(std::array<std::uint8_t, 256> &data, bool binary);
    void connectReaderCfgHandlers();
    void connectEepromHandlers();
    void pressModeButton(const char *button);
    void editWords(const WordEdit &edit);
    void editWordImage(const WordEdit &edit, std::span<std::uint8_t> words);
    bool createLinkOverTcpIp();
    bool connectWait(bool closeOnCancel);
    void showConnectionPanel();
    bool drawGridCell(QPainter &painter, const QRect &rect, int col, int row, const QString &text);
    void FormClose();

    std::unique_ptr<MenuSet> Menus_;
    std::unique_ptr<TTComXDlg> TComXDlg;
    bool shownOnce_ = false;
    bool closed_ = false;
};
