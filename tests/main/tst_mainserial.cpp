// The main window's serial set-up against the simulated reader on a pseudo-terminal that
// the INI file maps as a COM port: the start dialog and the reader search, the tool-bar
// panel, the reader's speed and the port check; and the start in USB mode without a device.
#include "MainWindowRig.h"
#include "controls/RadioGroup.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/ValueDialog.h"
#include "platform/IniFile.h"
#include "platform/TickCount.h"

#include "PtyTransport.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

const QString kFound = QStringLiteral("Find QV5 R/W");
const QString kNotFound = QStringLiteral("Not Find QV5 R/W");

// The port COM5 is the simulated reader; "PTY" in the port map stands for its device.
// The serial devices are looked for in a /dev tree of the test, so the machine's own
// ports stay out.
struct SerialWindow {
    QTemporaryDir dir;
    std::unique_ptr<qv5sim::ReaderDevice> reader;
    std::unique_ptr<qv5sim::PtyTransport> pty;
    std::unique_ptr<TQV5AppForm> window;

    explicit SerialWindow(const QByteArray &option = "ComPort=5\nComSpeed=0\n",
                          const QByteArray &ports = "COM5=PTY\n", const QString &romVersion = QStringLiteral("125"),
                          quint8 startMode = 0x00)
    {
        qv5sim::ReaderOptions options;
        options.startMode = startMode;
        options.romVersion = romVersion;
        options.tags.clear();
        reader = std::make_unique<qv5sim::ReaderDevice>(options);
        pty = std::make_unique<qv5sim::PtyTransport>(reader.get());
        if (!pty->open())
            qFatal("no pseudo-terminal");
        // The port map names the device by a link of the test: once closed, the device's
        // own name may come back as another process's pseudo-terminal.
        const QString link = dir.filePath(QStringLiteral("reader"));
        if (ports.contains("PTY") && !pty->addLink(link))
            qFatal("no link to the pseudo-terminal");
        writeIni("[Option]\n" + option + "[SerialPorts]\n" + QByteArray(ports).replace("PTY", link.toUtf8()));
        window = std::make_unique<TQV5AppForm>(dir.filePath(QStringLiteral("qv5monitor")));
        window->SerialPorts.Roots = {dir.filePath(QStringLiteral("dev")), dir.filePath(QStringLiteral("sys"))};
        QDir().mkpath(window->SerialPorts.Roots.dev + QStringLiteral("/serial/by-id"));
    }

    // The simulated reader (or line) as a USB serial adapter: /dev/ttyUSB0 (or device)
    // with its by-id name.
    void plugAsUsbAdapter(qv5sim::PtyTransport *line = nullptr, const QString &device = QStringLiteral("ttyUSB0"),
                          const QString &byId = QStringLiteral("usb-QV5_Reader_0001-if00-port0"))
    {
        const QString dev = window->SerialPorts.Roots.dev;
        (line ? line : pty.get())->addLink(dev + QStringLiteral("/") + device);
        QFile::link(QStringLiteral("../../") + device, dev + QStringLiteral("/serial/by-id/") + byId);
    }

    void writeIni(const QByteArray &text)
    {
        QFile f(dir.filePath(QStringLiteral("qv5monitor.ini")));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("no INI file");
        f.write(text);
    }

    // Starts in the link mode; each dialog of the start takes the next step. True once the
    // start is over (the window runs, or the program ended).
    bool start(const QList<DialogStep> &steps, int linkMode = lmCOM)
    {
        QSignalSpy ended(window.get(), &TQV5AppForm::ProgramEnded);
        window->StartLinkMode = linkMode;
        qv5test::ModalDriver driver;
        for (const DialogStep &step : steps)
            driver.Next(step);
        window->show();
        if (!driver.WaitDone()) {
            qWarning("%s", qPrintable(driver.Failure()));
            return false;
        }
        return QTest::qWaitFor([&] { return window->Timer1->isActive() || !ended.isEmpty(); }, 5000);
    }

    bool startOnTheIniPort() { return start({[](qv5test::ModalDialog &d) { d.PressOk(); }}); }

    // The lines of the set-up (no request or event lines of the link), then the log is cleared.
    QStringList takeSetupLog()
    {
        QStringList lines;
        static const char *const heads[] = {"-------", "Check PORT", "Find", "Not Find", "PORT:", "Speed:", "NG:",
                                            "このROM"};
        for (const QString &line : window->Memo1->Lines())
            for (const char *head : heads)
                if (line.startsWith(QString::fromUtf8(head))) {
                    lines.append(line);
                    break;
                }
        window->Memo1->Clear();
        return lines;
    }

