// The network board's dialogues run from the main window against the simulated board: one
// at a time, ended by closing the window, and the port check that leaves the board at the
// speed it had when no speed finds the reader.
#include "MainWindowRig.h"

#include "BoardConsole.h"
#include "dialogs/Guage1Dlg.h"
#include "nettools/NetToolsCommands.h"
#include "nettools/TelNetCont1Dlg.h"

#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The main window with the board: its console and the reader's port at one address.
struct BoardWindow : MainWindowRig {
    qv5sim::BoardConsole console;
    qv5sim::TcpServerTransport consolePort{&console};
    std::unique_ptr<qv5sim::TcpServerTransport> readerPort;
    int consoleConnections = 0;
    int readerConnections = 0;
    QByteArray readerGot;  // what reached the reader's port
    QByteArray consoleGot; // what reached the console, over every session

    explicit BoardWindow(qv5sim::BoardOptions options = {}) : console(std::move(options)) {}

    bool begin()
    {
        wire = StartedWindow::Wire::Tcp;
        if (!MainWindowRig::start() || !consolePort.listen(QHostAddress::LocalHost, 0))
            return false;
        readerPort = std::make_unique<qv5sim::TcpServerTransport>(reader.get());
        QObject::connect(readerPort.get(), &qv5sim::Transport::connected, [this] { ++readerConnections; });
        QObject::connect(readerPort.get(), &qv5sim::Transport::received, [this](const QByteArray &b) { readerGot += b; });
        QObject::connect(&consolePort, &qv5sim::Transport::connected, [this] { ++consoleConnections; });
        QObject::connect(&consolePort, &qv5sim::Transport::received, [this](const QByteArray &b) { consoleGot += b; });
        window->NetTools().TelnetPort = consolePort.port();
        return readerPort->listen(QHostAddress::LocalHost, 0) && run("MnSetCmd1"); // command mode
    }

    // "LAN接続の設定" in client mode, to the reader's port of the board.
    DialogStep lanSettings()
    {
        return [this](qv5test::ModalDialog &d) {
            QCOMPARE(d.Widget()->objectName(), QStringLiteral("SetTCPIPDlg"));
            for (const auto &[field, octet] : {std::pair{"EdTCPIP1_1", "127"}, {"EdTCPIP1_2", "0"}, {"EdTCPIP1_3", "0"},
                                               {"EdTCPIP1_4", "1"}})
                QVERIFY(d.SetText(QString::fromLatin1(field), QString::fromLatin1(octet)));
            QVERIFY(d.SetValue("EdTCPServPort", readerPort->port()));
            d.PressOk();
        };
    }

    // The TCP/IP port check with the reader silent: each wait for its answer runs out at
    // once. log: the main log of the check.
    bool portCheckWithSilentReader(QStringList &log)
    {
        silenceReader();
        bool asked = false;
        QObject::connect(readerPort.get(), &qv5sim::Transport::received, [&] { asked = true; });
        QTimer expire;
        std::uint32_t offset = 0;
        QObject::connect(&expire, &QTimer::timeout, [&] {
            if (asked && window->Link()->IsPortOpen()) {
                asked = false;
                platform::SetTickOffsetForTest(offset += 2500);
            }
        });
        expire.start(1);
        takeLog();
        const bool ran = run("MnChkPort", {lanSettings()});
        log = takeLog();
        return ran;
    }

    // The reader's port is gone and the link waits (outside any console session) for it.
    bool inRefusedLinkWait() const
    {
        TTComXDlg *link = window->Link();
        return !readerPort && link && link->ExchangeRunning() && !window->findChild<TTelNetCont1Dlg *>();
    }

    // Runs what once the console has been asked item, as the board answers it: before the
    // answer can reach the program. The item must be one the board answers.
    void whenAsked(const QString &item, std::function<void()> what)
    {
        auto *watch = new QObject(window.get());
        QObject::connect(&consolePort, &qv5sim::Transport::sent, watch, [this, watch, item, what = std::move(what)] {
            if (!console.lines().contains(item))
                return;
            const std::function<void()> run = what; // the connection and its copy go now
            QObject::disconnect(&consolePort, nullptr, watch, nullptr);
            watch->deleteLater();
            run();
        });
    }
};

// Closes the main window once ready() holds and it waits for the link (its wait box shows).
// A close the window keeps putting off (ten close events) makes the user cancel the wait,
// so that the test ends either way; cancelled tells whether that was needed.
class CloseInConnectWait : public QObject {
public:
    CloseInConnectWait(TQV5AppForm &window, std::function<bool()> ready) : window_(window), ready_(std::move(ready))
    {
        window_.installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, &CloseInConnectWait::step);
        timer_.start(1);
    }
    bool cancelled = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        closeEvents_ += e->type() == QEvent::Close ? 1 : 0;
        return false;
    }

