// The main window: construction, menus, settings and the link's view of the window.
#include "main/MainWindow.h"

#include "controls/Memo.h"
#include "controls/StringGrid.h"
#include "controls/WheelGuard.h"
#include "link/ComXDlg.h"
#include "link/TagGridWriter.h"
#include "main/AboutBox.h"
#include "commands/MenuSet.h"
#include "eeprom/EepromCommands.h"
#include "eeprom/EepromSettingCommands.h"
#include "gate/CountRecords.h"
#include "gate/GateCommands.h"
#include "iso15693/IsoCommands.h"
#include "nettools/NetToolsCommands.h"
#include "tagic/TagIcCommands.h"
#include "tagcmds/TagCommands.h"
#include "readercfg/ReaderSettingsCommands.h"
#include "platform/IniFile.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include "controls/PageControl.h"
#include <QTimer>
#include <algorithm>
#include <QToolBar>

namespace {

// Row 0 holds the headers, so rows 1 to 19 are left for data.
constexpr int kGridRows = 20;
// This is added to the starting width of 620 when the fifth, in/out column is shown.
constexpr int kInOutExtraWidth = 65;
// The widths pair by index with kGridHeaders for the four fixed columns.
const int kColumnWidths[] = {41, 69, 288, 181};
const char *const kGridHeaders[] = {"No.", "データ数", "受信データ", "ＵＩＤ"};

// Items shown only in the expert state.
const char *const kExpertItems[] = {
    "MnSetCmd", "MnReadRAM1", "MnWriteRAM1", "MnSelRy", "MnWrite2Blocks", "MnLock2Blocks",
    "MnMydWriteByte1", "MnMydWriteReread1", "MnTAGIT1", "MnSetEEPROM", "EEPROM21", "MnSetUserCode",
    "MnSetAFI", "MnAFI1", "MnSetMemSW", "MnSetWaitTimer", "MnSetMode1", "MnPolWrite1",
};
// Menus greyed until the operating-mode handling enables them.
const char *const kDisabledAtStart[] = {
    "MnDebug1", "MnSetCmd", "MnISO15693", "MnMyd1", "MnTAGIT1", "MnSet1", "MnCustom",
};
// ShowExpertMenus greys these items even though their parents MnGateCmd and K7141 are enabled.
const char *const kGateItemsDisabledAtStart[] = {
    "MnGateMode", "MnGeteEEPROM", "MnGateDispOutSate", "MnSensorState", "MnCountEEPROM",
    "MnCountData", "MnContTimgRes", "MnK714outinfo", "MnK714mcountvalu", "MnK714spkvolume",
    "MnK714ROM1", "MnK714GetType", "MnK714ReStart", "MnK714Bps", "MnK714ProgMode",
};
// ShowExpertMenus hides this list and kHiddenAfterTILight, and shows MnCustTILight1 between the
// two.
const char *const kHiddenBeforeTILight[] = {
    "IOBEEPROMCmd", "MnChkDataTime", "MnTXOffTime1", "MnSetBlockSize", "MnEEPROM1", "MnGetCUID", "MnSetCUID",
};
const char *const kHiddenAfterTILight[] = {
    "MnCustTI1", "MnCustFilips", "MnCustFujitu", "MnCustSTMicro", "MnEEPROM", "MnParaData1",
    "MnTimingRegister1", "MnGetModelName", "MnWriteEXT1", "MnScanModeSet", "MnGateEEPROM_READ",
    "MnGateEEPROM_WRITE", "MnCountEEPROM", "MnCountData", "MnLEDBUZ1", "MnQUIT_Cmd",
};
// Shown with the extended settings (the expert-menu state adds MnSetRWIDNUM).
const char *const kExtendedSettingItems[] = {
    "MnInventoryAFI1", "MnSetBuz", "MnNoReadCmd", "MnSetRetry", "MnRDLoop1", "MnSetAnci", "MnSetAFI", "MnAFI1",
};
// Sub-menus that stay hidden.
const char *const kAlwaysHidden[] = {"Gen_SelTag", "Gen_InvTrig"};
// These items are visible exactly when Option.EnabLockBlock is non-zero, which UpdateLockMenus
// keeps true at every idle.
const char *const kLockItems[] = {"MnLockBlock", "MnLockAFI", "MNLockDSFID", "MnLock2Blocks", "MnLockEAS1"};
// These items are shown only when both fK714 and fK714Cmd are set.
const char *const kK714ServiceItems[] = {"MnK714_Sepa", "MnK714ReStart", "MnK714Bps", "MnK714ProgMode"};

// The object name is set so the label can be found by name; the parent owns the label.
QLabel *namedLabel(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// A Japanese monospaced font for the grid, as the set-up installs it.
QFont gridFont()
{
    // The first installed family wins, and the system fixed font is the fallback. Both get a pixel
    // size of 13.
    for (const char *family : {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "VL Gothic"}) {
        if (QFontDatabase::hasFamily(QString::fromUtf8(family))) {
            QFont f(QString::fromUtf8(family));
            f.setPixelSize(13);
            return f;
        }
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    return f;
}

} // namespace

// The order matters. The controls come before MenuSet, which takes ToolBar1. IniPath comes before
// LoadIni, and LoadIni before the menus, which read Option. The command groups come before
// connectHandlers, which binds their handlers.
TQV5AppForm::TQV5AppForm(const QString &programPath, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QV5AppForm"));
    setWindowTitle(QStringLiteral("ＱＶ５　モニタープログラム"));
    if (QCoreApplication *app = QCoreApplication::instance())
        TWheelGuard::Install(*app); // in every window and dialog of the program
    buildControls();
    Menus_ = std::make_unique<MenuSet>(this, ToolBar1);

    IniPath = MakeIniPath(programPath);
    SerialPorts.IniPath = IniPath;
    // The port list logs through appendLogLine, so its lines appear even while fLogOn is 0.
    SerialPorts.Log = [this](const QString &line) { appendLogLine(line); };
    LoadIni();
    applyConstructionMenus();
    createCommandGroups();
    connectHandlers();

    // The idle hook: runs whenever the event loop has nothing more to do.
    UpdateLockMenus();
    // aboutToBlock fires each time the loop is about to wait, so the lock items follow
    // EnabLockBlock without any caller telling them; the direct call before it sets them at start.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TQV5AppForm::UpdateLockMenus);
    // The start size is 620 or, with the in/out format, 620 + 65 = 685 wide; widenForMenus may
    // widen it further.
    resize(620 + (MainFields.fUseInOutFormat ? kInOutExtraWidth : 0), 523);
    widenForMenus();
    // The window is centred on the primary screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TQV5AppForm::~TQV5AppForm()
{
    // The dispatcher is disconnected so UpdateLockMenus cannot run while the window is being torn
    // down.
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    // Child widgets are destroyed only after this body, so the link goes first while the grid and
    // memo it writes to still exist.
    TComXDlg.reset(); // before the grid and memo it writes to
}

void TQV5AppForm::buildControls()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    // The filter lets double-clicks on the toolbar reach ToolBar1DblClick through eventFilter.
    ToolBar1->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The serial page is added first and the TCP page second; showConnectionPanel selects them by
    // indices 0 and 1.
    Notebook1 = new QStackedWidget(Panel1);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    auto *serialPage = new QWidget(Notebook1);
    serialPage->setObjectName(QStringLiteral("RS232C"));
    CBReOpen = new QCheckBox(QStringLiteral("有効"), serialPage);
    CBReOpen->setObjectName(QStringLiteral("CBReOpen"));
    CBCOMPort = new QComboBox(serialPage);
    CBCOMPort->setObjectName(QStringLiteral("CBCOMPort"));
    CBSpeed = new QComboBox(serialPage);
    CBSpeed->setObjectName(QStringLiteral("CBSpeed"));
    // The item order matches Speed::index, so CBSpeed's current index feeds speedOfIndex directly.
    CBSpeed->addItems({QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps")});
    BtReOpen = new QPushButton(QStringLiteral("再接続"), serialPage);
    BtReOpen->setObjectName(QStringLiteral("BtReOpen"));
    auto *serialRow = new QHBoxLayout(serialPage);
    serialRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(CBReOpen), static_cast<QWidget *>(CBCOMPort),
                       static_cast<QWidget *>(CBSpeed), static_cast<QWidget *>(BtReOpen)})
        serialRow->addWidget(w);
    connect(CBReOpen, &QCheckBox::toggled, this, &TQV5AppForm::CBReOpenClick);
    connect(BtReOpen, &QPushButton::clicked, this, &TQV5AppForm::BtReOpenClick);
    auto *tcpPage = new QWidget(Notebook1);
    tcpPage->setObjectName(QStringLiteral("TCP_IP"));
    ST_TCPAddress = namedLabel(QStringLiteral("ST_TCPAddress"), tcpPage);
    ST_TCPPORT = namedLabel(QStringLiteral("ST_TCPPORT"), tcpPage);
    auto *tcpRow = new QHBoxLayout(tcpPage);
    tcpRow->setContentsMargins(4, 0, 4, 0);
    tcpRow->addWidget(ST_TCPAddress);
    tcpRow->addWidget(ST_TCPPORT);
    tcpRow->addStretch();
    Notebook1->addWidget(serialPage);
    Notebook1->addWidget(tcpPage);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Notebook1);
    // The panel stays hidden until showConnectionPanel shows it after a successful start.
    Panel1Action = ToolBar1->addWidget(Panel1);
    Panel1Action->setVisible(false);

    PageControl1 = new TPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    StringGrid1 = new TStringGrid(PageControl1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(gridFont());
    QPalette gridPalette = StringGrid1->palette();
    gridPalette.setColor(QPalette::Base, gridPalette.color(QPalette::Button));
    gridPalette.setColor(QPalette::Text, Qt::blue);
    StringGrid1->setPalette(gridPalette);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1 = new TMemo(PageControl1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid is tab 0 and the memo tab 1, which kLogPage relies on.
    PageControl1->addTab(StringGrid1, QStringLiteral("受信データ"));
    PageControl1->widget(0)->setProperty("TabSheet", QStringLiteral("TabSheet1"));
    PageControl1->addTab(Memo1, QStringLiteral("ログ"));
    setCentralWidget(PageControl1);

    buildStatusBar();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 100 ms the link, if there is one, gets a ReceiveFrame call; the start-up and the
    // probes start the timer.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (TComXDlg)
            TComXDlg->ReceiveFrame();
    });
}

void TQV5AppForm::buildStatusBar()
{
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 has a minimum width of 300; panel 1, added with stretch 1, takes the rest of the
    // bar.
    const int widths[] = {300, 50};
    for (int i = 0; i < 2; ++i) {
        StatusPanels[static_cast<size_t>(i)] = namedLabel(QStringLiteral("StatusPanel%1").arg(i), bar);
        StatusPanels[static_cast<size_t>(i)]->setMinimumWidth(widths[i]);
        bar->addWidget(StatusPanels[static_cast<size_t>(i)], i == 1 ? 1 : 0);
    }
}

void TQV5AppForm::applyConstructionMenus()
{
    MenuSet &m = *Menus_;
    for (const char *name : kAlwaysHidden)
        m.SetVisible(QString::fromLatin1(name), false);
    const bool k714Service = Option.fK714 && Option.fK714Cmd;
    for (const char *name : kK714ServiceItems)
        m.SetVisible(QString::fromLatin1(name), k714Service);
    m.SetVisible(QStringLiteral("ReadLoopPolling1"), Option.fCustomCmd1 != 0);
    m.SetVisible(QStringLiteral("Inventory16Slots1"), Option.fUseInv16SlotsCmd != 0);
    // The row count is set before applyOptionMenus fixes the column count, and before the loop
    // below writes headers into columns 0 to 3.
    StringGrid1->SetRowCount(kGridRows);
    applyOptionMenus();
    for (int c = 0; c < 4; ++c) {
        StringGrid1->SetCell(c, 0, QString::fromUtf8(kGridHeaders[c]));
        StringGrid1->SetColWidth(c, kColumnWidths[c]);
    }
    // drawGridCell returns false when it draws nothing.
    StringGrid1->SetCellPainter([this](QPainter &p, const QStyleOptionViewItem &o, int col, int row, const QString &text) {
        return drawGridCell(p, o, col, row, text);
    });
    ShowExpertMenus(false);
}

void TQV5AppForm::applyOptionMenus()
{
    MenuSet &m = *Menus_;
    m.SetVisible(QStringLiteral("MnSetSpeed"), Option.fVER121 != 0);
    m.SetVisible(QStringLiteral("MnSetAnci"), Option.fVER121 != 0);
    m.SetVisible(QStringLiteral("MnGateCmd"), Option.fGateCmd != 0);
    m.SetVisible(QStringLiteral("K7141"), Option.fGateCmd && Option.fK714);
    // The fifth column's title comes from Option.InOutTitle. With 4 columns, SetCell and
    // SetCellBytes drop any writes to column 4.
    StringGrid1->SetColCount(MainFields.fUseInOutFormat ? 5 : 4);
    if (MainFields.fUseInOutFormat)
        StringGrid1->SetCell(4, 0, Option.InOutTitle);
    for (const char *name : kExtendedSettingItems)
        m.SetVisible(QString::fromLatin1(name), Option.fDispEXTSet1 != 0);
    widenForMenus();
}

// Every top-level menu stays in view: the window grows to the menu bar's width, as the fifth
// grid column widens it.
void TQV5AppForm::widenForMenus()
{
    // The window only ever grows here; it is never narrowed to the menu bar.
    const int needed = menuBar()->sizeHint().width();
    if (width() < needed)
        resize(needed, height());
}

// Each call also resets the toolbar buttons and greys the start-up lists again, so switching
// expert mode through eeprom_ disables the kDisabledAtStart items once more.
void TQV5AppForm::ShowExpertMenus(bool expert)
{
    MenuSet &m = *Menus_;
    // setAll applies one action per name; show and enable build those actions for a given on/off
    // value.
    auto setAll = [&m](const auto &names, auto apply) {
        for (const char *name : names)
            apply(QString::fromLatin1(name));
    };
    const auto show = [&m](bool on) { return [&m, on](const QString &n) { m.SetVisible(n, on); }; };
    const auto enable = [&m](bool on) { return [&m, on](const QString &n) { m.SetEnabled(n, on); }; };

    m.SetVisible(QStringLiteral("MnCmdOutp"), Option.fCmdOutpStr != 0);
    m.SetVisible(QStringLiteral("N12"), Option.fCmdOutpStr != 0);
    m.SetVisible(QStringLiteral("ToolButton2"), expert);
    setAll(kExpertItems, show(expert));
    for (const char *name : {"TBtModeSet", "TBtSetConf", "TBtDataWrite", "ToolButton2"})
        m.SetEnabled(QString::fromLatin1(name), false);
    setAll(kDisabledAtStart, enable(false));
    m.SetEnabled(QStringLiteral("MnGateCmd"), true);
    m.SetEnabled(QStringLiteral("K7141"), true);
    setAll(kGateItemsDisabledAtStart, enable(false));
    setAll(kHiddenBeforeTILight, show(false));
    m.SetVisible(QStringLiteral("MnCustTILight1"), true);
    setAll(kHiddenAfterTILight, show(false));
    m.SetVisible(QStringLiteral("MnCommCommand"), Option.fCommComand != 0);
    m.SetVisible(QStringLiteral("MnTagTest1"), Option.fTagTest1 != 0);
    m.SetVisible(QStringLiteral("MnBuzFreq"), Option.fSetBuzFreq != 0);
    m.SetVisible(QStringLiteral("MnBuzFreq2"), false);
    m.SetVisible(QStringLiteral("MnLockBytes1"), false);
    setAll(kExtendedSettingItems, show(Option.fDispEXTSet1 != 0));
    m.SetVisible(QStringLiteral("MnSetRWIDNUM"), Option.fDispEXTSet1 != 0);
    widenForMenus();
}

// setVisible is called only when the state differs, so running at every idle changes nothing when
// there is nothing to change.
void TQV5AppForm::UpdateLockMenus()
{
    // It runs before every sleep of the event loop, so the actions are looked up once.
    if (lockActions_.empty())
        for (const char *name : kLockItems)
            lockActions_.push_back(Menus_->Action(QString::fromLatin1(name)));
    const bool visible = Option.EnabLockBlock != 0;
    for (QAction *a : lockActions_)
        if (a->isVisible() != visible)
            a->setVisible(visible);
}

void TQV5AppForm::ToolBar1DblClick(Qt::KeyboardModifiers modifiers)
{
    const bool shiftCtrl = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
    // A Shift+Ctrl double-click toggles the item, and any other double-click hides it: two
    // Shift+Ctrl double-clicks show it and then hide it.
    fEepromInitMenu = shiftCtrl ? !fEepromInitMenu : 0;
    Menus_->SetVisible(QStringLiteral("MnEEPROM1"), fEepromInitMenu != 0);
}

bool TQV5AppForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ToolBar1 && event->type() == QEvent::MouseButtonDblClick)
        ToolBar1DblClick(static_cast<QMouseEvent *>(event)->modifiers());
    // The event is passed on, not consumed.
    return QMainWindow::eventFilter(watched, event);
}

