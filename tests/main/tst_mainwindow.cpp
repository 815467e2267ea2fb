/*
 * A Qt Test suite that drives the main window TQV5AppForm under the offscreen platform. Each slot
 * builds its own window from a fresh program path in one shared temporary folder through
 * makeWindow, or from a StartedWindow rig that is already linked to the reader simulator. It then
 * acts on the window and checks the INI file, menu visibility, the log memo, grid painting and CSV
 * export. The anonymous helpers make file writes fail, feed reader frames straight into the link's
 * receive ring, and read what was actually painted on the screen. Modal dialogs are answered by a
 * qv5test::ModalDriver, so each expected dialog must be queued before the call that opens it.
 */
#include "FailingFileWriter.h"
#include "SaveTargets.h"
#include "TestFiles.h"
// The main window under the offscreen platform: settings, menus, log, grid, CSV, and the
// start-up against the reader simulator in both TCP roles.
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "StartedWindow.h"
#include "controls/Memo.h"
#include "controls/StringGrid.h"
#include "controls/IntEdit.h"
#include "controls/WheelGuard.h"
#include "nettools/ParaSet1Dlg.h"
#include <QComboBox>
#include <QWheelEvent>
#include "link/ComXDlg.h"
#include "main/AboutBox.h"
#include "dialogs/Guage1Dlg.h"
#include "main/MainWindow.h"
#include "commands/MenuSet.h"
#include "commands/OptionSettings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/TickCount.h"

#include "FrameBytes.h"
#include "ReaderDevice.h"
#include "StartedWindow.h"
#include "Transports.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include "controls/PageControl.h"
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// While it lives, files of this process cannot grow past a few bytes: writes fail
// (EFBIG) as they would on a full disk.
class TinyFileSizeLimit {
public:
    // The handler is set to ignore SIGXFSZ before the limit is lowered. A write past the limit
    // then fails with EFBIG instead of the signal ending the whole test process.
    TinyFileSizeLimit()
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Starting from a copy of the old limits leaves rlim_max as it was and lowers only the
        // soft limit to 16 bytes. Because the hard limit is untouched, the destructor can raise
        // the soft limit back without privileges.
        rlimit tiny = old_;
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // This undoes the constructor's steps in reverse order: the size limit first, then the earlier
    // SIGXFSZ handler.
    ~TinyFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    // The limits in force before this object was created. They are restored in the destructor.
    rlimit old_{};
    // The SIGXFSZ handler that std::signal returned in the constructor. It is put back in the
    // destructor.
    void (*oldHandler_)(int) = nullptr;
};

