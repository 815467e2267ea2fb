// The network board's settings over telnet, against the simulated board console.
#include "BoardRig.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "nettools/NetBoardText.h"
#include "nettools/TelNetCont1Dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using Octets6 = std::array<int, 6>;
using Octets4 = std::array<int, 4>;
using Octets3 = std::array<int, 3>;
Q_DECLARE_METATYPE(Octets6)
Q_DECLARE_METATYPE(Octets3)
Q_DECLARE_METATYPE(std::optional<Octets4>)

namespace {

const QStringList kReadLines{"", "madr", "l_ip", "l_pt", "f_ip", "f_pt", "mask", "conn", "bps", "timv", "keep", "timr"};
const QStringList kReadLog{"MACアドレス　OK!!", "IPアドレス　OK!!", "Port値　OK!!", "IPアドレス(接続先)　OK!!",
                           "Port値(接続先)　OK!!", "マスク長　OK!!", "自動接続　OK!!", "通信スピード(RS232C)　OK!!",
                           "送信タイミング　OK!!", "Keep　OK!!", "timr　OK!!"};

// Runs every telnet wait out while when() holds, by moving the tick on.
class TickExpiry {
public:
    explicit TickExpiry(std::function<bool()> when)
        : when_(std::move(when))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (when_())
                platform::SetTickOffsetForTest(offset_ += 1500);
        });
        timer_.start(1);
    }

private:
    std::function<bool()> when_;
    QTimer timer_;
    std::uint32_t offset_ = 0;
};

QString octets(const std::array<TFmtEdit *, 4> &fields)
{
    QStringList parts;
    for (TFmtEdit *f : fields)
        parts << f->GetText();
    return parts.join(u'.');
}

// A board console over a real socket whose answer to each command line (given the lines
// so far, the last one just taken) the test writes; it logs in with "ZUQ".
class FakeConsole {
public:
    explicit FakeConsole(std::function<QByteArray(const QStringList &lines)> answer)
        : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            board = server_.nextPendingConnection();
            board->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            board->write("\r\nPASSWORD:");
            QObject::connect(board, &QTcpSocket::readyRead, [this] { take(board->readAll()); });
        });
    }
    quint16 port() const { return server_.serverPort(); }

    QTcpSocket *board = nullptr;
    QStringList lines;

private:
    void take(const QByteArray &bytes)
    {
        for (char b : bytes) {
            if (b != '\n') {
                line_ += b;
                continue;
            }
            const QByteArray got = line_.endsWith('\r') ? line_.chopped(1) : line_;
            line_.clear();
            lines << QString::fromLatin1(got);
            board->write(got == "ZUQ" ? QByteArray("\r\n") : answer_(lines));
        }
    }

    QTcpServer server_;
    QByteArray line_;
    std::function<QByteArray(const QStringList &lines)> answer_;
};

} // namespace

class NetToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void hexStrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("upper") << "5E" << 0x5E;
        QTest::newRow("lower") << "ff" << 255;
        QTest::newRow("other char counts 0") << "1g" << 0x10;
        QTest::newRow("long") << "7FFFFFFF" << 0x7FFFFFFF;
    }
    void hexStrToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(HexStrToInt(text), value);
    }

    void splitMacAddr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Octets6>("octets");
        QTest::newRow("lower case") << "0a-1b-2c-3d-4e-5f" << Octets6{10, 27, 44, 61, 78, 95};
        QTest::newRow("dots") << "02.5E.7A.00.00.01" << Octets6{2, 0x5E, 0x7A, 0, 0, 1};
        QTest::newRow("no delimiter") << "0a1b2c3d4e5f" << Octets6{};
        QTest::newRow("four delimiters") << "0a-1b-2c-3d-4e" << Octets6{};
        QTest::newRow("leading delimiter only") << "-0a1b2c3d4e5f" << Octets6{};
    }
    void splitMacAddr()
    {
        QFETCH(QString, text);
        QFETCH(Octets6, octets);
        QCOMPARE(SplitMacAddr(text), octets);
    }

    void splitIPAddr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Octets4>>("octets");
        QTest::newRow("dotted") << "192.168.10.200" << std::optional<Octets4>(Octets4{192, 168, 10, 200});
        QTest::newRow("two dots") << "192.168.10" << std::optional<Octets4>(Octets4{});
        QTest::newRow("not a number") << "192.x.10.200" << std::optional<Octets4>();
        QTest::newRow("empty first part") << ".1.2.3" << std::optional<Octets4>(Octets4{});
    }
    void splitIPAddr()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Octets4>, octets);
        QCOMPARE(SplitIPAddr(text), octets);
    }

    // The answer to "mask": the line after its echo; whole lines before the echo are stray,
    // and a second answer after it makes the answer unsure.
    void answerAfterEcho_data()
    {
        QTest::addColumn<QByteArray>("rx");
        QTest::addColumn<QStringList>("stray");
        QTest::addColumn<QString>("line"); // "-": none yet
        QTest::addColumn<QString>("value"); // "-": none
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("doubtful");
        const QStringList none;
        QTest::newRow("answer") << QByteArray("mask\r\n>16\r\n") << none << ">16" << "16" << none << false;
        QTest::newRow("answer not ended yet") << QByteArray("mask\r\n>16") << none << "-" << "-" << none << false;
        QTest::newRow("echo not ended yet") << QByteArray(">3335\r\nmask") << QStringList{">3335"} << "-" << "-" << none
                                            << false;
        QTest::newRow("a repeated line first") << QByteArray(">3335\r\nmask\r\n>16\r\n") << QStringList{">3335"}
                                               << ">16" << "16" << none << false;
        QTest::newRow("echo after a prompt") << QByteArray(">mask\r\n>16\r\n") << none << ">16" << "16" << none << false;
        QTest::newRow("no answer after the echo") << QByteArray("mask\r\nLINK UP\r\n>16\r\n") << none << "LINK UP" << "-"
                                                  << QStringList{">16"} << false;
        QTest::newRow("empty answer") << QByteArray("mask\r\n>\r\n") << none << ">" << "" << none << false;
        QTest::newRow("name inside another line") << QByteArray(">masked\r\nxmask\r\n") << QStringList{">masked", "xmask"}
                                                  << "-" << "-" << none << false;
        QTest::newRow("LF ends lines") << QByteArray("mask\n>16\n") << none << ">16" << "16" << none << false;
        QTest::newRow("LF CR ends lines") << QByteArray("mask\n\r>16\n\r") << none << ">16" << "16" << none << false;
        QTest::newRow("CR NUL ends lines") << QByteArray("mask\r\0>16\r\0", 12) << none << ">16" << "16" << none << false;
        QTest::newRow("a second answer after it") << QByteArray("mask\r\n>3335\r\n>16\r\n") << none << ">3335" << "3335"
                                                  << QStringList{">16"} << true;
        QTest::newRow("the same answer twice") << QByteArray("mask\r\n>16\r\n>16\r\n") << none << ">16" << "16"
                                               << QStringList{">16"} << false;
        QTest::newRow("a notice after it") << QByteArray("mask\r\n>16\r\nLINK UP\r\n") << none << ">16" << "16"
                                           << QStringList{"LINK UP"} << false;
        QTest::newRow("a bare prompt after it") << QByteArray("mask\r\n>16\r\n>\r\n") << none << ">16" << "16"
                                                << QStringList{">"} << false;
    }
    void answerAfterEcho()
    {
        QFETCH(QByteArray, rx);
        QFETCH(QStringList, stray);
        QFETCH(QString, line);
        QFETCH(QString, value);
        QFETCH(QStringList, after);
        QFETCH(bool, doubtful);
        const EchoedAnswer answer = AnswerAfterEcho(rx, "mask");
        QCOMPARE(answer.stray, stray);
        QCOMPARE(answer.line.value_or("-"), line);
        QCOMPARE(answer.Value().value_or("-"), value);
        QCOMPARE(answer.after, after);
        QCOMPARE(answer.Doubtful(), doubtful);
    }

    // The console logs in with the terminal type "dumb" and the password.
    void consoleLogsIn()
    {
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port());
        QVERIFY(telnet.ConnectError().isEmpty());
        QVERIFY(telnet.LoggedIn());
        QTRY_VERIFY(rig.board.loggedIn());
        QCOMPARE(rig.board.terminalType(), QStringLiteral("dumb"));
        QCOMPARE(rig.memo.Lines().mid(0, 2), (QStringList{"Telnet Connect", "Telnet Connected"}));
    }

    // A prompt with another "P" before "PASSWORD:" fails the login.
    void otherPBeforePrompt()
    {
        qv5sim::BoardOptions options;
        options.prompt = "\r\nPlease enter PASSWORD:";
        BoardRig rig(options);
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port());
        QVERIFY(!telnet.LoggedIn());
        QVERIFY(!rig.board.loggedIn());
    }

    // Bytes beyond the buffer are dropped and reported, never written past it.
    void receiveBufferBound()
    {
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port());
        telnet.ClearRx();
        telnet.IdTelnet1DataAvailable(QByteArray(TTelNetCont1Dlg::RxBufSize - 5, 'a'));
        telnet.IdTelnet1DataAvailable(QByteArray(15, 'b'));
        QCOMPARE(telnet.RxCount, TTelNetCont1Dlg::RxBufSize);
        QCOMPARE(telnet.RxBuf.back(), 'b');
        QCOMPARE(rig.memo.Lines().last(), QStringLiteral("受信バッファがいっぱいです: 10 バイトを捨てました"));
    }

    void hexLog()
    {
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port(), 1);
        rig.memo.Clear();
        telnet.SendLine(QStringLiteral("ab\r\n"));
        QCOMPARE(rig.memo.Lines().first(), QStringLiteral("TX:61 62 0D 0A "));
        // The echo comes back, logged in hex and as text.
        QTRY_VERIFY(rig.memo.Lines().filter(QStringLiteral("RX:")).join(u'|').contains(QStringLiteral("ab\r\n")));
        QVERIFY(rig.memo.Lines().filter(QStringLiteral("RX0;")).join(u' ').contains(QStringLiteral(" 61 ")) || !rig.memo.Lines().filter(QStringLiteral("RX0;61 ")).isEmpty());
    }

    void tickTimerWraps()
    {
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, nullptr, QStringLiteral("127.0.0.1"), rig.server.port());
        const std::uint32_t base = platform::GetTickCount();
        platform::SetTickOffsetForTest(0xFFFFFF00u - base);
        QCOMPARE(telnet.TelnetTickTimer(0, 0), 1);
        platform::SetTickOffsetForTest(0xFFFFFF00u - base + 0x300u); // past the wrap
        QCOMPARE(telnet.TelnetTickTimer(1, 500), 1);
        QCOMPARE(telnet.TelnetTickTimer(1, 2000), 0);
        QCOMPARE(telnet.TelnetTickTimer(2, 0), 0);
    }

    // The dialogue reads every item into the dialog; Cancel sends nothing more. The link is
    // closed meanwhile and open again afterwards.
    void readDialogue()
    {
        BoardRig rig;
        bool linkClosed = false;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            linkClosed = !rig.link->IsPortOpen();
            QCOMPARE(dlg.MacPrefix[1]->GetValue(), 0x5E);
            QCOMPARE(dlg.EdMacAdr3->GetValue(), 1);
            QVERIFY(!dlg.EdMacAdr1->EditorEnabled());
            QCOMPARE(octets(dlg.EdTCPIP1), QStringLiteral("192.168.10.200"));
            QCOMPARE(octets(dlg.EdTCPIP2), QStringLiteral("192.168.10.100"));
            QCOMPARE(dlg.EdPort1->GetValue(), 10777);
            QCOMPARE(dlg.Edmask->GetValue(), 16);
            QVERIFY(dlg.CBAutoConnect->isChecked());
            QCOMPARE(dlg.ComboBox1->currentIndex(), 1);
            QCOMPARE(dlg.RGKeep->ItemIndex(), 1);
            QVERIFY(dlg.BtDefault->isHidden());
            d.PressCancel();
        }));
        QVERIFY(linkClosed);
        QVERIFY(rig.link->IsPortOpen());
        QCOMPARE(rig.lanDialogs, 1);
        QCOMPARE(rig.board.lines(), kReadLines);
        QCOMPARE(rig.log.lines, kReadLog);
    }

    // Odd answers: a lower-case MAC, one without delimiters, an unknown speed code.
    void readOddAnswers_data()
    {
        QTest::addColumn<QString>("madr");
        QTest::addColumn<Octets6>("mac");
        QTest::addColumn<QString>("bps");
        QTest::addColumn<int>("speedIndex");
        QTest::newRow("lower case") << "0a-1b-2c-3d-4e-5f" << Octets6{10, 27, 44, 61, 78, 95} << "17" << 2;
        QTest::newRow("no delimiter") << "025E7A000001" << Octets6{} << "18" << 0;
    }
    void readOddAnswers()
    {
        QFETCH(QString, madr);
        QFETCH(Octets6, mac);
        QFETCH(QString, bps);
        QFETCH(int, speedIndex);
        qv5sim::BoardOptions options;
        options.values = {{"madr", madr}, {"bps", bps}};
        BoardRig rig(options);
        Octets6 shown{};
        int index = -1;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            shown = {dlg.MacPrefix[0]->GetValue(), dlg.MacPrefix[1]->GetValue(), dlg.MacPrefix[2]->GetValue(),
                     dlg.EdMacAdr1->GetValue(), dlg.EdMacAdr2->GetValue(), dlg.EdMacAdr3->GetValue()};
            index = dlg.ComboBox1->currentIndex();
            d.PressCancel();
        }));
        QCOMPARE(shown, mac);
        QCOMPARE(index, speedIndex);
    }

    // "設定" writes every item but the MAC address; auto-connect is written either way, so
    // unticking it switches it off in the board.
    void writeChain_data()
    {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<QString>("conn");
        QTest::newRow("auto-connect off") << false << "0";
        QTest::newRow("auto-connect on") << true << "1";
    }
    void writeChain()
    {
        QFETCH(bool, autoConnect);
        QFETCH(QString, conn);
        qv5sim::BoardOptions options;
        options.values = {{"conn", autoConnect ? "0" : "1"}}; // the board holds the other setting
        BoardRig rig(options);
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            dlg.EdPort1->SetValue(12345);
            dlg.EdTCPIP2[3]->SetText(QStringLiteral("7"));
            dlg.CBAutoConnect->setChecked(autoConnect);
            dlg.ComboBox1->setCurrentIndex(2);
            d.PressOk();
        }));
        // The bare line after "save" asks for the prompt that lets its answer stand.
        QCOMPARE(rig.board.lines().mid(kReadLines.size()),
                 (QStringList{"", "l_ip=192.168.10.200", "l_pt=12345", "f_ip=192.168.10.7", "f_pt=3335", "mask=16",
                              "conn=" + conn, "bps=17", "timv=10", "keep=1", "timr=1", "save", ""}));
        QCOMPARE(rig.log.lines.mid(kReadLog.size()),
                 (QStringList{"IPアドレス　OK!!", "Port値　OK!!", "IPアドレス(接続先)　OK!!", "Port値(接続先)　OK!!",
                              "マスク長　OK!!", "自動接続　OK!!", "通信スピード(RS232C)　OK!!", "送信タイミング　OK!!",
                              "Keep　OK!!", "timr　OK!!", "SAVE　OK!!", "------------- 設定　OK! -----------------"}));
        QCOMPARE(rig.board.saved().value("conn"), conn);
        QCOMPARE(rig.board.saved().value("l_pt"), QStringLiteral("12345"));
        QCOMPARE(rig.board.saved().value("bps"), QStringLiteral("17"));
        QVERIFY(rig.link->IsPortOpen());
    }

    // "設定" after a read that stopped at an item that did not answer: the items not read are
    // marked and left out of the write unless the user enters them.
    void unreadItemsAreLeftOut_data()
    {
        QTest::addColumn<QString>("mute");
        QTest::addColumn<int>("enteredMask"); // -1: nothing entered
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("unread");
        QTest::newRow("mask") << "mask" << -1
                              << QStringList{"", "l_ip=192.168.10.200", "l_pt=10777", "f_ip=192.168.10.100", "f_pt=3335", "save", ""}
                              << "LbEdmask";
        QTest::newRow("mask, entered") << "mask" << 24
                                       << QStringList{"", "l_ip=192.168.10.200", "l_pt=10777", "f_ip=192.168.10.100",
                                                      "f_pt=3335", "mask=24", "save", ""}
                                       << "LbEdmask";
    }
    void unreadItemsAreLeftOut()
    {
        QFETCH(QString, mute);
        QFETCH(int, enteredMask);
        QFETCH(QStringList, written);
        QFETCH(QString, unread);
        qv5sim::BoardOptions options;
        options.mute = {mute};
        BoardRig rig(options);
        QTimer expire; // the wait for the silent item runs out once the board has the item
        bool expired = false;
        QObject::connect(&expire, &QTimer::timeout, [&] {
            if (!expired && !rig.board.lines().isEmpty() && rig.board.lines().last() == mute) {
                expired = true;
                platform::SetTickOffsetForTest(5000);
            }
        });
        expire.start(1);
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            QVERIFY(dlg.LbUnread->isVisibleTo(&dlg));
            QVERIFY(d.Find<QLabel>(unread)->text().startsWith(QStringLiteral("※")));
            QVERIFY(!d.Find<QLabel>(QStringLiteral("LbEdPort1"))->text().startsWith(QStringLiteral("※")) || mute == "madr");
            if (enteredMask >= 0)
                dlg.Edmask->SetValue(enteredMask);
            rig.board.options().mute.clear(); // the board answers again
            d.PressOk();
        }));
        QCOMPARE(rig.board.lines().mid(rig.board.lines().indexOf(mute) + 1).join(u'|'), written.join(u'|'));
        QVERIFY2(rig.log.lines.filter(QStringLiteral("読み込めなかった項目は書き込みません: ")).size() == 1,
                 qPrintable(rig.log.lines.join('|')));
        QCOMPARE(rig.board.saved().value("mask"), enteredMask >= 0 ? QString::number(enteredMask) : QStringLiteral("16"));
    }

    // A read that got no item (the first one answered "NG", or not at all): an unchanged
    // "設定" has nothing to write, sends nothing (not even "save") and says so.
    void nothingToWriteSendsNothing_data()
    {
        QTest::addColumn<bool>("silent"); // madr unanswered, else answered "NG"
        QTest::newRow("first item answered NG") << false;
        QTest::newRow("first item unanswered") << true;
    }
    void nothingToWriteSendsNothing()
    {
        QFETCH(bool, silent);
        qv5sim::BoardOptions options;
        if (silent)
            options.mute = {QStringLiteral("madr")};
        else
            options.answers = {{QStringLiteral("madr"), QStringLiteral("NG")}};
        BoardRig rig(options);
        const TickExpiry expire([&] { return !rig.board.lines().isEmpty() && rig.board.lines().last() == "madr"; });
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressOk(); }));
        QCOMPARE(rig.board.lines(), (QStringList{"", "madr"}));
        QCOMPARE(rig.log.lines, (QStringList{"MACアドレス　NG!!",
                                             "設定: 読み込めた項目も入力された項目もないため、ネットワークボードに何も送りません"}));
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
        QVERIFY(rig.link->IsPortOpen());
    }

    // A value read outside its control's range, or one no item shows, is written back as read
    // unless the user changed it; a changed control writes only its own item.
    void valuesReadAreWrittenBackAsRead_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("port above 65535") << "l_pt" << "70000" << "l_pt=70000";
        QTest::newRow("mask above 32") << "mask" << "40" << "mask=40";
        QTest::newRow("speed code without item") << "bps" << "18" << "bps=18";
        QTest::newRow("keep-alive without item") << "keep" << "5" << "keep=5";
        QTest::newRow("auto-connect 3") << "conn" << "3" << "conn=3";
        QTest::newRow("address octet above 255") << "f_ip" << "10.0.0.300" << "f_ip=10.0.0.300";
    }
    void valuesReadAreWrittenBackAsRead()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QString, written);
        qv5sim::BoardOptions options;
        options.values = {{item, value}};
        BoardRig rig(options);
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressOk(); }));
        QVERIFY2(rig.board.lines().contains(written), qPrintable(rig.board.lines().join('|')));
    }

    // An integer value read outside its field's range is shown as read, and marked.
    void valuesReadOutsideTheRangeAreShownAsRead_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("port above 65535") << "l_pt" << "70000" << "EdPort1";
        QTest::newRow("destination port above 65535") << "f_pt" << "65536" << "EdPort2";
        QTest::newRow("mask above 32") << "mask" << "40" << "Edmask";
        QTest::newRow("timing above 65535") << "timv" << "70000" << "EdTxTiming";
        QTest::newRow("timer above 65535") << "timr" << "99999" << "EdChkTimer";
    }
    void valuesReadOutsideTheRangeAreShownAsRead()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QString, field);
        qv5sim::BoardOptions options;
        options.values = {{item, value}};
        BoardRig rig(options);
        QString shown;
        bool marked = false;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            const auto *edit = d.Find<TIntEdit>(field);
            shown = edit->GetText();
            marked = edit->ShowsOutOfRangeValue();
            d.PressCancel();
        }));
        QCOMPARE(shown, value);
        QVERIFY(marked);
    }

    // An address octet read beyond 255 is shown as read and marked; changing another octet
    // of the row writes the untouched one as read.
    void octetReadOutOfRangeIsShownAndKept_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("row");
        QTest::newRow("own address") << "l_ip" << "EdTCPIP1_";
        QTest::newRow("destination address") << "f_ip" << "EdTCPIP2_";
    }
    void octetReadOutOfRangeIsShownAndKept()
    {
        QFETCH(QString, item);
        QFETCH(QString, row);
        qv5sim::BoardOptions options;
        options.values = {{item, "300.1.2.3"}};
        BoardRig rig(options);
        QString shown;
        bool marked = false, otherMarked = true;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            const auto *first = d.Find<TFmtEdit>(row + "1");
            shown = first->GetText();
            marked = first->ShowsOutOfRangeValue() && first->toolTip().contains(QStringLiteral("読み出した値のまま"));
            otherMarked = d.Find<TFmtEdit>(row + "2")->ShowsOutOfRangeValue();
            QVERIFY(d.SetText(row + "4", "4"));
            d.PressOk();
        }));
        QCOMPARE(shown, QStringLiteral("300"));
        QVERIFY(marked);
        QVERIFY(!otherMarked);
        QVERIFY2(rig.board.lines().contains(item + "=300.1.2.4"), qPrintable(rig.board.lines().join('|')));
    }

    // A speed code or keep-alive no item stands for is marked with the value read.
    void valuesWithoutItemAreMarked_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("control");
        QTest::newRow("speed code without item") << "bps" << "18" << "ComboBox1";
        QTest::newRow("keep-alive without item") << "keep" << "5" << "RGKeep";
    }
    void valuesWithoutItemAreMarked()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QString, control);
        qv5sim::BoardOptions options;
        options.values = {{item, value}};
        BoardRig rig(options);
        QVariant mark;
        QVariant listedMark;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            mark = d.Find<QWidget>(control)->property("unlistedReadValue");
            listedMark = d.Find<QWidget>(control == "RGKeep" ? "ComboBox1" : "RGKeep")->property("unlistedReadValue");
            d.PressCancel();
        }));
        QCOMPARE(mark.toString(), value);
        QVERIFY(!listedMark.isValid());
    }

    // The board repeats the answer to f_pt just before the echo of the next item: every item
    // still takes its own answer, the repeated line is logged, and an unchanged "設定" writes
    // back what the board holds.
    void repeatedLineShiftsNoValue()
    {
        qv5sim::BoardOptions options;
        options.repeated = {QStringLiteral("f_pt")};
        BoardRig rig(options);
        int mask = -1, speedIndex = -1;
        bool autoConnect = false;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            mask = dlg.Edmask->GetValue();
            autoConnect = dlg.CBAutoConnect->isChecked();
            speedIndex = dlg.ComboBox1->currentIndex();
            rig.board.options().repeated.clear();
            d.PressOk();
        }));
        QCOMPARE(mask, 16);
        QVERIFY(autoConnect);
        QCOMPARE(speedIndex, 1);
        QCOMPARE(rig.log.lines.mid(0, kReadLog.size()), kReadLog);
        QVERIFY2(rig.memo.Lines().contains(QStringLiteral("mask の応答の前に届いた行を読み捨てました: >3335")),
                 qPrintable(rig.memo.Lines().join('|')));
        QCOMPARE(rig.board.lines().mid(kReadLines.size()),
                 (QStringList{"", "l_ip=192.168.10.200", "l_pt=10777", "f_ip=192.168.10.100", "f_pt=3335", "mask=16",
                              "conn=1", "bps=16", "timv=10", "keep=1", "timr=1", "save", ""}));
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
    }

    // The board repeats the answer to f_pt once more just after the echo of "mask", and then
    // answers "mask": two answer lines follow the echo, so the first is not surely mask's.
    // Neither the dialog nor an unchanged "設定" may carry f_pt's 3335 as the mask length.
    void answerRepeatedAfterTheNextEchoIsNotTaken()
    {
        qv5sim::BoardOptions options;
        options.mute = {QStringLiteral("mask")};
        BoardRig rig(options);
        QByteArray got;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) { got += bytes; });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes != "\n" || !got.endsWith("\nmask\r\n"))
                return;
            rig.board.options().mute.clear(); // from now on every line is answered
            Q_EMIT rig.board.transmit(">3335\r\n>16\r\n"); // after the echo's last byte
        });
        int shownMask = -1;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            shownMask = static_cast<TParaSet1Dlg &>(*d.Widget()).Edmask->GetValue();
            d.PressOk();
        }));
        QVERIFY2(!rig.board.lines().contains(QStringLiteral("mask=3335")), qPrintable(rig.board.lines().join('|')));
        QCOMPARE(rig.board.saved().value("mask"), QStringLiteral("16"));
        QVERIFY(shownMask != 3335);
    }

    // The board answers "mask" with f_pt's 3335, and only once "conn" is on its way sends
    // (the rest of) mask's own ">16", before the echo of "conn": the answers have crossed, so
    // no value read is sure (a shift may have begun before mask). The read ends there, and
    // an unchanged "設定" writes nothing.
    void differentAnswerBeforeTheNextEchoRevokesTheValuesRead_data()
    {
        QTest::addColumn<QByteArray>("first"); // after the echo of "mask"
        QTest::addColumn<QByteArray>("late");  // before the echo of "conn"
        QTest::newRow("a whole line late") << QByteArray(">3335\r\n") << QByteArray(">16\r\n");
        QTest::newRow("the end of a line late") << QByteArray(">3335\r\n>1") << QByteArray("6\r\n");
    }
    void differentAnswerBeforeTheNextEchoRevokesTheValuesRead()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, late);
        qv5sim::BoardOptions options;
        options.mute = {QStringLiteral("mask")};
        BoardRig rig(options);
        QByteArray got;
        bool lateSent = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            // before the board takes (and echoes) the bytes
            if (!lateSent && got.endsWith("\nmask\r\n") && bytes.startsWith('c')) {
                lateSent = true;
                rig.board.options().mute.clear();
                Q_EMIT rig.board.transmit(late);
            }
            got += bytes;
        });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes == "\n" && got.endsWith("\nmask\r\n") && !lateSent)
                Q_EMIT rig.board.transmit(first); // after the echo's last byte
        });
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            for (const char *label : {"LbEdTCPIP1_", "LbEdPort2", "LbEdmask", "LbSpeed"})
                QVERIFY2(d.Find<QLabel>(QLatin1String(label))->text().startsWith(QStringLiteral("※")), label);
            d.PressOk();
        }));
        QVERIFY(lateSent);
        QVERIFY2(rig.memo.Lines().contains(QStringLiteral("conn の応答の前に届いた行を読み捨てました: >16")),
                 qPrintable(rig.memo.Lines().join('|')));
        QVERIFY2(rig.log.lines.contains(QStringLiteral("ネットワークボードの応答が重なったため、読み込んだ値は使いません")),
                 qPrintable(rig.log.lines.join('|')));
        QCOMPARE(rig.board.lines(), kReadLines.mid(0, kReadLines.indexOf("conn") + 1));
        QCOMPARE(rig.log.lines.last(),
                 QStringLiteral("設定: 読み込めた項目も入力された項目もないため、ネットワークボードに何も送りません"));
    }

    // The last item read has no next item whose echo could put it in doubt: the board answers
    // "timr" first with keep's ">1" once more, and its own ">5" comes only while the dialog
    // shows. Its value is unsure before the write's first command, so an unchanged "設定"
    // must not write keep's 1 as the timer.
    void differentAnswerAfterTheLastItemRevokesIt()
    {
        qv5sim::BoardOptions options;
        options.values = {{QStringLiteral("timr"), QStringLiteral("5")}};
        options.mute = {QStringLiteral("timr")};
        BoardRig rig(options);
        rig.link->fDispRecInfo = 1; // the console logs what it receives
        QByteArray got;
        bool repeated = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) { got += bytes; });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes == "\n" && got.endsWith("\ntimr\r\n") && !repeated) {
                repeated = true;
                Q_EMIT rig.board.transmit(">1\r\n"); // keep's answer again, after the echo's last byte
            }
        });
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            rig.board.options().mute.clear();
            Q_EMIT rig.board.transmit(">5\r\n"); // timr's own answer, late
            QTRY_VERIFY(rig.memo.Lines().contains(QStringLiteral("RX:>5\r\n")));
            d.PressOk();
        }));
        QVERIFY(repeated);
        QVERIFY2(!rig.board.lines().contains(QStringLiteral("timr=1")), qPrintable(rig.board.lines().join('|')));
        QCOMPARE(rig.board.saved().value("timr"), QStringLiteral("5"));
    }

    // As above, but timr's own ">5" comes only once "設定" was pressed: with the prompt the
    // write asks for first, or just before the echo of its first set command. keep's ">1"
    // taken for the timer is still unsure, so an unchanged "設定" must not write it.
    void differentAnswerAfterTheLastItemAtTheWriteStartRevokesIt_data()
    {
        QTest::addColumn<bool>("beforeTheFirstSet");
        QTest::newRow("with the write's prompt") << false;
        QTest::newRow("before the first set's echo") << true;
    }
    void differentAnswerAfterTheLastItemAtTheWriteStartRevokesIt()
    {
        QFETCH(bool, beforeTheFirstSet);
        qv5sim::BoardOptions options;
        options.values = {{QStringLiteral("timr"), QStringLiteral("5")}};
        options.mute = {QStringLiteral("timr")};
        BoardRig rig(options);
        QByteArray got;
        bool repeated = false, late = false;
        const auto sendLate = [&] {
            late = true;
            Q_EMIT rig.board.transmit(">5\r\n"); // timr's own answer, late
        };
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            if (beforeTheFirstSet && !late && got.endsWith("\ntimr\r\n\r\n") && bytes.startsWith('l'))
                sendLate(); // before the board takes (and echoes) "l_ip=..."
            got += bytes;
        });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes == "\n" && got.endsWith("\ntimr\r\n") && !repeated) {
                repeated = true;
                Q_EMIT rig.board.transmit(">1\r\n"); // keep's answer again, after the echo's last byte
            }
            if (!beforeTheFirstSet && !late && bytes == ">\r\n" && got.endsWith("\ntimr\r\n\r\n"))
                sendLate(); // just after the prompt of the write's first bare line
        });
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            rig.board.options().mute.clear();
            d.PressOk();
        }));
        QVERIFY(repeated);
        QVERIFY(late);
        QVERIFY2(!rig.board.lines().contains(QStringLiteral("timr=1")), qPrintable(rig.board.lines().join('|')));
        QCOMPARE(rig.board.saved().value("timr"), QStringLiteral("5"));
    }

    // The board answers "timv" first with bps's ">16" once more; timv's own ">10" comes just
    // after the echo of "keep", before keep's ">1". Two answers follow keep's echo, so the
    // first of them may be timv's: the 16 taken for timv is unsure and an unchanged "設定"
    // must not write it.
    void differentAnswerJustAfterTheNextEchoRevokesTheItem()
    {
        qv5sim::BoardOptions options;
        options.mute = {QStringLiteral("timv")};
        BoardRig rig(options);
        QByteArray got;
        bool stale = false, late = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            if (stale && got.endsWith("\ntimv\r\n") && bytes.startsWith('k'))
                rig.board.options().mute.clear(); // from "keep" on every line is answered
            got += bytes;
        });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes != "\n")
                return;
            if (!stale && got.endsWith("\ntimv\r\n")) {
                stale = true;
                Q_EMIT rig.board.transmit(">16\r\n"); // bps's answer again, after the echo's last byte
            } else if (stale && !late && got.endsWith("\nkeep\r\n")) {
                late = true;
                Q_EMIT rig.board.transmit(">10\r\n"); // timv's own, after keep's echo, before keep's ">1"
            }
        });
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressOk(); }));
        QVERIFY(stale);
        QVERIFY(late);
        QVERIFY2(!rig.board.lines().contains(QStringLiteral("timv=16")), qPrintable(rig.board.lines().join('|')));
        QCOMPARE(rig.board.saved().value("timv"), QStringLiteral("10"));
    }

    // A set command's answer is the line after its echo: answers of earlier commands that
    // come before the echo are logged, never taken for its ">OK".
    void setAnswerIsTheLineAfterItsEcho()
    {
        qv5sim::BoardOptions options;
        options.refused = {QStringLiteral("timr")};
        BoardRig rig(options);
        QByteArray got;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            if (got.endsWith("keep=1\r\n") && bytes.startsWith('t'))
                Q_EMIT rig.board.transmit(">OK\r\n>OK\r\n>OK\r\n"); // before the echo of "timr=1"
            got += bytes;
        });
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressOk(); }));
        QVERIFY2(rig.log.lines.contains(QStringLiteral("timr　NG!!")), qPrintable(rig.log.lines.join('|')));
        QCOMPARE(rig.log.lines.last(), QStringLiteral("///////////// 設定　NG! /////////////////"));
        QVERIFY(!rig.board.lines().mid(kReadLines.size()).contains(QStringLiteral("save")));
        QVERIFY2(rig.memo.Lines().contains(QStringLiteral("timr=1 の応答の前に届いた行を読み捨てました: >OK")),
                 qPrintable(rig.memo.Lines().join('|')));
    }

    // A set command answered first by a stale ">OK" after its echo, its own ">NG" coming only
    // before the echo of the next command: the board did not take the value, so neither the
    // item nor the whole "設定" may be logged as done.
    void setAnswerInDoubtIsNoSuccess()
    {
        BoardRig rig;
        const QByteArray sentLine = "f_ip=192.168.10.7\r\n";
        QByteArray got;
        bool stale = false, late = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            if (stale && !late && got.endsWith(sentLine) && bytes.startsWith('f')) {
                late = true;
                rig.board.options().mute.clear();
                Q_EMIT rig.board.transmit(">NG\r\n"); // before the board takes (and echoes) "f_pt=..."
            }
            got += bytes;
        });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes == "\n" && got.endsWith(sentLine) && !stale) {
                stale = true;
                Q_EMIT rig.board.transmit(">OK\r\n"); // after the echo's last byte
            }
        });
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            static_cast<TParaSet1Dlg &>(*d.Widget()).EdTCPIP2[3]->SetText(QStringLiteral("7"));
            rig.board.options().mute = {QStringLiteral("f_ip")}; // the board takes no value for it
            d.PressOk();
        }));
        QVERIFY(late);
        QCOMPARE(rig.board.saved().value("f_ip"), QStringLiteral("192.168.10.100"));
        QVERIFY2(rig.log.lines.count(QStringLiteral("IPアドレス(接続先)　OK!!")) == 1, // the read's line only
                 qPrintable(rig.log.lines.join('|')));
        QVERIFY2(rig.log.lines.last() != QStringLiteral("------------- 設定　OK! -----------------"),
                 qPrintable(rig.log.lines.join('|')));
    }

    // After answers crossed in the read, the user enters the mask length: "設定" writes that
    // value and saves it; the crossing dealt with before the dialog does not stop the write.
    void valueEnteredAfterCrossedAnswersIsWritten()
    {
        qv5sim::BoardOptions options;
        options.mute = {QStringLiteral("mask")};
        BoardRig rig(options);
        QByteArray got;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) { got += bytes; });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes != "\n" || !got.endsWith("\nmask\r\n"))
                return;
            rig.board.options().mute.clear(); // from now on every line is answered
            Q_EMIT rig.board.transmit(">3335\r\n>16\r\n"); // after the echo's last byte
        });
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            static_cast<TParaSet1Dlg &>(*d.Widget()).Edmask->SetValue(24);
            d.PressOk();
        }));
        QVERIFY2(rig.log.lines.contains(QStringLiteral("ネットワークボードの応答が重なったため、読み込んだ値は使いません")),
                 qPrintable(rig.log.lines.join('|')));
        QCOMPARE(rig.board.lines().mid(rig.board.lines().indexOf(QStringLiteral("mask")) + 1),
                 (QStringList{"", "mask=24", "save", ""}));
        QCOMPARE(rig.board.saved().value("mask"), QStringLiteral("24"));
        QVERIFY2(rig.log.lines.last() == QStringLiteral("------------- 設定　OK! -----------------"),
                 qPrintable(rig.log.lines.join('|')));
    }

    // The board repeats f_pt's answer just before the echo of "mask" and answers "mask" only
    // after the wait ran out: the read stops at mask, the repeated line is no answer of mask's,
    // and mask's own late ">16" crosses nothing. The items read before mask are kept and an
    // unchanged "設定" writes them back.
    void lateAnswerAfterARepeatedLineKeepsTheValuesRead()
    {
        qv5sim::BoardOptions options;
        options.repeated = {QStringLiteral("f_pt")};
        options.mute = {QStringLiteral("mask")};
        BoardRig rig(options);
        rig.link->fDispRecInfo = 1; // the console logs what it receives
        QTimer expire; // the wait for mask runs out once the board has it
        bool expired = false;
        QObject::connect(&expire, &QTimer::timeout, [&] {
            if (!expired && !rig.board.lines().isEmpty() && rig.board.lines().last() == QLatin1String("mask")) {
                expired = true;
                platform::SetTickOffsetForTest(5000);
            }
        });
        expire.start(1);
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            rig.board.options().mute.clear();
            rig.board.options().repeated.clear();
            Q_EMIT rig.board.transmit(">16\r\n"); // mask's own answer, late
            QTRY_VERIFY(rig.memo.Lines().contains(QStringLiteral("RX:>16\r\n")));
            d.PressOk();
        }));
        QVERIFY(expired);
        QCOMPARE(rig.log.lines.mid(0, 6), kReadLog.mid(0, 5) + QStringList{"マスク長　NG!!"});
        QVERIFY2(!rig.log.lines.contains(QStringLiteral("ネットワークボードの応答が重なったため、読み込んだ値は使いません")),
                 qPrintable(rig.log.lines.join('|')));
        QCOMPARE(rig.board.lines().mid(rig.board.lines().indexOf(QStringLiteral("mask")) + 1),
                 (QStringList{"", "l_ip=192.168.10.200", "l_pt=10777", "f_ip=192.168.10.100", "f_pt=3335", "save", ""}));
    }

    // The board answers "save" first with a repeated ">OK"; its own ">NG" comes after the
    // bare line that asks for the prompt, its ">" in one piece and "NG" in the next. The ">"
    // starts no prompt line, so the save is not taken as done.
    void saveAnswerCutAfterItsMarkIsNoPrompt()
    {
        PlainLogMemo memo;
        FakeConsole fake([](const QStringList &lines) -> QByteArray {
            const QByteArray got = lines.last().toLatin1();
            if (lines.size() >= 2 && lines[lines.size() - 2] == "save")
                return "\r\n>"; // the echo, then save's own answer begins
            if (got == "save")
                return "save\r\n>OK\r\n"; // mask=16's answer once more
            return got + "\r\n>" + (got.isEmpty() ? "" : "OK") + "\r\n";
        });
        const QStringList &lines = fake.lines;
        QTimer rest; // the rest of save's answer, once the console has the ">"
        QObject::connect(&rest, &QTimer::timeout, [&] {
            if (fake.board && memo.Lines().contains(QStringLiteral("RX:\r\n>"))) {
                rest.stop();
                fake.board->write("NG\r\n>\r\n");
            }
        });
        rest.start(1);
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, &memo, QStringLiteral("127.0.0.1"), fake.port(), 1);
        QVERIFY(telnet.LoggedIn());
        rig.tools->NetBoardSettings.MaskLen = 16;
        rig.tools->NetBoardSettings.Known = NetItemBit(niMask);
        const int written = rig.tools->TelnetWriteNetBoard(telnet, false);
        QCOMPARE(lines.mid(1, 3), (QStringList{"", "mask=16", "save"}));
        QVERIFY2(written == 0, qPrintable(rig.log.lines.join('|') + " / " + memo.Lines().join('|')));
        QVERIFY2(!rig.log.lines.contains(QStringLiteral("SAVE　OK!!")), qPrintable(rig.log.lines.join('|')));
    }

    // After "save" the board answers the bare line first with save's ">OK" once more, before
    // the line's echo; an answer nobody asked for then comes after the echo, before the
    // prompt. The repeated ">OK" is not the prompt the bare line asks for: the unasked
    // answer is judged, and the write is no success.
    void answerAfterARepeatBeforeTheClosingPromptCrosses()
    {
        FakeConsole fake([](const QStringList &lines) -> QByteArray {
            const QByteArray got = lines.last().toLatin1();
            if (lines.size() >= 2 && lines[lines.size() - 2] == "save")
                return ">OK\r\n\r\n"; // save's answer once more, then the echo
            return got + "\r\n>" + (got.isEmpty() ? "" : "OK") + "\r\n";
        });
        const QStringList &lines = fake.lines;
        TTelNetCont1Dlg *console = nullptr;
        QTimer rest; // the unasked answer and the prompt, once the console has the echo
        QObject::connect(&rest, &QTimer::timeout, [&] {
            if (fake.board && console && QByteArrayView(console->RxBuf.data(), console->RxCount).endsWith(">OK\r\n\r\n")) {
                rest.stop();
                fake.board->write(">12\r\n>\r\n");
            }
        });
        rest.start(1);
        BoardRig rig;
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), fake.port());
        console = &telnet;
        QVERIFY(telnet.LoggedIn());
        rig.tools->NetBoardSettings.MaskLen = 16;
        rig.tools->NetBoardSettings.Known = NetItemBit(niMask);
        const int written = rig.tools->TelnetWriteNetBoard(telnet, false);
        QCOMPARE(lines.mid(1, 4), (QStringList{"", "mask=16", "save", ""}));
        QVERIFY2(written == 0, qPrintable(rig.log.lines.join('|') + " / " + rig.memo.Lines().join('|')));
    }

    // A write with the MAC address whose settings do not hold one (not read nor entered)
    // sends none, so the next board gets the same address.
    void writeWithoutAKnownMacKeepsTheAddress()
    {
        BoardRig rig;
        rig.tools->NetBoardSettings = {{0, 0xFF, 0xFF}, {10, 0, 0, 2}, 100, {10, 0, 0, 1}, 200, 8, 1, 15, 5, 0, 3};
        rig.tools->NetBoardSettings.Known &= ~NetItemBit(niMac);
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port());
        QCOMPARE(rig.tools->TelnetWriteNetBoard(telnet, true), 1);
        QVERIFY(rig.board.lines().filter(QStringLiteral("madr")).isEmpty());
        QCOMPARE(rig.tools->NetBoardSettings.MacAddr, (std::array<int, 3>{0, 0xFF, 0xFF}));
    }

    // A line after an item's echo that is no answer (no ">") leaves the item unread; the
    // line is logged.
    void lineThatIsNoAnswerLeavesTheItemUnread()
    {
        qv5sim::BoardOptions options;
        options.mute = {QStringLiteral("mask")};
        BoardRig rig(options);
        // The board prints a notice between the echo of "mask" and its answer.
        QTimer notice;
        QObject::connect(&notice, &QTimer::timeout, [&] {
            if (!rig.board.lines().isEmpty() && rig.board.lines().last() == QLatin1String("mask")) {
                notice.stop();
                Q_EMIT rig.board.transmit("LINK UP\r\n>16\r\n");
            }
        });
        notice.start(1);
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            QVERIFY(static_cast<TParaSet1Dlg &>(*d.Widget()).LbUnread->isVisibleTo(d.Widget()));
            d.PressCancel();
        }));
        QVERIFY2(rig.memo.Lines().contains(QStringLiteral("mask の応答ではない行です: LINK UP")),
                 qPrintable(rig.memo.Lines().join('|')));
        QCOMPARE(rig.log.lines.value(5), QStringLiteral("マスク長　NG!!"));
    }

    void oneChangedControlWritesOnlyItsItem()
    {
        BoardRig rig;
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) {
            static_cast<TParaSet1Dlg &>(*d.Widget()).EdTxTiming->SetValue(25);
            d.PressOk();
        }));
        QMap<QString, QString> expected = qv5sim::BoardConsole::defaultValues();
        expected["timv"] = "25";
        QCOMPARE(rig.board.saved(), expected);
        QCOMPARE(rig.board.lines().mid(kReadLines.size()),
                 (QStringList{"", "l_ip=192.168.10.200", "l_pt=10777", "f_ip=192.168.10.100", "f_pt=3335", "mask=16",
                              "conn=1", "bps=16", "timv=25", "keep=1", "timr=1", "save", ""}));
    }

    // An "NG" ends the chain with the item's NG line.
    void writeChainStopsAtNg()
    {
        qv5sim::BoardOptions options;
        options.refused = {"mask"};
        BoardRig rig(options);
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressOk(); }));
        QCOMPARE(rig.board.lines().last(), QStringLiteral("mask=16"));
        QCOMPARE(rig.log.lines.mid(rig.log.lines.size() - 2),
                 (QStringList{"マスク長　NG!!", "///////////// 設定　NG! /////////////////"}));
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
    }

    // No password prompt: the time-out is logged, no password is sent and the dialogue goes on.
    void missingPrompt()
    {
        qv5sim::BoardOptions options;
        options.promptless = true;
        BoardRig rig(options);
        const TickExpiry expire([&] { return rig.server.isConnected(); }); // once the console is connected
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) { d.PressCancel(); }));
        QVERIFY(rig.memo.Lines().contains(QStringLiteral("レスポンス待ち　タイムオーバー")));
        QVERIFY(!rig.board.loggedIn());
        QCOMPARE(rig.log.lines, QStringList{"MACアドレス　NG!!"});
        QVERIFY(rig.link->IsPortOpen());
    }

    // A wrong password: the board answers "NG" and no prompt; the read fails, so "設定" has
    // nothing to write and nothing reaches the board.
    void wrongPassword()
    {
        qv5sim::BoardOptions options;
        options.password = QStringLiteral("QUZ");
        options.repromptAfterWrongPassword = false;
        BoardRig rig(options);
        bool refused = false;
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &b) { refused |= b.contains("NG"); });
        const TickExpiry expire([&] { return refused; });
        bool shown = false;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            shown = true;
            d.PressOk();
        }));
        QVERIFY(shown);
        QVERIFY(!rig.board.loggedIn());
        QCOMPARE(rig.log.lines, (QStringList{"MACアドレス　NG!!",
                                             "設定: 読み込めた項目も入力された項目もないため、ネットワークボードに何も送りません"}));
        QVERIFY(rig.memo.Lines().contains(QStringLiteral("レスポンス待ち　タイムオーバー")));
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
        QVERIFY(rig.link->IsPortOpen());
    }

    // The board drops the connection in the middle of the write: the item it dropped at
    // fails, nothing after it is sent, no save, and the link is open again.
    void boardDropsTheConnectionMidWrite()
    {
        qv5sim::BoardOptions options;
        options.hangUpAt = QStringLiteral("l_pt");
        BoardRig rig(options);
        const TickExpiry expire([&] { return !rig.server.isConnected() && !rig.board.lines().isEmpty(); });
        QVERIFY(rig.runDialogue([](qv5test::ModalDialog &d) {
            static_cast<TParaSet1Dlg &>(*d.Widget()).EdPort1->SetValue(12345);
            d.PressOk();
        }));
        QCOMPARE(rig.board.lines().mid(kReadLines.size()), (QStringList{"", "l_ip=192.168.10.200", "l_pt=12345"}));
        QCOMPARE(rig.log.lines.mid(kReadLog.size()),
                 (QStringList{"IPアドレス　OK!!", "Port値　NG!!", "///////////// 設定　NG! /////////////////"}));
        QVERIFY(rig.memo.Lines().contains(QStringLiteral("Telnet Disconnect")));
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
        QVERIFY(rig.link->IsPortOpen());
    }

    // A refused connection ends the dialogue with a message, without the settings dialog,
    // and the link is open again.
    void refusedConnectionEndsTheDialogue()
    {
        BoardRig rig;
        {
            QTcpServer closed; // a port that was free a moment ago
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            rig.tools->TelnetPort = closed.serverPort();
        }
        bool shown = false;
        qv5test::ModalDriver driver;
        driver.Next([&shown](qv5test::ModalDialog &d) {
            shown = true;
            d.PressCancel();
        }, 300);
        rig.tools->MnTelnet1Click();
        QVERIFY(!shown);
        QVERIFY2(rig.log.lines.last().startsWith(QStringLiteral("ネットワークボードに接続できません: ")),
                 qPrintable(rig.log.lines.last()));
        QVERIFY(rig.link->IsPortOpen());
    }

    // An item answered "NG" or with no value of its form is not read: the read stops there,
    // the item and those after it are marked and named in the log, and an unchanged "設定"
    // writes none of them; "save" stores only what the board holds.
    void answersThatAreNoValue_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");
        const QStringList numbers{"l_pt", "f_pt", "mask", "conn", "bps", "timv", "keep", "timr"};
        for (const char *address : {"l_ip", "f_ip"}) {
            for (const char *answer : {"NG", "192.168.10", "192.x.10.200"})
                QTest::addRow("%s %s", address, answer) << address << answer;
        }
        for (const QString &number : numbers) {
            for (const char *answer : {"NG", "1O"})
                QTest::addRow("%s %s", qPrintable(number), answer) << number << answer;
        }
        QTest::newRow("mask empty") << "mask" << "";
        QTest::newRow("l_pt negative") << "l_pt" << "-1";
    }
    void answersThatAreNoValue()
    {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        qv5sim::BoardOptions options;
        options.answers = {{item, answer}};
        BoardRig rig(options);
        const int at = int(kReadLines.indexOf(item)) - 1; // the item's place in the read
        unsigned known = 0;
        QVERIFY(rig.runDialogue([&](qv5test::ModalDialog &d) {
            auto &dlg = static_cast<TParaSet1Dlg &>(*d.Widget());
            known = dlg.Values().Known;
            QVERIFY(dlg.LbUnread->isVisibleTo(&dlg));
            d.PressOk();
        }));
        QCOMPARE(known, (1u << at) - 1);
        QCOMPARE(rig.log.lines.mid(0, at), kReadLog.mid(0, at));
        QCOMPARE(rig.log.lines.value(at),
                 QStringLiteral("ネットワークボードの応答が読めません: %1 → \"%2\"").arg(item, answer));
        QCOMPARE(rig.log.lines.value(at + 1), QString(kReadLog[at]).replace(QStringLiteral("OK!!"), QStringLiteral("NG!!")));
        const QStringList writes = rig.board.lines().mid(kReadLines.indexOf(item) + 1);
        QCOMPARE(rig.board.saved(), qv5sim::BoardConsole::defaultValues());
        if (at == 1) { // only the MAC address was read, which this dialogue never writes
            QCOMPARE(writes, QStringList());
            QCOMPARE(rig.log.lines.last(),
                     QStringLiteral("設定: 読み込めた項目も入力された項目もないため、ネットワークボードに何も送りません"));
            return;
        }
        QVERIFY2(!writes.join(u'|').contains(item + u'='), qPrintable(writes.join(u'|')));
        QCOMPARE(writes.mid(writes.size() - 2), (QStringList{"save", ""})); // the prompt after it
        const QStringList leftOut = rig.log.lines.filter(QStringLiteral("読み込めなかった項目は書き込みません: "));
        QCOMPARE(leftOut.size(), 1);
        QVERIFY2(leftOut[0].contains(QString(kReadLog[at]).remove(QStringLiteral("　OK!!"))), qPrintable(leftOut[0]));
    }

    // Cancel in the LAN settings: nothing happens to the link.
    void lanSettingsCancelled()
    {
        BoardRig rig;
        rig.lanResult = 0;
        rig.tools->MnTelnet1Click();
        QVERIFY(rig.link->IsPortOpen());
        QVERIFY(rig.board.lines().isEmpty());
        QVERIFY(rig.log.lines.isEmpty());
    }

    // Written with the MAC address, the board gets it and the next board the next address.
    void writeWithMac()
    {
        BoardRig rig;
        rig.tools->NetBoardSettings = {{0, 0xFF, 0xFF}, {10, 0, 0, 2}, 100, {10, 0, 0, 1}, 200, 8, 1, 15, 5, 0, 3};
        TTelNetCont1Dlg telnet(nullptr, &rig.memo, QStringLiteral("127.0.0.1"), rig.server.port());
        QCOMPARE(rig.tools->TelnetWriteNetBoard(telnet, true), 1);
        QCOMPARE(rig.board.lines().mid(0, 2), (QStringList{"", "madr=02-5E-7A-00-FF-FF"}));
        QVERIFY(rig.board.lines().contains(QStringLiteral("conn=1")));
        QCOMPARE(rig.log.lines.first(), QStringLiteral("MACアドレス　OK!!"));
        QCOMPARE(rig.tools->NetBoardSettings.MacAddr, (std::array<int, 3>{1, 0, 0}));
        QCOMPARE(rig.board.saved().value("madr"), QStringLiteral("02-5E-7A-00-FF-FF"));
    }

    void incMacAddr_data()
    {
        QTest::addColumn<Octets3>("before");
        QTest::addColumn<Octets3>("after");
        QTest::newRow("last octet") << std::array<int, 3>{0, 0, 254} << std::array<int, 3>{0, 0, 255};
        QTest::newRow("carry") << std::array<int, 3>{3, 255, 255} << std::array<int, 3>{4, 0, 0};
        QTest::newRow("all wrap") << std::array<int, 3>{255, 255, 255} << std::array<int, 3>{0, 0, 0};
    }
    void incMacAddr()
    {
        QFETCH(Octets3, before);
        QFETCH(Octets3, after);
        BoardRig rig;
        rig.tools->NetBoardSettings.MacAddr = before;
        rig.tools->IncMacAddr();
        QCOMPARE(rig.tools->NetBoardSettings.MacAddr, after);
    }

    // The speed is set (and saved) only when the board has another one.
    void setBps_data()
    {
        QTest::addColumn<QString>("boardCode");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("saved");
        QTest::newRow("already") << "16" << 1 << QStringList{"", "bps", ""} << "16";
        QTest::newRow("already, the prompt's line repeated before the answer")
            << "16!" << 1 << QStringList{"", "bps", ""} << "16";
        QTest::newRow("to 38400") << "16" << 2 << QStringList{"", "bps", "bps=17", "save", ""} << "17";
        QTest::newRow("unknown code") << "18" << 0 << QStringList{"", "bps", "bps=15", "save", ""} << "15";
    }
    void setBps()
    {
        QFETCH(QString, boardCode);
        QFETCH(int, speedIndex);
        QFETCH(QStringList, lines);
        QFETCH(QString, saved);
        qv5sim::BoardOptions options;
        if (boardCode.endsWith(u'!'))
            options.repeated = {QString()}; // the answer to the bare CR LF comes again
        options.values = {{"bps", boardCode.remove(u'!')}};
        BoardRig rig(options);
        QCOMPARE(rig.tools->TelnetSetBPS(speedIndex), 1);
        QCOMPARE(rig.board.lines(), lines);
        QCOMPARE(rig.board.saved().value("bps"), saved);
        QCOMPARE(rig.log.lines.first(), QStringLiteral("Get 通信スピード(RS232C)　OK!!"));
        QVERIFY(rig.link->IsPortOpen()); // left as it was
    }

    // The speed dialogue reads "bps" as the settings dialogue does: the board first answers
    // with a stale ">15", and its own ">16" comes before the echo of "bps=17". The speed read
    // is unsure, so it is not reported as the board's own (the port check would give the
    // board back 9600 where it had 19200).
    void setBpsDoubtedReadIsNoSpeedRead_data()
    {
        QTest::addColumn<bool>("afterTheEcho"); // the late ">16" comes just after the echo of "bps=17"
        QTest::newRow("before the echo of the set") << false;
        QTest::newRow("just after the echo of the set") << true;
    }
    void setBpsDoubtedReadIsNoSpeedRead()
    {
        QFETCH(bool, afterTheEcho);
        qv5sim::BoardOptions options;
        options.values = {{"bps", "16"}};
        options.mute = {QStringLiteral("bps")};
        BoardRig rig(options);
        QByteArray got;
        bool late = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) {
            if (afterTheEcho && got.endsWith("bps\r\n") && bytes.startsWith('b'))
                rig.board.options().mute.clear(); // bps's own ">16" comes only after the next echo
            if (!afterTheEcho && !late && got.endsWith("bps\r\n") && bytes.startsWith('b')) {
                late = true;
                rig.board.options().mute.clear();
                Q_EMIT rig.board.transmit(">16\r\n"); // before the board takes (and echoes) "bps=17"
            }
            got += bytes;
        });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes == "\n" && got.endsWith("bps\r\n") && !late)
                Q_EMIT rig.board.transmit(">15\r\n"); // after the echo's last byte
            if (afterTheEcho && bytes == "\n" && got.endsWith("bps=17\r\n") && !late) {
                late = true;
                Q_EMIT rig.board.transmit(">16\r\n"); // after the echo of "bps=17", before its ">OK"
            }
        });
        NetToolsCommands::BoardSpeedTrial trial;
        rig.tools->TelnetSetBPS(2, &trial);
        QVERIFY(late);
        if (!afterTheEcho)
            QVERIFY2(rig.memo.Lines().contains(QStringLiteral("bps=17 の応答の前に届いた行を読み捨てました: >16")),
                     qPrintable(rig.memo.Lines().join('|')));
        QVERIFY2(!trial.codeRead || *trial.codeRead == 16, qPrintable(QString::number(trial.codeRead.value_or(-1))));
    }

    // The board answers "bps" first with a stale ">15"; its own ">16" comes as the line after
    // the echo of "bps=17", whose own answer the slow board has not sent when the speed
    // dialogue ends. A set answered with a number has another command's answer: the speed
    // read is no speed read (the port check would give the board 9600 back where it had 19200).
    void setBpsAnsweredWithTheLateReadIsNoSpeedRead()
    {
        qv5sim::BoardOptions options;
        options.values = {{"bps", "16"}};
        options.mute = {QStringLiteral("bps")};
        BoardRig rig(options);
        QByteArray got;
        bool stale = false, late = false;
        QObject::connect(&rig.server, &qv5sim::Transport::received, [&](const QByteArray &bytes) { got += bytes; });
        QObject::connect(&rig.server, &qv5sim::Transport::sent, [&](const QByteArray &bytes) {
            if (bytes != "\n")
                return;
            if (!stale && got.endsWith("bps\r\n")) {
                stale = true;
                Q_EMIT rig.board.transmit(">15\r\n"); // after the echo's last byte
            } else if (stale && !late && got.endsWith("bps=17\r\n")) {
                late = true;
                Q_EMIT rig.board.transmit(">16\r\n"); // bps's own, after the echo of the set
            }
        });
        NetToolsCommands::BoardSpeedTrial trial;
        QCOMPARE(rig.tools->TelnetSetBPS(2, &trial), 0);
        QVERIFY(late);
        QVERIFY2(!trial.codeRead || *trial.codeRead == 16, qPrintable(QString::number(trial.codeRead.value_or(-1))));
    }

    void setBpsRefused()
    {
        qv5sim::BoardOptions options;
        options.refused = {"bps"};
        BoardRig rig(options);
        QCOMPARE(rig.tools->TelnetSetBPS(2), 0);
        QCOMPARE(rig.log.lines.last(), QStringLiteral("Set 通信スピード(RS232C)　NG!!"));
        QVERIFY(!rig.board.lines().contains(QStringLiteral("save")));
    }
};

QTEST_MAIN(NetToolsTest)
#include "tst_nettools.moc"