void TQV5AppForm::createCommandGroups()
{
    // Every group gets the same context. Link reads TComXDlg at call time, so the groups see a
    // link created later or replaced.
    CommandContext context;
    context.Owner = this;
    context.Option = &Option;
    context.Fields = &MainFields;
    context.Prompts = &Prompts;
    context.Menus = Menus_.get();
    context.Log = this;
    context.IniPath = IniPath;
    context.Link = [this] { return TComXDlg.get(); };
    iso_ = new IsoCommands(context, this);
    readerSettings_ = new ReaderSettingsCommands(context, this);
    // eeprom_ needs readerSettings_ created first, and eepromSettings_ needs eeprom_.
    eeprom_ = new EepromCommands(context, *readerSettings_, this);
    gate_ = new GateCommands(context, this);
    netTools_ = new NetToolsCommands(
        context, Memo1, [this](bool forceClient) { return SetTCPIPConnect(forceClient); },
        [this] { return closeAsked_; }, this);
    tagIc_ = new TagIcCommands(context, this);
    tagCmds_ = new TagCommands(context, Memo1, this);
    eepromSettings_ = new EepromSettingCommands(context, *eeprom_, this);
    eeprom_->ShowExpertMenus = [this](bool expert) { ShowExpertMenus(expert); };
}