// Whether the row of the grid, as last painted on the screen, holds red text.
bool rowPaintedRed(TQV5AppForm &w, int row)
{
    // The pixels come from a screen grab, not a fresh render of the widget. The check therefore
    // sees only what earlier paint events left, which lets the tests catch partial repaints. The
    // row is counted as for Cell, where row 0 holds the headers and the view starts at the first
    // data row, hence row - 1.
    const QImage shown = w.screen()->grabWindow(w.winId()).toImage();
    TStringGrid *grid = w.StringGrid1;
    // The row's top edge is mapped from viewport coordinates into window coordinates, because the
    // grabbed image is in window coordinates.
    const QPoint origin = grid->viewport()->mapTo(&w, QPoint(0, grid->rowViewportPosition(row - 1)));
    for (int y = origin.y(); y < origin.y() + grid->rowHeight(row - 1); ++y)
        for (int x = origin.x(); x < origin.x() + grid->viewport()->width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // A pixel counts as red only if red is above 200 and both green and blue are below 80.
            // For example, (255, 0, 0) matches, while black text (0, 0, 0) and a grey edge (180,
            // 180, 180) do not.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

// The payload is seven 0x11 bytes plus uidByte, giving the UID bytes, followed by the tag data.
// Two frames with the same uidByte therefore report the same tag and land on one grid row; a
// different uidByte makes a new row.
QByteArray tagFrame(char uidByte, const QByteArray &data)
{
    return Frame(0, 'd', QByteArray(7, char(0x11)) + uidByte + data);
}

// The bytes arrive at the link and one receive pass takes them.
void receive(TTComXDlg &link, const QByteArray &bytes)
{
    // All bytes go into the link's ring before one ReceiveFrame call. Several concatenated frames
    // passed at once are handled in a single receive pass, as the grid tests need.
    link.AppendToRing(reinterpret_cast<const std::uint8_t *>(bytes.constData()), int(bytes.size()));
    link.ReceiveFrame();
}

// Presses Cancel on the connect wait box once it shows.
void cancelConnectWaitSoon(QWidget *window)
{
    // The connect wait box is modal and opens inside the window's start-up, so no test code runs
    // after it appears. A timer owned by the window polls every 20 ms instead. It deletes itself
    // after one click, and if the box never shows it lives until the window is destroyed.
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
        auto *box = window->findChild<TGuage1Dlg *>();
        if (box && box->isVisible()) {
            box->Button1->click();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

} // namespace

// Each slot makes its own window. All of them share one temporary folder, which is removed with
// the test object.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Counts the windows made so far. Each makeWindow call uses it to name a new subfolder, run1,
    // run2 and so on.
    int runNo = 0;
    // The program path of the window made last. iniPath and later windows in the same slot, such
    // as the reopened one in iniSaveAtCloseChangesOnlyTheChangedBytes, build on it.
    QString programPath;

    // Appending ".ini" matches MakeIniPath here only because the test program name "qv5monitor"
    // has no extension.
    QString iniPath() const { return programPath + QStringLiteral(".ini"); }

    // A window for a fresh program path; the INI file gets content unless it is null.
    std::unique_ptr<TQV5AppForm> makeWindow(const QByteArray &ini = QByteArray())
    {
        // A new subfolder per call ensures that no INI file written by an earlier slot is picked
        // up by the next window.
        programPath = dir.filePath(QStringLiteral("run%1/qv5monitor").arg(++runNo));
        QDir().mkpath(QFileInfo(programPath).absolutePath());
        // A null QByteArray means no INI file is written at all. An empty but non-null one, such
        // as "", still creates the file.
        if (!ini.isNull())
            writeFile(iniPath(), ini);
        return std::make_unique<TQV5AppForm>(programPath);
    }

    // Looks the action up by its object name through the window's MenuSet. This checks the menus
    // as the window itself registered them, not the widgets.
    static bool visible(TQV5AppForm &w, const char *name) { return w.Menus().Action(QString::fromLatin1(name))->isVisible(); }

private Q_SLOTS:
    // With no INI file, every setting comes from the built-in defaults. The window also carries
    // the default grid layout, title and menu state.
    void constructionWithoutIni()
    {
        auto w = makeWindow();
        QCOMPARE(w->IniPath, iniPath());
        QCOMPARE(w->Option.UseUSB, 2);
        QCOMPARE(w->Option.TCPPort, 3335);
        QCOMPARE(w->MainFields.S6700Conf, 212);
        QCOMPARE(w->StringGrid1->ColCount(), 5);
        QCOMPARE(w->StringGrid1->RowCount(), 20);
        const QStringList headers{"No.", "データ数", "受信データ", "ＵＩＤ", "入／出"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(w->StringGrid1->Cell(c, 0), headers[c]);
        QCOMPARE(w->StringGrid1->columnWidth(2), 288);
        QCOMPARE(w->width(), 620 + 65);
        QCOMPARE(w->windowTitle(), QString("ＱＶ５　モニタープログラム"));
        QVERIFY(!visible(*w, "MnGateCmd"));
        QVERIFY(!w->Menus().Action("MnISO15693")->isEnabled());
    }

    // The program's dialogs are all guarded against the wheel: one guard on the application.
    void wheelGuardOnTheApplication()
    {
        // Two windows are made on purpose: the count of 1 shows that a second window does not add
        // a second guard to the application.
        auto w = makeWindow();
        auto again = makeWindow();
        QCOMPARE(qApp->findChildren<TWheelGuard *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        TParaSet1Dlg dlg(w.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Focus is moved to another control so that the combo box receives a wheel event without
        // having focus.
        dlg.EdPort1->setFocus();
        QTRY_VERIFY(dlg.EdPort1->hasFocus());
        const QString shown = dlg.ComboBox1->currentText();
        const QPointF at = dlg.ComboBox1->rect().center();
        // An angle delta of (0, -120) is one notch of a standard wheel. Without the guard, such a
        // notch would step the combo box to another entry.
        QWheelEvent wheel(at, dlg.ComboBox1->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dlg.ComboBox1, &wheel);
        QCOMPARE(dlg.ComboBox1->currentText(), shown);
    }

    // Rows: an existing extension is replaced by ".ini", a name without one gets ".ini" appended,
    // and a dot in a folder name is left alone.
    void iniPathBesideProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("no extension") << "/opt/qv5/qv5monitor" << "/opt/qv5/qv5monitor.ini";
        QTest::newRow("extension") << "/opt/qv5/QV5Mon.exe" << "/opt/qv5/QV5Mon.ini";
        QTest::newRow("dot in a folder only") << "/opt/qv5.d/qv5monitor" << "/opt/qv5.d/qv5monitor.ini";
    }
    void iniPathBesideProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(MakeIniPath(program), ini);
    }

    // Each row gives the body of the [Option] section, plus the actions that must be visible and
    // those that must be hidden with it.
    void menuVisibility_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // An empty section means every flag takes its default.
        QTest::newRow("defaults") << QByteArray("")
                                  << QStringList{"MnCustTILight1", "MnSetSpeed", "MnISO15693"}
                                  << QStringList{"MnGateCmd", "K7141", "MnSetCmd", "MnCmdOutp", "MnLockBlock", "MnEEPROM1",
                                                 "ReadLoopPolling1", "MnSetAnci", "MnSetRetry", "MnQUIT_Cmd",
                                                 "Gen_SelTag", "Gen_InvTrig"};
        QTest::newRow("gate without K714") << QByteArray("fGateCmd=1") << QStringList{"MnGateCmd"} << QStringList{"K7141"};
        QTest::newRow("K714 without service items") << QByteArray("fGateCmd=1\nfK714=1")
                                                    << QStringList{"MnGateCmd", "K7141"}
                                                    << QStringList{"MnK714ReStart", "MnK714Bps", "MnK714ProgMode"};
        QTest::newRow("K714 service items") << QByteArray("fGateCmd=1\nfK714=1\nfK714Cmd=1")
                                            << QStringList{"MnK714ReStart", "MnK714Bps", "MnK714ProgMode"} << QStringList{};
        QTest::newRow("extended settings") << QByteArray("fDispEXTSet1=1")
                                           << QStringList{"MnSetRetry", "MnSetAnci", "MnRDLoop1", "MnSetRWIDNUM"}
                                           << QStringList{"Gen_SelTag", "Gen_InvTrig"};
        QTest::newRow("option flags") << QByteArray("fCmdOutpStr=1\nfCustomCmd1=1\nfUseInv16SlotsCmd=1\nfVER121=0")
                                      << QStringList{"MnCmdOutp", "N12", "ReadLoopPolling1", "Inventory16Slots1"}
                                      << QStringList{"MnSetSpeed"};
    }
    // The row's body is wrapped in an [Option] header. The "defaults" row therefore still yields a
    // file with an empty [Option] section.
    void menuVisibility()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        auto w = makeWindow("[Option]\n" + ini + "\n");
        for (const QString &name : shown)
            QVERIFY2(visible(*w, qPrintable(name)), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!visible(*w, qPrintable(name)), qPrintable(name));
    }

    // Every visible, non-separator action in any menu of the window must have a caption. The flags
    // turn on extended, communication and custom entries, so these are checked too.
    void shownMenuEntriesHaveCaptions()
    {
        auto w = makeWindow("[Option]\nfDispEXTSet1=1\nfCommComand=1\nfCustomCmd1=1\n");
        const QList<QMenu *> menus = w->findChildren<QMenu *>();
        QVERIFY(!menus.isEmpty());
        for (const QMenu *menu : menus) {
            for (const QAction *a : menu->actions()) {
                if (a->isVisible() && !a->isSeparator())
                    QVERIFY2(!a->text().isEmpty(), qPrintable(menu->objectName() + " > " + a->objectName()));
            }
        }
        QCOMPARE(w->Menus().Action("Gen_TxOnOff")->text(), QString("TX ON/OFF"));
    }

    // Option is changed directly, the way a dialog would set it. The menus follow only after the
    // event loop has gone idle at least once, which idleOnce provides by running a loop for 20 ms.
    void lockItemsFollowTheSettingWhenIdle()
    {
        auto w = makeWindow("[Option]\nEnabLockBlock=0\n");
        QVERIFY(!visible(*w, "MnLockBlock"));
        // An event loop that goes idle runs the hook.
        auto idleOnce = [] {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        };
        w->Option.EnabLockBlock = 1; // as the environment dialog sets it
        idleOnce();
        QVERIFY(visible(*w, "MnLockBlock") && visible(*w, "MNLockDSFID") && visible(*w, "MnLockEAS1"));
        w->Option.EnabLockBlock = 0;
        idleOnce();
        QVERIFY(!visible(*w, "MnLockAFI"));
    }

    // A double-click on the toolbar with both Shift and Ctrl shows the EEPROM menu. A plain
    // double-click hides it again.
    void toolBarDoubleClickWithShiftCtrl()
    {
        auto w = makeWindow();
        QTest::mouseDClick(w->ToolBar1, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 5));
        QVERIFY(visible(*w, "MnEEPROM1"));
        QTest::mouseDClick(w->ToolBar1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!visible(*w, "MnEEPROM1"));
    }

    // Values are trimmed on load and saved as trimmed. TagDataNum 70000 becomes 70000 - 65536 =
    // 4464, its low 16 bits, and S6700Conf 468 becomes 468 - 256 = 212, its low 8 bits. Keys of
    // sections the program does not know, like [Other], survive the save.
    void saveRoundTripKeepsReadOnlyKeysAndLowBits()
    {
        auto w = makeWindow("[Option]\nUseUSB=0\nTagDataNum=70000\nS6700Conf=468\nfTagTest1=1\nK390LogFile=gate.csv\n"
                            "fMenuDisp=7\nTCPServAddr=10.1.2.3\n[Other]\nkeep=me\n");
        QCOMPARE(w->Option.TagDataNum, 4464);
        QCOMPARE(w->MainFields.S6700Conf, 212);
        w->SaveIni();
        const IniFile ini(iniPath());
        QCOMPARE(ini.ReadInteger("Option", "UseUSB", -1), 2);
        QCOMPARE(ini.ReadInteger("Option", "TagDataNum", -1), 4464);
        QCOMPARE(ini.ReadInteger("Option", "S6700Conf", -1), 212);
        QCOMPARE(ini.ReadInteger("Option", "fTagTest1", -1), 1);
        QCOMPARE(ini.ReadInteger("Option", "fMenuDisp", -1), 7);
        QCOMPARE(ini.ReadString("Option", "K390LogFile", ""), QString("gate.csv"));
        QCOMPARE(ini.ReadString("Option", "TCPServAddr", ""), QString("10.1.2.3"));
        QCOMPARE(ini.ReadString("Other", "keep", ""), QString("me"));
        // OkColor was not in the file, so it is written with its default value.
        QCOMPARE(ini.ReadInteger("Option", "OkColor", 0), int(0x8000000F));
        QVERIFY(!ini.ValueExists("Option", "fK714Cmd")); // read-only keys are never written
    }

    // With no INI file present, SaveIni creates one holding the written keys. fTagTest1 is not
    // among them: a read-only key only round-trips when the file already had it, as in the
    // previous slot.
    void saveCreatesTheFileWithEveryWrittenKey()
    {
        auto w = makeWindow();
        w->SaveIni();
        const IniFile ini(iniPath());
        for (const char *key : {"ComPort", "TCPServAddr", "InOutTitle", "PassData3", "NgColor", "fDufaultTab"})
            QVERIFY2(ini.ValueExists("Option", key), key);
        QVERIFY(!ini.ValueExists("Option", "fTagTest1"));
    }

    // The file is made read-only for its owner. SaveIni must leave its bytes exactly as they were
    // even though ComPort changed.
    void readOnlyIniUntouched()
    {
        const QByteArray content = "[Option]\nComPort=3\n";
        auto w = makeWindow(content);
        QFile::setPermissions(iniPath(), QFileDevice::ReadOwner);
        w->Option.ComPort = 9;
        w->SaveIni();
        QCOMPARE(readFile(iniPath()), content);
    }

    // Rows: values below 0 or above 65535 fall back to 3335. Both ends of the 16-bit range, 0 and
    // 65535, are kept.
    void listenPortOutOfRangeTakesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port");
        QTest::newRow("negative") << QByteArray("-1") << 3335;
        QTest::newRow("beyond 16 bits") << QByteArray("65536") << 3335;
        QTest::newRow("lowest") << QByteArray("0") << 0;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
    }
    // LoadOptionSettings is called directly on an in-memory INI, so no window or file is involved.
    void listenPortOutOfRangeTakesTheDefault()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        OptionSettings option;
        MainFormFields fields;
        LoadOptionSettings(IniFile::FromBytes("[Option]\nTCPPort=" + value + "\n"), option, fields);
        QCOMPARE(option.TCPPort, port);
    }

    // The rows come from addFailingStepRows. Each row supplies an int column "step" naming the
    // write step at which FailingFileWriter fails.
    void failedSaveAtCloseIsLoggedAndKeepsTheFile_data()
    {
        addFailingStepRows();
    }
    // The settings saved at close on every kind of place: what cannot be written is told
    // in a message box; a writable file in a folder that may not be written is saved.
    void iniSaveAtCloseOnEveryPlace_data() { addSaveTargetRows(); }
    // The trial names the file, gives its first content, closes a window built in the place's
    // folder under the place's restriction, and says which saved bytes count as success. The
    // message text captured by the driver goes into the SaveReport.
    void iniSaveAtCloseOnEveryPlace()
    {
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "qv5monitor.ini", "[Option]\nComPort=3\n",
            [](SaveTargetFolder &place, const QString &) {
                auto w = std::make_unique<TQV5AppForm>(place.FilePath("qv5monitor"));
                w->Option.ComPort = 9;
                QString shown;
                qv5test::ModalDriver driver;
                // The message is queued before close, because the close shows its message box
                // modally and does not return until it is answered.
                driver.NextMessage(&shown);
                place.Restricted([&] { w->close(); });
                return SaveReport(shown);
            },
            [](const QByteArray &bytes) { return IniFile::FromBytes(bytes).ReadInteger("Option", "ComPort", 0) == 9; }}));
    }

    // Saved at close after one key changed, an INI file in Shift-JIS with characters of two
    // spellings (ED 40 and FA 5C are one character), LF line ends and blanks around "=" is
    // the same in every other byte.
    void iniSaveAtCloseChangesOnlyTheChangedBytes()
    {
        // Only the TCPPort line ends in CR LF. The leading zero of 03335, the blanks around "="
        // and the tab separators must all survive the save byte for byte.
        const QByteArray before = "; \xED\x40\n[Option]\nComPort = 3 \nTagDataStr = \xED\x40\x82\xA0 \nTCPPort=03335\r\n"
                                  "InOutTitle\t=\t\xED\x40\n[Other]\nK = \xED\x40\n";
        auto w = makeWindow(before);
        QCOMPARE(w->Option.TagDataStr, QString::fromUtf8("纊あ"));
        w->close();
        // The keys the file lacked follow its last key, with the line end of its first line.
        const QByteArray saved = readFile(iniPath());
        // Everything up to [Other] must be unchanged, and the saved file must end with the
        // original [Other] section. The keys the file lacked are therefore inserted between the
        // two.
        const qsizetype other = before.indexOf("[Other]");
        QCOMPARE(saved.left(other).toHex(' '), before.left(other).toHex(' '));
        QVERIFY(saved.endsWith(before.mid(other)));
        QVERIFY(saved.mid(other).startsWith("ComSpeed=0\nUseUSB=2\n"));
        // The single CR is the original one on the TCPPort line. The inserted lines take LF from
        // the first line.
        QCOMPARE(saved.count('\r'), 1);

        // One key changed: only its value's bytes differ.
        auto again = std::make_unique<TQV5AppForm>(programPath);
        // A second window reads the file the first one saved. Only ComPort changes, so the save
        // must rewrite just that value, keeping the blanks around it.
        again->Option.ComPort = 9;
        again->close();
        QByteArray expected = saved;
        expected.replace("ComPort = 3 ", "ComPort = 9 ");
        QCOMPARE(readFile(iniPath()).toHex(' '), expected.toHex(' '));
    }

    // With the link open, both sections fail alike at close: one message box says so once.
    void failedSaveAtCloseIsToldOnce()
    {
        // The rig starts with an open link, so the link's settings are written at close too,
        // alongside [Option].
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {}));
        const QByteArray content = readFile(rig.window->IniPath);
        // The writer fails at its flush step. Both Option.ComPort and the link's IDNo are changed,
        // so both sections have data to write and both fail.
        const FailingFileWriter full{FailingFileWriter::Step::Flush};
        rig.window->IniWriter = &full;
        rig.window->Option.ComPort = 9;
        rig.window->Link()->IDNo = 9;
        QString first;
        QString second;
        qv5test::ModalDriver driver;
        driver.NextMessage(&first);
        // A second message is queued as well; it must capture nothing, showing that no second box
        // appears for the second failed section.
        driver.NextMessage(&second, true, 200);
        rig.window->close();
        // The path must appear exactly once in the first box, so the two failures are reported
        // together, not twice in one text.
        QVERIFY2(first.count(rig.window->IniPath) == 1, qPrintable(first));
        QVERIFY2(second.isEmpty(), qPrintable(second));
        QCOMPARE(readFile(rig.window->IniPath), content);
    }

    // The log closes with the window: the failure is also shown in a message box.
    void failedSaveAtCloseIsLoggedAndKeepsTheFile()
    {
        // The step comes from the data rows. Whichever step fails, the user sees the path and the
        // system's text for ENOSPC, the file keeps its old bytes, and the log names the path.
        QFETCH(int, step);
        const QByteArray content = "[Option]\nComPort=3\nTCPServAddr=10.1.2.3\n[ComDebug]\nPort=2\n";
        auto w = makeWindow(content);
        const FailingFileWriter full{FailingFileWriter::Step(step)};
        w->IniWriter = &full;
        w->Option.ComPort = 9;
        QString shown;
        qv5test::ModalDriver driver;
        driver.NextMessage(&shown);
        w->close();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QVERIFY2(shown.contains(iniPath()) && shown.contains("No space left on device"), qPrintable(shown));
        QCOMPARE(readFile(iniPath()), content);
        const QString log = w->Memo1->Lines().join('\n');
        QVERIFY2(log.contains(iniPath()), qPrintable(log));
    }

    // 999 plus one lines reach the cap of 1000 exactly and are kept. The 1001st line clears the
    // memo first and then stands alone. After LogOff, AddLog writes nothing.
    void addLogClearsAtThousandLines()
    {
        auto w = makeWindow();
        for (int i = 0; i < 999; ++i)
            w->AddLog("x");
        w->AddLog("1000th");
        QCOMPARE(w->Memo1->LineCount(), 1000);
        w->AddLog("1001st");
        QCOMPARE(w->Memo1->Lines(), QStringList{"1001st"});
        w->LogOff();
        w->AddLog("silent");
        QCOMPARE(w->Memo1->LineCount(), 1);
    }

    // The memo shows lines a frame at a time; a cap reached between two frames still
    // clears the lines before it.
    void logCapsHoldWithinOneFrame_data()
    {
        // The window's own AddLog caps the memo at 1000 lines, while the link writing through
        // DispLog into the same memo caps it at 250.
        QTest::addColumn<bool>("fromLink");
        QTest::addColumn<int>("cap");
        QTest::newRow("AddLog") << false << 1000;
        QTest::newRow("link DispLog") << true << 250;
    }

    // The link gets a FakeLinkHost with its own INI file and writes into the window's Memo1. The
    // log page is made current so that the memo is actually painted.
    void logCapsHoldWithinOneFrame()
    {
        QFETCH(bool, fromLink);
        QFETCH(int, cap);
        auto w = makeWindow();
        FakeLinkHost host(dir.filePath(QStringLiteral("link.ini")));
        TTComXDlg link(host, w->Memo1, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        w->PageControl1->setCurrentIndex(1);
        const auto log = [&](const QString &line) { fromLink ? link.DispLog(line) : w->AddLog(line); };
        for (int i = 1; i <= cap + 2; ++i) {
            log(QStringLiteral("line %1").arg(i));
            QCOMPARE(w->Memo1->LineCount(), i <= cap ? i : i - cap);
        }
        const QString expected = QStringLiteral("line %1\nline %2").arg(cap + 1).arg(cap + 2);
        // QTRY waits for the painted text to catch up. It must show only the two lines after the
        // cap, not lines cleared within the same frame.
        QTRY_COMPARE(w->Memo1->toPlainText(), expected);
        QCOMPARE(w->Memo1->Lines(), expected.split('\n'));
    }

    // Cells repaint one by one: the red mark still moves to the row of the last tag read,
    // and the count of rows in the status bar follows every new tag of a receive pass.
    void gridMarksTheLastTagAndCountsRows()
    {
        // All three tags arrive in one receive pass. The status bar counts three rows, and only
        // row 3, the last tag read, is painted red.
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {}));
        TQV5AppForm &w = *rig.window;
        // The grid page is made current so that the screen grab shows the grid.
        w.PageControl1->setCurrentIndex(0);
        TTComXDlg &link = *w.Link();
        receive(link, tagFrame(1, "A") + tagFrame(2, "B") + tagFrame(3, "C"));
        QCOMPARE(w.StatusPanels[1]->text(), QString("読みとり総数： 3"));
        QTRY_VERIFY(rowPaintedRed(w, 3));
        QVERIFY(!rowPaintedRed(w, 1) && !rowPaintedRed(w, 2));

        // The full repaint flushes pending paints first. Afterwards, the screen can only change
        // where the next frame marks cells.
        w.repaint(); // nothing left to paint: what follows paints only what it marks
        receive(link, tagFrame(1, "A"));
        QTRY_VERIFY(rowPaintedRed(w, 1));
        QVERIFY(!rowPaintedRed(w, 2) && !rowPaintedRed(w, 3));
        // The same tag again: its row's count goes to 2 and the red mark moves back to row 1. The
        // total in the status bar stays 3 because no new row was added.
        QCOMPARE(w.Cell(1, 1), QString("2"));
        QCOMPARE(w.StatusPanels[1]->text(), QString("読みとり総数： 3"));
    }

    // A cell selected with the mouse shows the selection's colour; its text keeps the
    // grid's red/black rule.
    void gridShowsTheSelection()
    {
        // Two tags fill two rows, and the click selects the first data row's column 2.
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {}));
        TQV5AppForm &w = *rig.window;
        w.PageControl1->setCurrentIndex(0);
        receive(*w.Link(), tagFrame(1, "A") + tagFrame(2, "B"));
        QTRY_VERIFY(rowPaintedRed(w, 2));
        TStringGrid *grid = w.StringGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(0, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid->selectionModel()->isSelected(grid->model()->index(0, 2)));
        const QImage shown = grid->viewport()->grab().toImage();
        const QColor highlight = grid->palette().color(QPalette::Highlight);
        // The pixel 2 px inside the cell's bottom-right corner avoids the grid lines and the text.
        // The selected cell must show Highlight and the unselected one Base.
        const QPoint corner = cell.bottomRight() - QPoint(2, 2);
        QCOMPARE(shown.pixelColor(corner), highlight);
        const QRect other = grid->visualRect(grid->model()->index(1, 2));
        QCOMPARE(shown.pixelColor(other.bottomRight() - QPoint(2, 2)), grid->palette().color(QPalette::Base));
        QVERIFY(rowPaintedRed(w, 2));
    }

    // SetCell takes column then row. The selected range covers columns 2 to 3 of the first two
    // data rows, yet the clipboard holds only "A,B".
    void gridClearAndCopy()
    {
        auto w = makeWindow();
        w->SetCell(2, 1, "A,B");
        w->SetCell(3, 2, "UID");
        w->AddLog("line");
        w->PageControl1->setCurrentIndex(0);
        w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 2, 1, 3), true);
        w->Copy1Click();
        QCOMPARE(QApplication::clipboard()->text(), QString("A,B"));
        w->MnGridClrClick(); // no link yet: the memo stays on the grid page
        QCOMPARE(w->Memo1->LineCount(), 1);
        w->PageControl1->setCurrentIndex(1);
        // On the log page, the same command clears the memo.
        w->MnGridClrClick();
        QCOMPARE(w->Memo1->LineCount(), 0);
    }

    // The chosen name "list.txt" is written as "list.csv". With fUseInOutFormat=0, each of the 19
    // data rows has four empty fields and a CR LF; the header row is not written.
    void csvOfUntouchedGrid()
    {
        auto w = makeWindow("[Option]\nfUseInOutFormat=0\n");
        const QString chosen = QFileInfo(programPath).absolutePath() + "/list.txt";
        QVERIFY(w->SaveGridCsv(chosen));
        QByteArray expected;
        for (int i = 0; i < 19; ++i)
            expected += ",,,\r\n";
        QCOMPARE(readFile(QFileInfo(programPath).absolutePath() + "/list.csv"), expected);
    }

    // The comma inside a cell is written unquoted, so that cell's text spans two fields. The
    // trailing blank of "E0 04 " is kept, and text is encoded as code page 932. A missing folder
    // makes SaveGridCsv return false.
    void csvOfFilledGridIsShiftJisUnquoted()
    {
        auto w = makeWindow();
        w->SetCell(0, 1, "1");
        w->SetCell(1, 1, "3");
        w->SetCell(2, 1, "入口,A");
        w->SetCell(3, 1, "E0 04 ");
        w->SetCell(4, 1, "入");
        const QString chosen = QFileInfo(programPath).absolutePath() + "/out";
        QVERIFY(w->SaveGridCsv(chosen));
        const QByteArray bytes = readFile(chosen + ".csv");
        QVERIFY(bytes.startsWith("1,3," + platform::EncodeCp932("入口") + ",A,E0 04 ," + platform::EncodeCp932("入") + "\r\n"));
        QCOMPARE(bytes.count("\r\n"), 19);
        QVERIFY(!w->SaveGridCsv(dir.filePath("no/such/folder/x.csv")));
    }

    // Reader text in the grid is written as the bytes received, also bytes that are no
    // code page 932 character; other cells are encoded as code page 932.
    void csvWritesReaderBytesExactly()
    {
        // SetCellBytes stores the displayed text together with the received bytes. The CSV writes
        // those bytes unchanged, while the display uses the text from DecodeReaderText.
        auto w = makeWindow("[Option]\nfUseInOutFormat=0\n");
        const QByteArray received = Hex("93 FA 96 7B 80 41 A0 FD 93");
        w->SetCellBytes(2, 1, platform::DecodeReaderText(received), received);
        w->SetCell(3, 1, "E0 04 ");
        w->SetCellBytes(2, 2, "old", "old");
        w->SetCell(2, 2, "入"); // plain text replaces the kept bytes
        const QString path = QFileInfo(programPath).absolutePath() + "/exact.csv";
        QVERIFY(w->SaveGridCsv(path));
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.startsWith(",," + received + ",E0 04 \r\n,," + platform::EncodeCp932("入") + ",\r\n"));
        QCOMPARE(w->Cell(2, 1), QString("日本\uFFFDA\uFFFD\uFFFD\uFFFD"));
    }

    // One hundred 'A's push the written file past the 16-byte limit set by TinyFileSizeLimit, so
    // the save fails while the limit is in force.
    void csvWriteErrorKeepsTheOldFileAndSaysSo()
    {
        auto w = makeWindow();
        w->SetCell(2, 1, QString(100, QChar('A')));
        const QString folder = QFileInfo(programPath).absolutePath();
        const QString path = folder + "/kept.csv";
        writeFile(path, "old list\r\n");
        QString error;
        {
            TinyFileSizeLimit full;
            QVERIFY(!w->SaveGridCsv(path, &error));
        }
        // The old file keeps its bytes and the error names the path. Listing the folder shows that
        // no leftover file with "kept" in its name is left beside it.
        QCOMPARE(readFile(path), QByteArray("old list\r\n"));
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::Files).filter("kept"), QStringList{"kept.csv"});
        // Once the limit object is gone, the same call succeeds and replaces the old list.
        QVERIFY(w->SaveGridCsv(path, &error)); // with room again the list is written
        QVERIFY(readFile(path).startsWith(",," + QByteArray(100, 'A')));
    }

    // The grid's CSV on every kind of place; a file in a folder that may not be written is
    // replaced where it is.
    void csvExportOnEveryPlace_data() { addSaveTargetRows(); }
    // The old content is longer than the new list. The exact byte comparison therefore also shows
    // that nothing of the old file remains after the new list.
    void csvExportOnEveryPlace()
    {
        auto w = makeWindow("[Option]\nfUseInOutFormat=0\n");
        w->SetCell(2, 1, "A");
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "list.csv", "old list\r\n" + QByteArray(300, ',') + "\r\n",
            [&](SaveTargetFolder &place, const QString &path) {
                QString error;
                const bool saved = place.Restricted([&] { return w->SaveGridCsv(path, &error); });
                return SaveReport(saved, error);
            },
            [](const QByteArray &bytes) { return bytes == ",,A,\r\n" + QByteArray(",,,\r\n").repeated(18); }}));
    }

    // The name written is the chosen one with ".csv"; when that is another name and a file
    // of it is there, the user is asked before it is replaced.
    void csvUnderAnotherNameAsksFirst_data()
    {
        // Rows: data.txt becomes data.csv, which already exists, so the user is asked; "no" saves
        // nothing and "yes" replaces it. data.CSV is written under its own name without a
        // question. list.txt becomes list.csv, which does not exist, so no question is asked.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::newRow("other extension, file there, no") << "data.txt" << "" << true << false;
        QTest::newRow("other extension, file there, yes") << "data.txt" << "data.csv" << true << true;
        QTest::newRow("upper-case extension stays") << "data.CSV" << "data.CSV" << false << false;
        QTest::newRow("no file of that name") << "list.txt" << "list.csv" << false << false;
    }
    void csvUnderAnotherNameAsksFirst()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        auto w = makeWindow("[Option]\nfUseInOutFormat=0\n");
        const QString folder = QFileInfo(programPath).absolutePath();
        writeFile(folder + "/data.csv", "kept\r\n");
        QString question;
        qv5test::ModalDriver driver;
        driver.NextMessage(&question, yes);
        QString error;
        // The return value is true only if a file was written. Declining the question is not an
        // error, so the error text stays empty in every row.
        QCOMPARE(w->SaveGridCsv(folder + "/" + chosen, &error), !written.isEmpty());
        QVERIFY(error.isEmpty());
        QCOMPARE(!question.isEmpty(), asked);
        if (asked)
            QVERIFY2(question.contains("data.csv"), qPrintable(question));
        // data.csv holds the new 19 empty rows only when it was the file written; otherwise it
        // keeps "kept\r\n".
        QCOMPARE(readFile(folder + "/data.csv"), written == "data.csv" ? QByteArray(",,,\r\n").repeated(19) : "kept\r\n");
        if (!written.isEmpty())
            QCOMPARE(readFile(folder + "/" + written), QByteArray(",,,\r\n").repeated(19));
    }

    // A tag holding Shift-JIS and stray bytes, read from the simulator: shown decoded in
    // the grid, counted by its bytes, and exported byte for byte.
    void readerTextFromTheSimulatorToCsv()
    {
        // The simulator is given one tag whose data is these bytes as hex. The same tag is read
        // twice.
        const QByteArray data = Hex("93 FA 96 7B 80 A0 FD 93");
        StartedWindow rig;
        QVERIFY(rig.start("", {"uid=E004010000000001,data=" + QString::fromLatin1(data.toHex())}));
        TTComXDlg *link = rig.window->Link();
        for (int i = 0; i < 2; ++i) {
            link->SimpleReadCommand();
            QVERIFY(link->WaitResponse());
            // The third byte of each answer must be 'D', the tag data reply.
            QCOMPARE(char(link->Answer()[2]), 'D');
        }
        // Two reads of one tag give one record and a count of "2" in the grid. DataBytes keeps the
        // raw bytes, and the CSV begins with them after "1,2,".
        QCOMPARE(link->TagRecCnt, 1);
        QCOMPARE(link->TagData[0].DataBytes, data);
        QCOMPARE(rig.window->Cell(1, 1), QString("2"));
        QCOMPARE(rig.window->Cell(2, 1), QString("日本\uFFFD\uFFFD\uFFFD\uFFFD"));
        const QString path = rig.dir.filePath("tags.csv");
        QVERIFY(rig.window->SaveGridCsv(path));
        QVERIFY2(readFile(path).startsWith("1,2," + data + ","), readFile(path).left(40).toHex(' ').constData());
    }

    // The version label is five blanks, "Version ", then GetVersionInfoStr(2).
    void aboutBoxShowsVersion()
    {
        TAboutBox about;
        QCOMPARE(about.Version->text(), QString("     Version ") + GetVersionInfoStr(2));
        QVERIFY(!about.ProductName->text().isEmpty());
        QCOMPARE(about.windowTitle(), QString("バージョン情報"));
    }

    // Each label must be at least as wide as its text, measured in its own font, so that no
    // caption is cut off or wrapped.
    void aboutBoxLabelsShowOnOneLine()
    {
        TAboutBox about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.Comments->text(), QString("ＱＶ５シリーズ　リーダライタ　モニタープログラム"));
        for (const QLabel *label : {about.ProductName, about.Version, about.Copyright, about.Comments}) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(label->contentsRect().width() >= metrics.horizontalAdvance(label->text()), qPrintable(label->objectName()));
        }
    }

    // After a time-out the next request is held until the line settles; the user closes
    // the program meanwhile: the hold ends at once, the held request does not go out, and
    // the window closes.
    void closingDuringTheHoldEndsIt()
    {
        // The tick offset is reset by a scope guard, so it returns to 0 even when a QVERIFY leaves
        // the slot early.
        StartedWindow rig;
        QVERIFY(rig.start(QByteArray(), {}));
        const auto tickBack = qScopeGuard([] { platform::SetTickOffsetForTest(0); });
        TTComXDlg &link = *rig.window->Link();
        // With an ID no reader answers, the first command's WaitAck can only time out. The zero
        // timer moves the clock forward from inside that wait.
        link.IDNo = 0x5A; // another reader's ID: no answer
        QVERIFY(link.GetRomVerCmd() > 0);
        QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // past its wait, within the second
        QVERIFY(!link.WaitAck());
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        // The close comes with the hold; should the hold outlast it, the tick moves on.
        bool closing = false;
        QTimer outlasted;
        connect(&outlasted, &QTimer::timeout, [] { platform::SetTickOffsetForTest(10000); });
        // The next exchange is seen as it starts. std::exchange makes the close happen only once,
        // then starts the timer that jumps the tick far ahead in case the hold is still running.
        connect(&link, &TTComXDlg::ExchangeRunningChanged, &outlasted, [&](bool running) {
            if (running && !std::exchange(closing, true)) {
                rig.window->close();
                outlasted.start(0);
            }
        });
        // The sent byte count is taken before the held command. It must be unchanged afterwards,
        // so the held request never went out.
        const qint64 before = rig.traffic->Sent();
        link.GetRomVerCmd();
        QVERIFY(closing);
        QCOMPARE(rig.traffic->Sent() - before, qint64(0));
        QTRY_COMPARE(ended.count(), 1);
    }

    // The first modal of show() is the settings dialog. Cancelling it ends the program:
    // ProgramEnded fires, the window hides, and no link is made.
    void cancelInSettingsDialogEndsTheProgram()
    {
        auto w = makeWindow();
        QSignalSpy ended(w.get(), &TQV5AppForm::ProgramEnded);
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressCancel(); });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->Link());
        QVERIFY(QFile::exists(iniPath())); // the settings are still saved
    }

    // Start-up passes the first dialog with OK and then waits for the connection. The timer helper
    // cancels that wait, after which the program ends with Timer1 stopped.
    void cancelInConnectWaitEndsTheProgram()
    {
        auto w = makeWindow("[Option]\nTCPPort=0\n");
        QSignalSpy ended(w.get(), &TQV5AppForm::ProgramEnded);
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressOk(); });
        cancelConnectWaitSoon(w.get());
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!w->Timer1->isActive());
    }

    // A free port is taken from the system and released so that the program's server can listen on
    // it.
    void startAsServerAndShowTagsFromAutoScan()
    {
        QTcpServer probe; // a free port for the program's server
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // The INI makes the program a TCP server on that port, with in/out codes so that grid rows
        // get the in/out mark.
        auto w = makeWindow(QString("[Option]\nTCPPort=%1\nInOutMode=0\nInCode=1\nOutCode=2\n").arg(port).toLatin1());

        qv5sim::ReaderOptions options;
        options.readerId = 1;
        options.startMode = 0x01; // automatic scan
        options.pollUnitMs = 20;
        qv5sim::ReaderDevice reader(options);
        qv5sim::TcpClientTransport board(&reader);
        // The simulator connects as a client and retries every 50 ms. It is started inside the
        // dialog callback, before the program's server listens, so the retries carry it over until
        // the listen begins.
        board.setRetryInterval(50);

        qv5test::ModalDriver driver;
        driver.Next([&board, port, &w](qv5test::ModalDialog &d) {
            // No connection panel behind the start dialog, where it could not be reached.
            QVERIFY(!w->Panel1->isVisible());
            board.start(QStringLiteral("127.0.0.1"), port);
            d.PressOk();
        });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Link() && w->Link()->fConnected);
        QTRY_VERIFY(w->Timer1->isActive());
        QTRY_VERIFY(w->Panel1->isVisible());
        QCOMPARE(w->Notebook1->currentWidget()->objectName(), QString("TCP_IP"));
        QCOMPARE(w->ST_TCPPORT->text(), QString::number(port));
        QVERIFY(w->ST_TCPAddress->isHidden());
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        QCOMPARE(w->windowTitle(), QString("ＱＶ５シリーズ　デモプログラム"));
        QVERIFY(visible(*w, "MnSetTCPIP1") && !visible(*w, "MnSetCOMPort"));

        // The reader scans on its own: rows appear, are counted, and show the in/out mark.
        QTRY_VERIFY_WITH_TIMEOUT(w->Link()->TagRecCnt >= 1, 10000);
        QCOMPARE(w->Cell(0, 1), QString("1"));
        QCOMPARE(w->Cell(4, 1), QString("入"));
        QVERIFY(!w->Cell(2, 1).isEmpty());
        QVERIFY(w->StatusPanels[1]->text().startsWith("読みとり総数： "));

        // For a look as a user would have it: both pages as pictures.
        w->PageControl1->setCurrentIndex(0);
        QVERIFY(qv5test::Screenshot(w.get(), QStringLiteral("main-grid")));
        w->PageControl1->setCurrentIndex(1);
        QVERIFY(qv5test::Screenshot(w.get(), QStringLiteral("main-log")));

        // LogOff/LogOn keep the link's display flags of the first LogOff.
        w->Link()->fDispTxInfo = 1;
        w->Link()->fDispRecInfo = 1;
        w->LogOff();
        w->LogOff();
        QCOMPARE(w->Link()->fDispRecInfo, 0);
        w->LogOn();
        QCOMPARE(w->Link()->fDispTxInfo, 1);
        QCOMPARE(w->Link()->fDispRecInfo, 1);
        QCOMPARE(w->fLogOn, 1);

        // Closing saves the link's section, whose MAX_REC_NO is 200.
        w->close();
        QCOMPARE(IniFile(iniPath()).ReadInteger("ComDebug", "MAX_REC_NO", 0), 200);
    }

    // With fUseGrobalIP=1 alone in the INI file, the start dialog takes the simulator's address
    // on the loopback network: client mode, 127.0.0.1 and the port, then "設定".
    void startAsClientOfASimulatorOnLoopback()
    {
        // The simulator listens on a system-chosen port, and the dialog is filled through its
        // widgets' object names.
        qv5sim::ReaderDevice reader;
        qv5sim::TcpServerTransport sim(&reader);
        QVERIFY(sim.listen(QHostAddress::LocalHost, 0));
        auto w = makeWindow("[Option]\nfUseGrobalIP=1\n");
        qv5test::ModalDriver driver;
        driver.Next([&sim](qv5test::ModalDialog &d) {
            QCOMPARE(d.Widget()->objectName(), QString("SetTCPIPDlg"));
            QVERIFY(d.Press("RadioGroup1_0"));
            const QStringList octets{"127", "0", "0", "1"};
            // The four octet fields are EdTCPIP1_1 to EdTCPIP1_4.
            for (int i = 0; i < 4; ++i)
                QVERIFY(d.SetText(QString("EdTCPIP1_%1").arg(i + 1), octets[i]));
            QVERIFY(d.SetValue("EdTCPServPort", sim.port()));
            QVERIFY(d.PressOk());
        });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Timer1->isActive());
        QVERIFY(w->Link()->fConnected);
        QCOMPARE(w->ST_TCPAddress->text(), QString("127.0.0.1"));
        w->Link()->GetRomVerCmd();
        QVERIFY(w->Link()->WaitAck());
    }

    // The INI already holds client mode, the address and the port, so pressing OK in the start
    // dialog is enough.
    void startAsClientThroughTheLanDialog()
    {
        qv5sim::ReaderDevice reader;
        qv5sim::TcpServerTransport board(&reader);
        QVERIFY(board.listen(QHostAddress::LocalHost, 0));
        auto w = makeWindow(QString("[Option]\nfUseGrobalIP=1\nfTCPServer=0\nTCPServAddr=127.0.0.1\nTCPServPort=%1\n")
                                .arg(board.port())
                                .toLatin1());
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressOk(); });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Timer1->isActive());
        QVERIFY(w->Link()->fConnected);
        QCOMPARE(w->ST_TCPAddress->text(), QString("127.0.0.1"));
        QCOMPARE(w->ST_TCPPORT->text(), QString::number(board.port()));
        w->Link()->GetRomVerCmd();
        QVERIFY(w->Link()->WaitAck());
        // The log shows the command's caption once it has been sent and answered.
        QVERIFY(w->Memo1->Lines().contains("ROMバージョン取得"));
    }

    // "LAN接続の設定" moves the link to another reader: the panel shows its address and port.
    void panelShowsTheAddressInUse()
    {
        qv5sim::ReaderDevice reader;
        qv5sim::TcpServerTransport first(&reader), second(&reader);
        QVERIFY(first.listen(QHostAddress::LocalHost, 0));
        QVERIFY(second.listen(QHostAddress::AnyIPv4, 0));
        auto w = makeWindow(QString("[Option]\nfUseGrobalIP=1\nfTCPServer=0\nTCPServAddr=127.0.0.1\nTCPServPort=%1\n")
                                .arg(first.port())
                                .toLatin1());
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressOk(); });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Timer1->isActive());

        driver.Next([&second](qv5test::ModalDialog &d) {
            // Only the last octet changes, from 1 to 2, together with the port.
            QVERIFY(d.SetText("EdTCPIP1_4", "2"));
            QVERIFY(d.SetValue("EdTCPServPort", second.port()));
            QVERIFY(d.PressOk());
        });
        // Triggering the menu action opens the LAN dialog modally; the queued callback fills it
        // in.
        w->Menus().Action("MnSetTCPIP1")->trigger();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Link()->fConnected);
        QCOMPARE(w->ST_TCPAddress->text(), QString("127.0.0.2"));
        QCOMPARE(w->ST_TCPPORT->text(), QString::number(second.port()));
    }

    // As TCP client: the reader closes the connection (it restarts) and listens again. The
    // link comes back by itself and F5 is answered, without a restart of the program.
    void clientLinkComesBackAfterTheReaderCloses()
    {
        // Each accepted connection is counted. One connection after start-up, then exactly two
        // after the hang-up, shows that the link reconnected instead of the program restarting.
        qv5sim::ReaderOptions options;
        options.startMode = 0x01; // automatic scan, so that F5 changes something
        qv5sim::ReaderDevice reader(options);
        qv5sim::TcpServerTransport board(&reader);
        QVERIFY(board.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&board, &qv5sim::Transport::connected, this, [&connections] { ++connections; });
        auto w = makeWindow(
            QString("[Option]\nfUseGrobalIP=1\nfTCPServer=0\nTCPServAddr=127.0.0.1\nTCPServPort=%1\n").arg(board.port()).toLatin1());
        qv5test::ModalDriver driver;
        driver.Next([](qv5test::ModalDialog &d) { d.PressOk(); });
        w->show();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_VERIFY(w->Timer1->isActive());
        QCOMPARE(connections, 1);

        Q_EMIT reader.hangUp(); // the reader closes its end and goes on listening
        // Up to 5 s are allowed for the reconnect. The memo must tell of the lost connection.
        QTRY_VERIFY_WITH_TIMEOUT(connections == 2 && w->Link()->IsPortOpen(), 5000);
        QVERIFY2(w->Memo1->Lines().contains("リーダーとの接続が切れました。接続し直します"),
                 qPrintable(w->Memo1->Lines().join('|')));
        w->Memo1->Clear();
        w->Menus().Action("MnSetCmd1")->trigger(); // F5
        QTRY_COMPARE_WITH_TIMEOUT(reader.operatingMode(), quint8(0), 3000);
        // The memo is cleared before F5, so the DousaModeSet lines and the missing "送信できません" text
        // refer only to the command after the reconnect. The reader's mode must fall to 0.
        QTRY_VERIFY_WITH_TIMEOUT(w->Memo1->Lines().filter("DousaModeSet").size() >= 2, 3000); // sent, and answered
        QVERIFY2(!w->Memo1->Lines().join('|').contains("送信できません"), qPrintable(w->Memo1->Lines().join('|')));
    }
};

// QTEST_MAIN creates the QApplication the windows need. The moc include is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