    bool askRomVersion()
    {
        TTComXDlg &link = *window->Link();
        link.RomVersion.clear();
        return link.GetRomVerCmd() && link.WaitAck() && !link.RomVersion.isEmpty();
    }

    bool run(const char *item, const QList<DialogStep> &steps = {})
    {
        qv5test::ModalDriver driver;
        for (const DialogStep &step : steps)
            driver.Next(step);
        window->Menus().Action(QString::fromLatin1(item))->trigger();
        return driver.WaitDone();
    }
};

// The message box of a COM port that does not open.
DialogStep PortNotOpen(int port)
{
    return [port](qv5test::ModalDialog &d) {
        QVERIFY2(d.MessageText().startsWith(QStringLiteral("COM%1がオープン出来ません!!").arg(port)),
                 qPrintable(d.MessageText()));
        d.PressOk();
    };
}

// Answers every message box while it lives and keeps their texts.
class MessageBoxes {
public:
    MessageBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_)
                return;
            last_ = box;
            texts.append(box->text());
            box->accept();
        });
        timer_.start(5);
    }
    QStringList texts;

private:
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

QStringList listed(qv5test::ModalDialog &d)
{
    QStringList names;
    const auto *list = d.Find<QListWidget>(QStringLiteral("LBComPort"));
    for (int i = 0; list && i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

} // namespace

class MainSerialTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startFindsTheReaderOnTheMappedPort()
    {
        SerialWindow w("ComPort=5\nComSpeed=0\n", "COM5=PTY\nCOM7=/dev/null\n");
        QStringList names;
        QString selected, shown;
        qint64 speed = -1;
        QVERIFY(w.start({[&](qv5test::ModalDialog &d) {
            QCOMPARE(d.Widget()->windowTitle(), QStringLiteral("シリアルポートのオープン"));
            names = listed(d);
            selected = d.Find<QListWidget>(QStringLiteral("LBComPort"))->currentItem()->text();
            shown = d.Text(QStringLiteral("STComPort"));
            speed = ShownValue(d, "RGComSpeed");
            QCOMPARE(ShownValue(d, "CBAutoCheck"), 0);
            d.PressOk();
        }}));
        QCOMPARE(names, (QStringList{"COM5", "COM7"}));
        QCOMPARE(selected, QStringLiteral("COM5"));
        QCOMPARE(shown, QStringLiteral("COM5"));
        QCOMPARE(speed, 1); // 19.2kbps
        QCOMPARE(w.takeSetupLog(), QStringList{kFound});
        TTComXDlg &link = *w.window->Link();
        QCOMPARE(link.LinkMode, lmCOM);
        QCOMPARE(link.CommX1->PortNo, 5);
        QCOMPARE(link.CommX1->BitRate, 19200);
        QCOMPARE(w.window->Notebook1->currentIndex(), 0);
        QCOMPARE(w.window->CBCOMPort->currentText(), QStringLiteral("COM5"));
        QCOMPARE(w.window->CBSpeed->currentIndex(), 1);
        QVERIFY(!w.window->CBReOpen->isChecked());
        QVERIFY(!w.window->CBCOMPort->isEnabled() && !w.window->CBSpeed->isEnabled() && !w.window->BtReOpen->isEnabled());
        QVERIFY(w.askRomVersion());
    }

    void startWithoutAnswer_data()
    {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<QString>("logged");
        const DialogStep ok = [](qv5test::ModalDialog &d) { d.PressOk(); };
        QTest::newRow("reader at another speed") << QByteArray("ComPort=5\nComSpeed=1\n") << QList{ok} << kNotFound;
        QTest::newRow("port does not open")
            << QByteArray("ComPort=7\nComSpeed=0\n") << QList{ok, PortNotOpen(7)} << QStringLiteral("NG: Port Open");
    }
    void startWithoutAnswer()
    {
        QFETCH(QByteArray, option);
        QFETCH(QList<DialogStep>, steps);
        SerialWindow w(option, "COM5=PTY\nCOM7=/dev/null\n");
        ExpiringWaits expiring;
        QVERIFY(w.start(steps));
        QFETCH(QString, logged);
        QCOMPARE(w.takeSetupLog(), QStringList{logged});
        QVERIFY(w.window->Timer1->isActive()); // the program goes on
    }

    // "Auto Check": the listed ports at 9600, 19200 and 38400 until the reader answers;
    // the steps of the search are not logged.
    void autoCheckFindsTheReader()
    {
        SerialWindow w("ComPort=5\nComSpeed=1\n", "COM5=PTY\nCOM7=/dev/null\n");
        QVERIFY(w.start({[](qv5test::ModalDialog &d) {
            d.SetValue(QStringLiteral("CBAutoCheck"), 1);
            d.PressOk();
        }}));
        QCOMPARE(w.takeSetupLog(), (QStringList{"Find QV5 R/W ", "PORT:5", "Speed:19200", kFound}));
        QCOMPARE(w.window->Link()->CommX1->BitRate, 19200);
        QVERIFY(w.window->isEnabled());
        QVERIFY(w.askRomVersion());
    }

    // "Auto Check" reports a port that does not open once; the search goes on.
    void autoCheckReportsAPortOnce()
    {
        SerialWindow w("ComPort=3\nComSpeed=0\n", "COM3=/dev/null\nCOM5=PTY\n");
        MessageBoxes boxes;
        QVERIFY(w.start({[](qv5test::ModalDialog &d) {
            d.SetValue(QStringLiteral("CBAutoCheck"), 1);
            d.PressOk();
        }}));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("COM3がオープン出来ません!!")), qPrintable(boxes.texts[0]));
        QCOMPARE(w.takeSetupLog(), (QStringList{"Find QV5 R/W ", "PORT:5", "Speed:19200", kFound}));
    }

    // The port and speed "Auto Check" found are the panel's and the settings' from then on.
    void autoCheckSetsThePanelToWhatItFound()
    {
        SerialWindow w("ComPort=7\nComSpeed=1\n", "COM5=PTY\nCOM7=/dev/null\n");
        QVERIFY(w.start({[](qv5test::ModalDialog &d) {
            d.SetValue(QStringLiteral("CBAutoCheck"), 1);
            d.PressOk();
        }}));
        TQV5AppForm &win = *w.window;
        QCOMPARE(win.Link()->CommX1->BitRate, 19200);
        QCOMPARE(win.Option.ComPort, 5);
        QCOMPARE(win.Option.ComSpeed, 0);
        QCOMPARE(win.CBCOMPort->currentText(), QStringLiteral("COM5"));
        QCOMPARE(win.CBSpeed->currentIndex(), 1);
        win.CBReOpen->setChecked(true);
        win.BtReOpen->click(); // the panel as it stands finds the reader again
        QCOMPARE(w.takeSetupLog().last(), kFound);
    }

    void cancelAtTheStartEndsTheProgram()
    {
        SerialWindow w;
        QSignalSpy ended(w.window.get(), &TQV5AppForm::ProgramEnded);
        QVERIFY(w.start({Cancel()}));
        QCOMPARE(ended.size(), 1);
        QVERIFY(!w.window->Link());
    }

    // The start dialog preselects the first entry that contains "COM" + ComPort; the panel
    // selects only the entry equal to it.
    void preselectionByContainmentPanelByEquality()
    {
        QCOMPARE(FirstEntryContaining({"COM10", "COM1"}, QStringLiteral("COM1")), 0);
        QCOMPARE(FirstEntryContaining({"COM3", "COM4"}, QStringLiteral("COM1")), 0);
        QCOMPARE(FirstEntryContaining({}, QStringLiteral("COM1")), -1);

        SerialWindow w("ComPort=1\nComSpeed=0\n", "COM5=PTY\nCOM10=/dev/null\nCOM12=/dev/null\n");
        QString selected;
        QVERIFY(w.start({[&](qv5test::ModalDialog &d) {
            selected = d.Find<QListWidget>(QStringLiteral("LBComPort"))->currentItem()->text();
            d.Find<QListWidget>(QStringLiteral("LBComPort"))->setCurrentRow(0); // COM5
            d.PressOk();
        }}));
        QCOMPARE(selected, QStringLiteral("COM10"));
        w.window->SetComPanel(1, 2);
        QCOMPARE(w.window->CBCOMPort->count(), 3);
        QCOMPARE(w.window->CBCOMPort->currentIndex(), -1);
        QCOMPARE(w.window->CBSpeed->currentIndex(), 2);
        w.window->SetComPanel(10, 1);
        QCOMPARE(w.window->CBCOMPort->currentText(), QStringLiteral("COM10"));
    }

    // "再接続" reopens the port of the panel at its speed and asks for the reader.
    void panelReopens_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("comSpeed");
        QTest::addColumn<int>("bitRate");
        QTest::newRow("reader's port and speed") << "COM5" << 1 << kFound << 0 << 19200;
        QTest::newRow("another speed") << "COM5" << 2 << kNotFound << 2 << 38400;
        QTest::newRow("port does not open") << "COM7" << 0 << "NG: Port Open" << 1 << 9600;
    }
    void panelReopens()
    {
        QFETCH(QString, port);
        QFETCH(int, speedIndex);
        SerialWindow w("ComPort=5\nComSpeed=1\n", "COM5=PTY\nCOM7=/dev/null\n");
        {
            ExpiringWaits expiring; // the start at 9600 finds nothing
            QVERIFY(w.startOnTheIniPort());
        }
        w.takeSetupLog();
        TQV5AppForm &win = *w.window;
        win.CBReOpen->setChecked(true);
        QVERIFY(win.CBCOMPort->isEnabled() && win.CBSpeed->isEnabled() && win.BtReOpen->isEnabled());
        win.CBCOMPort->setCurrentIndex(win.CBCOMPort->findText(port));
        win.CBSpeed->setCurrentIndex(speedIndex);
        qv5test::ModalDriver driver;
        if (port == QLatin1String("COM7"))
            driver.Next(PortNotOpen(7));
        std::optional<ExpiringWaits> expiring;
        if (speedIndex != 1)
            expiring.emplace();
        win.BtReOpen->click();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        expiring.reset();
        QFETCH(QString, logged);
        QCOMPARE(w.takeSetupLog(), QStringList{logged});
        QTEST(win.Option.ComSpeed, "comSpeed");
        QTEST(win.Link()->CommX1->BitRate, "bitRate");
        QCOMPARE(win.Option.ComPort, port.mid(3).toInt());
        QVERIFY(!win.CBReOpen->isChecked());
        QVERIFY(!win.CBCOMPort->isEnabled() && !win.BtReOpen->isEnabled());
        QVERIFY(win.isEnabled());
    }

    // "再接続" with no port chosen says why and leaves the open port alone.
    void reconnectWithoutAPortSaysWhy()
    {
        SerialWindow w;
        QVERIFY(w.startOnTheIniPort());
        TQV5AppForm &win = *w.window;
        win.Memo1->Clear();
        win.CBReOpen->setChecked(true);
        win.CBCOMPort->setCurrentIndex(-1);
        win.BtReOpen->click();
        QCOMPARE(win.Memo1->Lines(), QStringList{QStringLiteral("再接続: COMポートが選ばれていません")});
        QVERIFY(win.Link()->IsPortOpen());
    }

    // 再接続 is one of the controls that send: while a wait runs it is ignored, so the link
    // is not closed and reopened under that wait.
    void reconnectWaitsForTheRunningExchange()
    {
        SerialWindow w;
        QVERIFY(w.startOnTheIniPort());
        TQV5AppForm &win = *w.window;
        win.CBReOpen->setChecked(true);
        win.Link()->IDNo = 0x5A; // another reader's ID: no answer
        QVERIFY(win.Link()->GetRomVerCmd() > 0);
        win.Memo1->Clear();
        QTimer::singleShot(0, &win, [&win] {
            win.BtReOpen->click();
            platform::SetTickOffsetForTest(3000); // then the wait runs out
        });
        QVERIFY(!win.Link()->WaitAck());
        platform::SetTickOffsetForTest(0);
        QCOMPARE(win.Memo1->Lines(), QStringList{QStringLiteral("レスポンス待ち　タイムオーバー")});
        QVERIFY(win.CBReOpen->isChecked()); // the click did nothing
    }

    // The command menus follow the last mode sent: the start's reader search and the panel's
    // reconnect, which disable and enable the window, leave them as they were.
    void commandMenusFollowTheLastMode()
    {
        SerialWindow w("ComPort=5\nComSpeed=0\n", "COM5=PTY\n", QStringLiteral("125"), 0x01); // reader scanning
        QVERIFY(w.startOnTheIniPort());
        TQV5AppForm &win = *w.window;
        QVERIFY(win.isEnabled());
        QCOMPARE(EnabledCommandMenus(win), QStringList{});
        const auto reconnect = [&win] {
            win.CBReOpen->setChecked(true);
            win.BtReOpen->click();
            return win.isEnabled() && !win.CBReOpen->isChecked();
        };
        win.Menus().Action(QStringLiteral("MnSetCmd1"))->trigger(); // F5
        QCOMPARE(EnabledCommandMenus(win), kAllCommandMenus);
        QVERIFY(reconnect());
        QCOMPARE(EnabledCommandMenus(win), kAllCommandMenus);
        win.Menus().Action(QStringLiteral("MnSetAuto1"))->trigger(); // F6
        QTRY_COMPARE(w.reader->operatingMode(), quint8(0x01));
        QCOMPARE(EnabledCommandMenus(win), QStringList{});
        QVERIFY(reconnect());
        QCOMPARE(EnabledCommandMenus(win), QStringList{});
        QVERIFY(win.Menus().Action(QStringLiteral("TBtSetATRMD"))->isChecked());
        QVERIFY(!win.Menus().Action(QStringLiteral("TBtSetConf"))->isEnabled());
    }

    // The reader's speed: its mode byte written, a restart, the port at the new speed.
    void readerSpeedChange_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("romVersion");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("comSpeed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("38.4kbps") << "Mn384kbps" << "125" << 38400 << 2 << false;
        QTest::newRow("9600bps") << "Gen_9600bps" << "125" << 9600 << 1 << false;
        QTest::newRow("38.4kbps on ROM 120") << "Mn384kbps" << "120" << 19200 << 0 << true;
        QTest::newRow("9600bps on ROM 120") << "Gen_9600bps" << "120" << 9600 << 1 << false;
    }
    void readerSpeedChange()
    {
        QFETCH(QString, item);
        QFETCH(QString, romVersion);
        QFETCH(int, speed);
        QFETCH(int, comSpeed);
        QFETCH(bool, refused);
        SerialWindow w("ComPort=5\nComSpeed=0\nPolingTime=5\n", "COM5=PTY\n", romVersion);
        QVERIFY(w.startOnTheIniPort());
        TTComXDlg &link = *w.window->Link();
        link.DousaModeSet(0x00, 0x00, w.reader->sysMode(), 0x0123, false); // the reader's polling time, not the INI's
        QVERIFY(link.WaitAck());
        w.takeSetupLog();
        const quint8 sysModeBefore = w.reader->sysMode();
        QVERIFY(w.run(item.toLatin1().constData()));
        QCOMPARE(w.reader->lastPollTimeWritten(), std::optional<quint16>(0x0123));
        QCOMPARE(w.reader->lineSpeed(), speed);
        QCOMPARE(w.window->Link()->CommX1->BitRate, speed);
        QCOMPARE(w.window->Option.ComSpeed, comSpeed);
        QCOMPARE(w.window->CBSpeed->currentIndex(), refused ? 1 : speedIndexOf(comSpeed));
        QCOMPARE(w.takeSetupLog(),
                 refused ? QStringList{QStringLiteral("このROMバージョンは対応していません")} : QStringList{});
        if (refused)
            QCOMPARE(w.reader->sysMode(), sysModeBefore);
        else
            QCOMPARE(w.reader->sysMode() & 0x3F, sysModeBefore & 0x3F);
        QVERIFY(w.window->Link()->IsPortOpen());
        QVERIFY(w.askRomVersion());
    }

    // Closing the main window once the speed change has written the mode byte: the change
    // ends there, sending no restart, and the program ends.
    void closeDuringTheSpeedChangeEndsIt()
    {
        SerialWindow w;
        QVERIFY(w.startOnTheIniPort());
        QVERIFY(!w.reader->lastPollTimeWritten());
        QSignalSpy ended(w.window.get(), &TQV5AppForm::ProgramEnded);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!w.reader->lastPollTimeWritten())
                return;
            closer.stop();
            w.window->close();
        });
        closer.start(1);
        QVERIFY(w.run("Mn384kbps"));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(w.window->Link(), nullptr);
        QCOMPARE(w.reader->lineSpeed(), 19200); // not restarted
    }

    // "ポートチェック": COM1 to COM10 at each speed; a port that does not open is passed by.
    void portCheckFindsTheReader()
    {
        SerialWindow w("ComPort=2\nComSpeed=0\n", "COM1=/dev/null\nCOM2=PTY\n");
        QVERIFY(w.startOnTheIniPort());
        w.takeSetupLog();
        w.window->CBSpeed->setCurrentIndex(-1);
        QVERIFY(w.run("MnChkPort", {PortNotOpen(1)}));
        QCOMPARE(w.takeSetupLog(),
                 (QStringList{"------- Check QV5 R/W ---------- ", "------- しばらくお待ちください ---------- ",
                              "Check PORT:1", "Check PORT:2", "Find QV5 R/W ", "PORT:2", "Speed:19200"}));
        QCOMPARE(w.window->Option.ComPort, 2);
        QCOMPARE(w.window->Option.ComSpeed, 0);
        QCOMPARE(w.window->CBCOMPort->currentText(), QStringLiteral("COM2"));
        QCOMPARE(w.window->CBSpeed->currentIndex(), 1);
    }

    void portCheckWithoutReader()
    {
        QByteArray ports;
        for (int n = 1; n <= 10; ++n)
            ports += n == 5 ? QByteArray("COM5=PTY\n") : "COM" + QByteArray::number(n) + "=/dev/null\n";
        SerialWindow w("ComPort=5\nComSpeed=0\n", ports);
        QVERIFY(w.startOnTheIniPort());
        w.takeSetupLog();
        w.pty->close(); // COM5 is gone as well
        QList<DialogStep> boxes;
        QStringList expected{"------- Check QV5 R/W ---------- ", "------- しばらくお待ちください ---------- "};
        for (int n = 1; n <= 10; ++n) {
            boxes.append(PortNotOpen(n));
            expected.append(QStringLiteral("Check PORT:%1").arg(n));
        }
        expected.append(QStringLiteral("Not Find QV5 R/W "));
        QVERIFY(w.run("MnChkPort", boxes));
        QCOMPARE(w.takeSetupLog(), expected);
        QCOMPARE(w.window->CBSpeed->currentIndex(), -1);
        QCOMPARE(w.window->CBCOMPort->currentIndex(), -1);
    }

    // A USB serial adapter is listed without any INI entry and remembered there; when it
    // is unplugged the link says so once and closes the port, and "再接続" opens it again
    // once it is back.
    void usbAdapterListedAndReopenedAfterUnplug()
    {
        SerialWindow w("ComPort=1\nComSpeed=0\n", "");
        w.plugAsUsbAdapter();
        QStringList names;
        QVERIFY(w.start({[&](qv5test::ModalDialog &d) {
            names = listed(d);
            d.PressOk();
        }}));
        QCOMPARE(names, QStringList{"COM1"});
        QCOMPARE(w.takeSetupLog(), QStringList{kFound});
        QCOMPARE(IniFile(w.window->IniPath).ReadString("SerialPorts", "COM1", QString()),
                 w.window->SerialPorts.Roots.dev + "/serial/by-id/usb-QV5_Reader_0001-if00-port0");
        TQV5AppForm &win = *w.window;

        w.pty->hangUp();
        QVERIFY(QTest::qWaitFor([&] { return !win.Link()->IsPortOpen(); }, 5000));
        QCOMPARE(win.Link()->fConnected, 0);
        const QString lost = QStringLiteral("COM1 が切断されました");
        QCOMPARE(win.Memo1->Lines().count(lost), 1);

        QVERIFY(w.pty->plugIn());
        win.CBReOpen->setChecked(true);
        win.CBCOMPort->setCurrentIndex(win.CBCOMPort->findText(QStringLiteral("COM1")));
        win.CBSpeed->setCurrentIndex(1);
        win.BtReOpen->click();
        QCOMPARE(w.takeSetupLog(), QStringList{kFound});
        QVERIFY(win.Link()->IsPortOpen());
        QVERIFY(w.askRomVersion());
    }

    // With a read-only INI file, unplugging adapter A leaves its number to it: "再接続" on
    // that number does not open adapter B, which keeps its own number.
    void reconnectNeverOpensAnotherAdapter()
    {
        SerialWindow w("ComPort=1\nComSpeed=0\n", "");
        qv5sim::ReaderOptions options;
        options.tags.clear();
        qv5sim::ReaderDevice readerB(options);
        qv5sim::PtyTransport lineB(&readerB);
        QVERIFY(lineB.open());
        const QString byIdA = QStringLiteral("usb-QV5_Reader_000A-if00-port0");
        w.plugAsUsbAdapter(w.pty.get(), QStringLiteral("ttyUSB0"), byIdA);
        w.plugAsUsbAdapter(&lineB, QStringLiteral("ttyUSB1"), QStringLiteral("usb-QV5_Reader_000B-if00-port0"));
        QVERIFY(QFile::setPermissions(w.window->IniPath, QFile::ReadOwner));
        QStringList names;
        QVERIFY(w.start({[&](qv5test::ModalDialog &d) {
            names = listed(d);
            d.PressOk(); // COM1: adapter A
        }}));
        QCOMPARE(names, (QStringList{"COM1", "COM2"}));
        TQV5AppForm &win = *w.window;
        const QString unstored = win.IniPath + QStringLiteral(": COM port numbers cannot be stored");
        const auto saidUnstored = [&] {
            const QStringList lines = win.Memo1->Lines();
            return std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(unstored); });
        };
        QCOMPARE(saidUnstored(), 1);
        QCOMPARE(w.takeSetupLog(), QStringList{kFound});

        w.pty->hangUp(); // A is unplugged
        QFile::remove(win.SerialPorts.Roots.dev + QStringLiteral("/serial/by-id/") + byIdA);
        QVERIFY(QTest::qWaitFor([&] { return !win.Link()->IsPortOpen(); }, 5000));
        const auto reconnect = [&](const QList<DialogStep> &boxes) {
            win.CBReOpen->setChecked(true);
            qv5test::ModalDriver driver;
            for (const DialogStep &box : boxes)
                driver.Next(box);
            win.BtReOpen->click();
            QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        };
        QCOMPARE(win.CBCOMPort->currentText(), QStringLiteral("COM1"));
        reconnect({PortNotOpen(1)});
        QCOMPARE(w.takeSetupLog(), QStringList{"NG: Port Open"});
        win.SetComPanel(1, 0);
        QCOMPARE(win.CBCOMPort->count(), 1);
        QCOMPARE(win.CBCOMPort->itemText(0), QStringLiteral("COM2"));

        QVERIFY(w.pty->plugIn()); // A is back, at another device
        w.plugAsUsbAdapter(w.pty.get(), QStringLiteral("ttyUSB2"), byIdA);
        win.SetComPanel(1, 0);
        QCOMPARE(win.CBCOMPort->currentText(), QStringLiteral("COM1"));
        reconnect({});
        QCOMPARE(w.takeSetupLog(), QStringList{kFound});
        QCOMPARE(saidUnstored(), 0); // said once only
        QCOMPARE(win.Link()->CommX1->DeviceName(), win.SerialPorts.Roots.dev + QStringLiteral("/serial/by-id/") + byIdA);
    }

    // A port above COM10: "COMポートの設定..." shows and keeps it, "ポートチェック" reaches it.
    void portsAboveTen()
    {
        SerialWindow w("ComPort=12\nComSpeed=0\n", "COM12=PTY\n");
        QVERIFY(w.startOnTheIniPort());
        w.takeSetupLog();
        QString chosen;
        QVERIFY(w.run("MnSetCOMPort", {[&](qv5test::ModalDialog &d) {
            const auto *group = d.Find<TRadioGroup>(QStringLiteral("RGSetPort"));
            chosen = group->Button(group->ItemIndex())->text();
            d.PressOk();
        }}));
        QCOMPARE(chosen, QStringLiteral("COM12"));
        QCOMPARE(w.window->Link()->CommX1->PortNo, 12);
        QCOMPARE(w.window->Option.ComPort, 12);
        QVERIFY(w.askRomVersion());

        QList<DialogStep> boxes;
        QStringList expected{"------- Check QV5 R/W ---------- ", "------- しばらくお待ちください ---------- "};
        for (int n = 1; n <= 10; ++n) {
            boxes.append(PortNotOpen(n));
            expected.append(QStringLiteral("Check PORT:%1").arg(n));
        }
        expected << "Check PORT:12" << "Find QV5 R/W " << "PORT:12" << "Speed:19200";
        QVERIFY(w.run("MnChkPort", boxes));
        QCOMPARE(w.takeSetupLog(), expected);
        QCOMPARE(w.window->Option.ComPort, 12);
    }

    // Beside the box of a port that does not open, the log says which device and why.
    void portThatDoesNotOpenSaysWhy()
    {
        SerialWindow w("ComPort=5\nComSpeed=0\n", "COM5=PTY\nCOM7=/dev/qv5-no-such-tty\n");
        QVERIFY(w.startOnTheIniPort());
        w.window->Memo1->Clear();
        QVERIFY(w.run("MnSetCOMPort", {[](qv5test::ModalDialog &d) {
                                           d.Find<TRadioGroup>(QStringLiteral("RGSetPort"))->SetItemIndex(6); // COM7
                                           d.PressOk();
                                       },
                                       PortNotOpen(7)}));
        QCOMPARE(w.window->Memo1->Lines(), QStringList{"/dev/qv5-no-such-tty: No such file or directory"});
    }

    // Nothing chosen in "COMポートの設定" keeps the port (no COM0).
    void portDialogWithoutChoiceKeepsThePort()
    {
        SerialWindow w("ComPort=5\nComSpeed=0\n", "COM5=PTY\n");
        QVERIFY(w.startOnTheIniPort());
        QVERIFY(w.run("MnSetCOMPort", {[&](qv5test::ModalDialog &d) {
            d.Find<TRadioGroup>(QStringLiteral("RGSetPort"))->SetItemIndex(-1);
            d.PressOk();
        }}));
        QCOMPARE(w.window->Link()->CommX1->PortNo, 5);
        QCOMPARE(w.window->Option.ComPort, 5);
        QVERIFY(w.askRomVersion());
    }

    // Started in USB mode with no device: the TCP/IP settings, "NG : TSPTUsbC1" (its
    // whole title shown), then the choice; "ＣＯＭポート" goes on over the serial port, the
    // others end the program, a failed "再試行" after saying why.
    void usbStartWithoutDevice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("ends");
        QTest::newRow("再試行") << "BtRetry" << true;
        QTest::newRow("ＣＯＭポート") << "BtCom" << false;
        QTest::newRow("キャンセル") << "CancelBtn" << true;
    }
    void usbStartWithoutDevice()
    {
        QFETCH(QString, button);
        QFETCH(bool, ends);
        SerialWindow w("ComPort=5\nComSpeed=0\nTCPPort=0\n", "COM5=PTY\n[USB]\nVendorID=fffe\nProductID=fffe\n");
        QSignalSpy ended(w.window.get(), &TQV5AppForm::ProgramEnded);
        QString message, caption, label, why;
        int titleRoom = 0, boxWidth = 0;
        QList<DialogStep> steps{[](qv5test::ModalDialog &d) { d.PressOk(); },
                                [&](qv5test::ModalDialog &d) {
                                    message = d.MessageText();
                                    titleRoom = TitleBarWidth(*d.Widget());
                                    boxWidth = d.Widget()->width();
                                    d.PressOk();
                                },
                                [&](qv5test::ModalDialog &d) {
                                    caption = d.Widget()->windowTitle();
                                    label = d.Text(QStringLiteral("Label1"));
                                    d.Press(button);
                                }};
        if (button == QLatin1String("BtRetry"))
            steps.append([&](qv5test::ModalDialog &d) {
                why = d.MessageText();
                d.PressOk();
            });
        QVERIFY(w.start(steps, lmUSB));
        QCOMPARE(message, QStringLiteral("NG : TSPTUsbC1"));
        QVERIFY2(boxWidth >= titleRoom, qPrintable(QStringLiteral("%1 < %2").arg(boxWidth).arg(titleRoom)));
        QCOMPARE(caption, QStringLiteral("ポートのチェック"));
        QCOMPARE(label, QStringLiteral("ポートが開けません！！"));
        const QString notFound = QStringLiteral("No matching USB device found (VendorID fffe, ProductID fffe from the INI file)");
        QVERIFY(w.window->Memo1->Lines().contains(notFound));
        if (button == QLatin1String("BtRetry"))
            QCOMPARE(why, QStringLiteral("USBのリーダーを開けません。プログラムを終了します。\n\n") + notFound);
        if (ends) {
            QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 5000));
            return;
        }
        QVERIFY(ended.isEmpty());
        QCOMPARE(w.window->Link()->LinkMode, lmCOM);
        QCOMPARE(w.window->Notebook1->currentIndex(), 0);
        const QStringList log = w.window->Memo1->Lines();
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &line) {
            return line.startsWith(QLatin1String("Failed to GetUsbDeviceFileName["));
        }));
        QVERIFY(w.askRomVersion());
    }

private:
    static int speedIndexOf(int comSpeed) { return comSpeed == 1 ? 0 : comSpeed == 0 ? 1 : 2; }
};

QTEST_MAIN(MainSerialTest)
#include "tst_mainserial.moc"