std::vector<HandlerBinding> TQV5AppForm::ownBindings()
{
    return {
        QV5_BIND_LOCAL(TQV5AppForm, FileExit1Execute),
        QV5_BIND_LOCAL(TQV5AppForm, HelpAbout1Execute),
        QV5_BIND_LOCAL(TQV5AppForm, MnFileSave1Click),
        QV5_BIND_LOCAL(TQV5AppForm, MnGridClrClick),
        QV5_BIND_LOCAL(TQV5AppForm, Copy1Click),
        QV5_BIND_LOCAL(TQV5AppForm, ToolButton2Click),
        QV5_BIND(TQV5AppForm, MnSetTCPIP1Click),
        QV5_BIND(TQV5AppForm, MnSetCOMPortClick),
        QV5_BIND(TQV5AppForm, MnComParaClick),
        QV5_BIND(TQV5AppForm, Mn384kbpsClick),
        QV5_BIND(TQV5AppForm, MnChkPortClick),
        QV5_BIND_LOCAL(TQV5AppForm, MnConfig1Click),
    };
}

// This is false with no link or while an exchange runs. MenuSet uses it to guard the menus, and
// BtReOpenClick checks it.
bool TQV5AppForm::mayStartExchange() const
{
    return TComXDlg && !TComXDlg->ExchangeRunning();
}