private:
    void step()
    {
        auto *box = window_.findChild<TGuage1Dlg *>();
        if (!box || !box->isVisible() || !ready_())
            return;
        if (closeEvents_ == 0) {
            window_.close();
        } else if (closeEvents_ >= 10) {
            cancelled = true;
            timer_.stop();
            box->Button1->click();
        }
    }

    TQV5AppForm &window_;
    std::function<bool()> ready_;
    QTimer timer_;
    int closeEvents_ = 0;
};

} // namespace

class BoardWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::SetTickOffsetForTest(0); }

    // While the board's settings are read (slowly), "ネットワークボードの設定値..." and F5 are
    // ignored: no second LAN dialog, no second console session, nothing to the reader.
    void dialogueRunsOneAtATime()
    {
        qv5sim::BoardOptions options;
        options.answerDelayMs = 30;
        BoardWindow rig(options);
        QVERIFY(rig.begin());
        bool tried = false;
        rig.whenAsked("l_pt", [&] {
            tried = true;
            for (const char *item : {"MnTelnet1", "MnSetCmd1", "MnTelnet1"})
                rig.window->Menus().Action(QString::fromLatin1(item))->trigger();
        });
        QString second;
        const int readerBytesBefore = int(rig.readerGot.size());
        QVERIFY(rig.run("MnTelnet1", {rig.lanSettings(), [&](qv5test::ModalDialog &d) {
                                          second = d.Widget()->objectName();
                                          d.PressCancel();
                                      }}));
        QVERIFY(tried);
        QCOMPARE(second, QStringLiteral("ParaSet1Dlg"));
        QCOMPARE(rig.consoleConnections, 1);
        QCOMPARE(rig.console.lines(), (QStringList{"", "madr", "l_ip", "l_pt", "f_ip", "f_pt", "mask", "conn", "bps",
                                                   "timv", "keep", "timr"}));
        QCOMPARE(rig.readerGot.size(), readerBytesBefore); // no mode request reached the reader
    }

    // Closing the main window while the board's settings are read ends the dialogue at once:
    // no further item is asked, no settings dialog shows, nothing is written and the link is
    // not opened again; the program then ends.
    void closeEndsTheDialogueAtOnce()
    {
        qv5sim::BoardOptions options;
        options.answerDelayMs = 30;
        BoardWindow rig(options);
        QVERIFY(rig.begin());
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        rig.whenAsked("l_ip", [&] { rig.window->close(); });
        QVERIFY(rig.run("MnTelnet1", {rig.lanSettings()}));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(rig.console.lines(), (QStringList{"", "madr", "l_ip"}));
        QCOMPARE(rig.readerConnections, 1); // the LAN settings' connection only
        QCOMPARE(rig.console.saved(), qv5sim::BoardConsole::defaultValues());
    }

    // Closing the main window while the port check or the speed change waits for the link
    // to connect (the reader's port has gone away after the board's speed was read) ends the
    // program without touching the link the close took away.
    void closeDuringThePortCheckConnectWait_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("port check") << "MnChkPort";
        QTest::newRow("speed change") << "Gen_192kbps";
    }
    void closeDuringThePortCheckConnectWait()
    {
        QFETCH(QString, item);
        BoardWindow rig;
        QVERIFY(rig.begin());
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        rig.whenAsked("bps", [&] { rig.readerPort.reset(); }); // every later connection is refused
        const ExpiringWaits expire([&] { return rig.inRefusedLinkWait(); }); // it gives up at once
        const CloseInConnectWait closer(*rig.window, [&] { return !rig.readerPort; }); // after the speed
        QVERIFY(rig.run(qPrintable(item), {rig.lanSettings()}));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(rig.window->Link(), nullptr);
    }

    // The port check waits for the link between its speed trials on the board (the reader's
    // port refuses): "ネットワークボードの設定値..." and the port check itself, chosen
    // meanwhile, start no second dialogue with the board.
    void portCheckRunsAloneBetweenItsTrials()
    {
        BoardWindow rig;
        QVERIFY(rig.begin());
        QStringList shown; // the dialogs that showed after the LAN settings of the check
        bool tried = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *box = rig.window->findChild<TGuage1Dlg *>();
            if (rig.readerPort || !box || !box->isVisible())
                return; // not yet in a connect wait between the trials
            if (!tried) {
                tried = true;
                for (const char *item : {"MnTelnet1", "MnChkPort"}) {
                    qv5test::ModalDriver driver; // cancels the LAN settings of a second dialogue
                    driver.Next([&](qv5test::ModalDialog &d) {
                        shown << d.Widget()->objectName();
                        d.PressCancel();
                    }, 200);
                    rig.window->Menus().Action(QString::fromLatin1(item))->trigger();
                }
                return;
            }
            box->Button1->click(); // the user gives up this trial's wait
        });
        const ExpiringWaits expire([&] { return rig.inRefusedLinkWait(); }); // it gives up at once
        const DialogStep lan = rig.lanSettings();
        QVERIFY(rig.run("MnChkPort", {[&](qv5test::ModalDialog &d) {
                            lan(d);
                            rig.whenAsked("bps", [&] { rig.readerPort.reset(); });
                            user.start(1);
                        }}));
        QVERIFY(tried);
        QCOMPARE(shown, QStringList());
    }

    // Closing the main window while the link itself waits to connect, as the port check
    // reopens it after a trial on the board (the reader's port refuses, no wait box shows):
    // that wait ends at once on the close, as every other wait does, and the program ends.
    void closeEndsTheLinksOwnConnectWait()
    {
        BoardWindow rig;
        QVERIFY(rig.begin());
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        rig.whenAsked("bps", [&] { rig.readerPort.reset(); }); // every later connection is refused
        const auto inLinksOwnWait = [&] {
            const auto *box = rig.window ? rig.window->findChild<TGuage1Dlg *>() : nullptr;
            return rig.inRefusedLinkWait() && !(box && box->isVisible());
        };
        bool closed = false;
        bool stillWaiting = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (closed) {
                stillWaiting = stillWaiting || inLinksOwnWait(); // the first look after the close
                user.stop();
                return;
            }
            if (!inLinksOwnWait())
                return;
            closed = true;
            rig.window->close();
        });
        user.start(1);
        QVERIFY(rig.run("MnChkPort", {rig.lanSettings()}));
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(closed);
        QVERIFY(!stillWaiting);
    }

    // Closing the main window while the board dialogue waits for its LAN connection (the
    // reader's port refuses) ends the program at once, as it did before the dialogue held
    // the exchange guard; it does not wait for the user to cancel the connect wait.
    void closeDuringTheDialoguesConnectWait()
    {
        BoardWindow rig;
        QVERIFY(rig.begin());
        QSignalSpy ended(rig.window.get(), &TQV5AppForm::ProgramEnded);
        std::unique_ptr<CloseInConnectWait> closer;
        const ExpiringWaits expiring; // the link's own connect wait gives up at once
        const DialogStep lan = rig.lanSettings();
        QVERIFY(rig.run("MnTelnet1", {[&](qv5test::ModalDialog &d) {
                            lan(d);
                            rig.readerPort.reset(); // from now on the reader's port refuses
                            closer = std::make_unique<CloseInConnectWait>(*rig.window, [] { return true; });
                        }}));
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!closer->cancelled);
        QCOMPARE(rig.consoleConnections, 0);
    }

    // No speed finds the reader, and the board's first "bps" answer cannot be read: the
    // speed the board then reports is the one the check itself set, not the board's own,
    // so it is not "given back" as the board's speed.
    void portCheckRestoresOnlyASpeedReadBeforeItsOwnWrites()
    {
        qv5sim::BoardOptions options;
        options.values = {{QStringLiteral("bps"), QStringLiteral("15")}}; // 9600 bit/s
        options.answers = {{QStringLiteral("bps"), QStringLiteral("?")}};  // the first read only
        BoardWindow rig(options);
        QVERIFY(rig.begin());
        QObject::connect(&rig.consolePort, &qv5sim::Transport::received, [&] {
            if (rig.consoleGot.contains("save"))
                rig.console.options().answers.clear();
        });
        QStringList log;
        QVERIFY(rig.portCheckWithSilentReader(log));
        QVERIFY2(log.contains("Not Find QV5 R/W "), qPrintable(log.join('|')));
        QVERIFY2(!log.contains("ネットワークボードの通信スピードを元に戻しました: 19.2kbps"), qPrintable(log.join('|')));
        QVERIFY2(rig.console.saved().value("bps") == QStringLiteral("15")
                     || !log.filter(QStringLiteral("元に戻せ")).isEmpty(),
                 qPrintable(log.join('|')));
    }

    // The TCP/IP port check with a reader that does not answer: every speed is tried on the
    // board, and then the board gets back, saved, the speed it had.
    void portCheckLeavesTheBoardAtItsSpeed()
    {
        qv5sim::BoardOptions options;
        options.values = {{QStringLiteral("bps"), QStringLiteral("15")}}; // 9600 bit/s
        BoardWindow rig(options);
        QVERIFY(rig.begin());
        QStringList log;
        QVERIFY(rig.portCheckWithSilentReader(log));
        QVERIFY2(log.contains("Not Find QV5 R/W "), qPrintable(log.join('|')));
        QVERIFY2(log.contains("ネットワークボードの通信スピードを元に戻しました: 9600bps"), qPrintable(log.join('|')));
        QStringList speedsSet;
        for (const auto &m : QRegularExpression("bps=\\d+").globalMatch(QString::fromLatin1(rig.consoleGot)))
            speedsSet << m.captured();
        QCOMPARE(speedsSet, (QStringList{"bps=16", "bps=15", "bps=17", "bps=15"}));
        QCOMPARE(rig.console.value("bps"), QStringLiteral("15"));
        QCOMPARE(rig.console.saved().value("bps"), QStringLiteral("15"));
    }
};

QTEST_MAIN(BoardWindowTest)
#include "tst_boardwindow.moc"