void TQV5AppForm::connectHandlers()
{
    MenuSet &m = *Menus_;
    m.SetExchangeGuard([this] { return mayStartExchange(); });
    m.Bind(ownBindings());
    for (CommandGroup *group : std::initializer_list<CommandGroup *>{iso_, readerSettings_, eeprom_, gate_, netTools_, tagIc_, tagCmds_, eepromSettings_})
        m.Bind(group->Bindings());
    // A handler bound twice, or a name missing from the menu table, stops the program at start
    // with both lists in the message.
    if (!m.BoundTwice().isEmpty() || !m.BoundUnknown().isEmpty())
        qFatal("Menu bindings: bound twice: %s; not in the menu table: %s", qPrintable(m.BoundTwice().join(' ')),
               qPrintable(m.BoundUnknown().join(' ')));
    // A right-click on the grid or the memo opens PopupMenu1 at the cursor.
    for (QWidget *w : {static_cast<QWidget *>(StringGrid1), static_cast<QWidget *>(Memo1)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { Menus_->PopupMenu1()->popup(w->mapToGlobal(pos)); });
}

void TQV5AppForm::FileExit1Execute()
{
    close();
}

void TQV5AppForm::HelpAbout1Execute()
{
    // The box is created on first use and reused after that.
    if (!AboutBox)
        AboutBox = new TAboutBox(this);
    AboutBox->exec();
}

void TQV5AppForm::LoadIni()
{
    const IniFile ini(IniPath);
    // A load error is logged through appendLogLine, so it shows even before logging is switched
    // on.
    if (!ini.LoadError().isEmpty())
        appendLogLine(ini.LoadError()); // the defaults apply and the file is left alone
    LoadOptionSettings(ini, Option, MainFields);
}

QString TQV5AppForm::SaveIni()
{
    // The result is empty on success; any error is also logged.
    const QString error =
        WriteIniKeys(IniPath, [this](IniFile &ini) { SaveOptionSettings(ini, Option, MainFields); }, IniFileWriter());
    if (!error.isEmpty())
        AddLog(error);
    return error;
}

void TQV5AppForm::SetStatusText(int panel, const QString &text)
{
    // A panel index outside 0 to 1 is ignored.
    if (panel >= 0 && panel < int(StatusPanels.size()))
        StatusPanels[static_cast<size_t>(panel)]->setText(text);
}

void TQV5AppForm::attachLink()
{
    // A TagGridWriter is connected for each new link that createLink makes, and its status texts
    // go to the status panels.
    auto *rows = new TagGridWriter(*TComXDlg, *this);
    connect(rows, &TagGridWriter::StatusText, this, &TQV5AppForm::SetStatusText);
    connect(TComXDlg.get(), &TTComXDlg::GateRecordReceived, this, &TQV5AppForm::ReceiveCopyData);
}

void TQV5AppForm::ReceiveCopyData(int dwData, const QByteArray &payload)
{
    // The gate commands get the record first; only a record they do not show is logged as text.
    if (gate_->ShowPushedRecord(dwData, payload))
        return;
    AddLog(gatecount::PassThroughText(payload)); // no count window of its kind is open
}

QString TQV5AppForm::Cell(int col, int row) const
{
    return StringGrid1->Cell(col, row);
}

void TQV5AppForm::SetCell(int col, int row, const QString &text)
{
    // Columns beyond the current count are ignored; column 4 is dropped while the grid has 4
    // columns.
    if (col < StringGrid1->ColCount())
        StringGrid1->SetCell(col, row, text);
}

void TQV5AppForm::SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes)
{
    if (col < StringGrid1->ColCount())
        StringGrid1->SetCellBytes(col, row, text, bytes);
}

int TQV5AppForm::ColCount() const
{
    return StringGrid1->ColCount();
}

int TQV5AppForm::RowCount() const
{
    return StringGrid1->RowCount();
}

void TQV5AppForm::SetRowCount(int rows)
{
    StringGrid1->SetRowCount(rows);
}

// A cell repaints itself when its text is set; what else changes is the red row.
void TQV5AppForm::Repaint()
{
    // With no link, row 0 is marked.
    StringGrid1->MarkRow(TComXDlg ? TComXDlg->GridRow : 0);
}

// The text red in the row written last, black elsewhere, on the background of a cell in
// that state (a selected cell shows the selection's colour).
bool TQV5AppForm::drawGridCell(QPainter &painter, const QStyleOptionViewItem &option, int /*col*/, int row,
                               const QString &text)
{
    // Custom drawing happens only while the link's fDispCont1 is set, and never for the header
    // row. Returning false leaves the cell to the grid.
    if (!TComXDlg || !TComXDlg->fDispCont1 || row < 1)
        return false;
    // Disabled takes precedence over active, and active over inactive, when picking the palette
    // group.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state & QStyle::State_Active ? QPalette::Active
                                                                              : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    const QColor foreground = row == TComXDlg->GridRow ? QColor(255, 0, 0) : QColor(0, 0, 0);
    StringGrid1->PaintCell(painter, option.rect, text, background, foreground, [&](QPainter &cell, const QRect &at) {
        cell.fillRect(at, background);
        cell.setPen(foreground);
        cell.setFont(StringGrid1->font());
        // The text is indented 2 pixels from the left edge.
        cell.drawText(at.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    });
    return true;
}
