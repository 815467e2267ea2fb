// People counting against the simulated gate: the count windows (polls, pushed records,
// CSV logs), the count settings and values, and the K714 and pass-through items.
#include "GateRig.h"
#include "SaveTargets.h"
#include "Frame.h"

#include "controls/RadioGroup.h"
#include "gate/CountDialogs.h"
#include "gate/CountRecords.h"
#include "gate/GateCommands.h"
#include "link/PollTimer.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include "controls/PageControl.h"

namespace {

using Labels = QList<QPair<QString, QString>>;

// Strips the spaces before decoding, so "80 01 FF" becomes the three bytes 0x80, 0x01 and 0xFF;
// the data rows write their frames this way.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Unlike readFile, this gives an empty array when the file cannot be opened, so a log that was
// never made compares as empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks button item of the mode group: the tests use 0 for manual mode, whose timer polls, and 1
// for auto mode, which leaves the timer stopped.
void chooseMode(qv5test::ModalDialog &d, int item)
{
    d.Find<TRadioGroup>("RadioGroup1")->Button(item)->click();
}

// The count window's poll timer, whose running state and interval the tests check.
GuardedPollTimer *timerOf(qv5test::ModalDialog &d) { return d.Find<GuardedPollTimer>("Timer1"); }

// Header row expected at the top of the two-gate log; the tests encode it to CP932 before
// comparing it with the file's bytes.
const char *const kTwoGateHeader = "日付,時刻,人数１,アラーム１,人数２,アラーム２\r\n";
// Header of the three-passage log: date and time, then people and alarm for the in and out side of
// passages 1 to 3.
const char *const kThreePassageHeader =
    "日付,時刻,人数１（入）,アラーム１（入）,人数１（出）,アラーム１（出）,人数２（入）,アラーム２（入）,"
    "人数２（出）,アラーム２（出）,人数３（入）,アラーム３（入）,人数３（出）,アラーム３（出）\r\n";

// Passage p in/out people 100p+1 / 100p+2, alarms 10p+3 / 10p+4.
QByteArray passages()
{
    // Builds three 12-byte passages, 36 bytes in all, in record order: in people, out people, in
    // alarm, out alarm.
    QByteArray r;
    // For p = 1 this gives 65 00 00 00, 66 00 00 00, 0D 00 and 0E 00, that is 101, 102, 13 and 14,
    // each little-endian.
    for (quint32 p = 1; p <= 3; ++p)
        for (quint32 v : {100 * p + 1, 100 * p + 2, 10 * p + 3, 10 * p + 4})
            for (int i = 0; i < (v > 99 ? 4 : 2); ++i)
                r.append(char(v >> (8 * i)));
    return r;
}

} // namespace

class CountingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One test moves the platform tick forward; setting the offset back to 0 after each test keeps
    // the rest on the real tick.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void logLineFormat()
    {
        // Month, day, hour, minute and second come zero-padded, and the values are joined
        // unchanged, the 32-bit maximum included, ending in CR LF.
        const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 1));
        QCOMPARE(gatecount::LogLine(at, {"12", "0", "4294967295", "3"}), QStringLiteral("2024/03/07,09:05:01,12,0,4294967295,3\r\n"));
    }

    // Records pushed by the gate while the window of their kind is open (auto mode: no polls).
    void pushedRecordsShownInTheOpenWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("frame"); // data of a "G" frame
        QTest::addColumn<Labels>("labels");
        // Byte 0x80 marks a two-gate record: 01 02 00 00 reads 513, FF FF FF FF 4294967295, 03 01
        // 259 and FF FF 65535, all little-endian.
        QTest::newRow("two gates, little-endian, 32-bit maximum")
            << "MnDispCountDlg" << hex("80 01 02 00 00 FF FF FF FF 03 01 FF FF")
            << Labels{{"STG1Count1", "513"}, {"STG2Count1", "4294967295"}, {"STG1Count2", "259"}, {"STG2Count2", "65535"}};
        // Only the twelve count bytes after the kind byte are read; the trailing 99 99 changes
        // nothing.
        QTest::newRow("two gates, longer payload: first 12 bytes")
            << "MnDispCountDlg" << hex("80 05 00 00 00 06 00 00 00 07 00 08 00 99 99")
            << Labels{{"STG1Count1", "5"}, {"STG2Count1", "6"}, {"STG1Count2", "7"}, {"STG2Count2", "8"}};
        // Byte 0x81 marks a three-passage record; passage p shows in STG(2p-1) for in and STG(2p)
        // for out, Count1 holding people and Count2 alarms.
        QTest::newRow("three passages") << "MnK714GCount" << (QByteArray(1, char(0x81)) + passages())
                                        << Labels{{"STG1Count1", "101"}, {"STG2Count1", "102"}, {"STG1Count2", "13"},
                                                  {"STG2Count2", "14"}, {"STG3Count1", "201"}, {"STG4Count2", "24"},
                                                  {"STG5Count1", "301"}, {"STG6Count1", "302"}, {"STG5Count2", "33"},
                                                  {"STG6Count2", "34"}};
        // 35 bytes is one short of the 36 three passages need, so the labels keep their starting
        // zeros.
        QTest::newRow("three passages, 35 bytes: nothing") << "MnK714GCount" << (QByteArray(1, char(0x81)) + passages().left(35))
                                                           << Labels{{"STG1Count1", "0"}, {"STG6Count2", "0"}};
        // A three-passage record sent to the two-gate window leaves its labels at zero.
        QTest::newRow("record of the other kind: nothing") << "MnDispCountDlg" << (QByteArray(1, char(0x81)) + passages())
                                                           << Labels{{"STG1Count1", "0"}, {"STG2Count2", "0"}};
    }
    void pushedRecordsShownInTheOpenWindow()
    {
        QFETCH(QString, item);
        QFETCH(QByteArray, frame);
        QFETCH(Labels, labels);
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        // In auto mode the timer stays stopped, so the labels can change only through the pushed
        // frame.
        QVERIFY(rig.run(qPrintable(item), {[&](qv5test::ModalDialog &d) {
            chooseMode(d, 1);
            QVERIFY(!timerOf(d)->IsActive());
            rig.takeHandlerLog();
            // Byte count taken in before the push; the wait below holds until the frame has come
            // in and nothing is left unread, so the labels are checked after dispatch.
            const std::uint64_t received = rig.window->Link()->Receiver.Received();
            // Sent to the link with ID 0 as if the gate pushed it, outside any request.
            rig.pipe->SendToLink(qv5sim::encodeFrame(0, 'G', frame));
            QVERIFY(QTest::qWaitFor([&] {
                const TTComXDlg *link = rig.window->Link();
                return link->Receiver.Received() > received && link->Receiver.Unread() == 0;
            }, 3000));
            // Each label is retried until it shows its value or the retry times out.
            for (const auto &[name, text] : labels)
                QTRY_COMPARE(d.Text(name), text);
            // Only lines starting with neither "G: " nor "02 " could hold record text; at most one
            // such line is allowed.
            QVERIFY(rig.takeHandlerLog().filter(QRegularExpression("^(?!G: |02 )")).size() <= 1); // no record text
            d.PressCancel();
        }}));
        // After Cancel neither count window flag is left set.
        QCOMPARE(rig.window->Gate().fDispCountDlg + rig.window->Gate().fDispCount2Dlg, 0);
    }

    // The three-passage window heads its rows with the passages and its columns with in / out.
    void passageHeadingsStandBesideTheirBoxes()
    {
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        QVERIFY(rig.run("MnK714GCount", {[&](qv5test::ModalDialog &d) {
            QWidget *dlg = d.Widget();
            // Finds a label by its exact text, or null when none matches.
            const auto heading = [dlg](const QString &text) -> QLabel * {
                for (QLabel *l : dlg->findChildren<QLabel *>())
                    if (l->text() == text)
                        return l;
                return nullptr;
            };
            // Finds a group box by its exact title, or null.
            const auto box = [dlg](const QString &title) -> QGroupBox * {
                for (QGroupBox *b : dlg->findChildren<QGroupBox *>())
                    if (b->title() == title)
                        return b;
                return nullptr;
            };
            // Centre of a widget in dialog coordinates, so widgets under different parents
            // compare.
            const auto centre = [dlg](QWidget *w) { return w->mapTo(dlg, w->rect().center()); };
            // A widget's rectangle in dialog coordinates.
            const auto span = [dlg](QWidget *w) { return QRect(w->mapTo(dlg, QPoint(0, 0)), w->size()); };
            // Each passage's row heading must sit level with its in-box and to the left of it.
            for (const char *p : {"１", "２", "３"}) {
                QLabel *row = heading(QStringLiteral("通路") + QString::fromUtf8(p));
                QGroupBox *in = box(QStringLiteral("通路%1（入）").arg(QString::fromUtf8(p)));
                QVERIFY(row && row->isVisible() && in);
                const QRect area = span(in);
                QVERIFY(centre(row).y() >= area.top() && centre(row).y() <= area.bottom());
                QVERIFY(centre(row).x() < area.left());
            }
            // Each side heading must stand over passage 1's box of that side, above its top.
            for (const char *side : {"入", "出"}) {
                QLabel *column = heading(QString::fromUtf8(side));
                QGroupBox *first = box(QStringLiteral("通路１（%1）").arg(QString::fromUtf8(side)));
                QVERIFY(column && column->isVisible() && first);
                const QRect area = span(first);
                QVERIFY(centre(column).x() >= area.left() && centre(column).x() <= area.right());
                QVERIFY(centre(column).y() < area.top());
            }
            d.PressCancel();
        }}));
    }

    void gatePushReachesTheOpenWindow()
    {
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        // The test expects the pushed record to show one above each count set here: 41 as 42 and 9
        // as 10.
        rig.gate.counts = {41, 9};
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            chooseMode(d, 1);
            rig.gate.pushRecords();
            QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("42"));
            // Compared at once, since the retry above already waited for the push to land.
            QCOMPARE(d.Text("STG2Count1"), QStringLiteral("10"));
            d.PressCancel();
        }}));
    }

    // Without an open window of its kind a record is logged as text.
    void recordsWithoutWindowLogged_data()
    {
        QTest::addColumn<int>("dwData");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("logged");
        // With no count window open, dwData 10, 11 and 12 all end up in the log as text.
        QTest::newRow("two gates") << 10 << QByteArray("ABCDEFGHIJK") << "ABCDEFGHIJK";
        // Text stops at the first zero byte, so of the 15 bytes only "AB" is logged.
        QTest::newRow("cut at a zero byte") << 11 << QByteArray("AB\0CDEFGHIJKLM", 15) << "AB";
        // A 300-byte payload is cut to its first 255 bytes.
        QTest::newRow("cut to 255 bytes") << 10 << QByteArray(300, 'x') << QString(255, 'x');
        QTest::newRow("other tag") << 12 << QByteArray("counts") << "counts";
        // The first four bytes are CP932 text shown as 日本; control bytes 01 and 0D appear as <01>
        // and <0D>, and the zero after them ends the text.
        QTest::newRow("reader text with control bytes")
            << 10 << QByteArray::fromHex("93FA967B0141010D0000") << QStringLiteral("日本<01>A<01><0D>");
    }
    void recordsWithoutWindowLogged()
    {
        QFETCH(int, dwData);
        QFETCH(QByteArray, payload);
        QFETCH(QString, logged);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.window->ReceiveCopyData(dwData, payload);
        QCOMPARE(rig.takeHandlerLog(), QStringList{logged});
    }

    void shortRecordInOpenWindowChangesNothing()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            chooseMode(d, 1);
            rig.takeHandlerLog();
            // Eleven bytes, one short of the twelve a two-gate record needs: the labels stay 0 and
            // nothing is logged while the window is open.
            rig.window->ReceiveCopyData(10, hex("01 00 00 00 02 00 00 00 03 00 04"));
            QCOMPARE(d.Text("STG1Count1"), QStringLiteral("0"));
            QVERIFY(rig.takeHandlerLog().isEmpty());
            d.PressCancel();
        }}));
        // Once the window is closed the same dwData is logged as text again.
        rig.window->ReceiveCopyData(10, "closed");
        QCOMPARE(rig.takeHandlerLog(), QStringList{"closed"});
    }

    // Manual mode polls at the interval; an interval of 0 and auto mode do not poll.
    void modeAndIntervalDriveTheTimer()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            GuardedPollTimer *timer = timerOf(d);
            // The window opens in manual mode with an interval of 1 second, which the timer holds
            // as 1000 ms.
            QCOMPARE(ShownValue(d, "RadioGroup1"), 0);
            QCOMPARE(ShownValue(d, "IntEdit1"), 1);
            QVERIFY(timer->IsActive());
            QCOMPARE(timer->Interval(), 1000);
            // The entry is in seconds, so typing 3 gives 3000 ms and the timer keeps running.
            d.Type("IntEdit1", "3");
            QCOMPARE(timer->Interval(), 3000);
            QVERIFY(timer->IsActive());
            // Auto mode stops the timer; going back to manual restarts it with the interval kept,
            // and an interval of 0 stops it.
            chooseMode(d, 1);
            QVERIFY(!timer->IsActive());
            chooseMode(d, 0);
            QVERIFY(timer->IsActive());
            QCOMPARE(timer->Interval(), 3000);
            d.Type("IntEdit1", "0");
            QVERIFY(!timer->IsActive());
            d.PressCancel();
        }}));
    }

    // Minimised, the window does not poll; shown again, it polls in manual mode and the
    // labels follow the gate again, and stays quiet in auto mode.
    void restoredWindowPollsAgainInManualMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("polls");
        QTest::newRow("manual") << 0 << true;
        QTest::newRow("auto") << 1 << false;
    }
    void restoredWindowPollsAgainInManualMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, polls);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.counts = {11, 12};
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            GuardedPollTimer *timer = timerOf(d);
            // Waiting for the first poll's 11 means the later 21 can only come from a poll after
            // the restore.
            QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("11"));
            chooseMode(d, mode);
            // Minimising stops the timer in either mode; on restore it runs again only in manual
            // mode, still at 1000 ms.
            d.Widget()->showMinimized();
            QTRY_VERIFY(!timer->IsActive());
            d.Widget()->showNormal();
            QTRY_VERIFY(d.Widget()->isVisible() && !d.Widget()->isMinimized());
            QCOMPARE(timer->IsActive(), polls);
            QCOMPARE(timer->Interval(), 1000);
            if (polls) {
                // New counts that must reach the label through polls after the restore.
                rig.gate.counts = {21, 22};
                QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("21"));
            }
            d.PressCancel();
        }}));
    }

    // Restored after the counts changed, the window reads them at once rather than after a
    // whole interval, and "保存(&S)" saves what the gate counts now.
    void restoredWindowSavesTodaysCounts()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.counts = {11, 12};
        const QString path = rig.dir.filePath("counts.csv");
        rig.window->Option.K390LogFile = path;
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("11"));
            // 3600 seconds makes the interval 3,600,000 ms, so a 21 showing within the retry
            // timeout comes from the read on restore, not from a tick.
            d.Type("IntEdit1", "3600");
            d.Widget()->showMinimized();
            QTRY_VERIFY(!timerOf(d)->IsActive());
            rig.gate.counts = {21, 22};
            d.Widget()->showNormal();
            QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("21"));
            QCOMPARE(timerOf(d)->Interval(), 3600 * 1000);
            // "OKBtn" is the save button: it appends one row and leaves the window open for
            // Cancel.
            d.Press("OKBtn");
            d.PressCancel();
        }}));
        const QStringList lines = platform::DecodeCp932(fileBytes(path)).split("\r\n");
        // Three pieces: the header, one row and the empty text after the final CR LF.
        QCOMPARE(lines.size(), 3);
        // The row carries counts 21 and 22, each followed by alarm 0.
        QVERIFY2(lines[1].endsWith(",21,0,22,0"), qPrintable(lines[1]));
    }

    // Polls show the gate's counts; each "保存(&S)" appends one row of what is shown.
    void pollsShowCountsAndSaveRows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("request");
        // Values run people 1, alarm 1, people 2, alarm 2 for two gates, and in people, in alarm,
        // out people, out alarm per passage for three, as the headers do.
        QTest::newRow("two gates") << "MnDispCountDlg" << "K390LogFile.csv" << QString::fromUtf8(kTwoGateHeader)
                                   << "70000,5,4294967295,65535" << "G 07";
        QTest::newRow("three passages") << "MnK714GCount" << "K714LogFile.csv" << QString::fromUtf8(kThreePassageHeader)
                                        << "101,13,102,14,201,23,202,24,301,33,302,34" << "G 0B";
    }
    void pollsShowCountsAndSaveRows()
    {
        QFETCH(QString, item);
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(QString, values);
        QFETCH(QString, request);
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        // 70000 needs more than 16 bits and 0xFFFFFFFF is the 32-bit maximum; alarms 5 and 65535
        // cover the 16-bit range.
        rig.gate.counts = {70000, 0xFFFFFFFF};
        rig.gate.alarms = {5, 65535};
        rig.gate.counts2 = passages();
        // Nothing sets the log option here; the last check expects it to name this file in the
        // rig's folder.
        const QString path = rig.dir.filePath(file);
        QVERIFY(rig.run(qPrintable(item), {[&](qv5test::ModalDialog &d) {
            // The header is written when the window opens, before any save.
            QCOMPARE(fileBytes(path), platform::EncodeCp932(header)); // made on opening
            // The second value, alarm 1 or passage 1's in alarm, shows once the first poll has
            // been answered.
            QTRY_COMPARE(d.Text("STG1Count2"), values.section(',', 1, 1));
            // Auto mode before saving, so no poll runs between the two saves.
            chooseMode(d, 1);
            d.Press("OKBtn");
            d.Press("OKBtn");
            QVERIFY(d.Widget()->isVisible());
            d.PressCancel();
        }}));
        // "G 07" reads the two-gate counts and "G 0B" the three-passage counts.
        QCOMPARE(rig.gateRequests.first(), request);
        const QStringList lines = platform::DecodeCp932(fileBytes(path)).split("\r\n");
        QCOMPARE(lines.size(), 4); // header, two rows, nothing after the last CR LF
        QCOMPARE(lines[0] + "\r\n", header);
        // Each row is the date as yyyy/MM/dd, the time as hh:mm:ss, then exactly the expected
        // values.
        const QRegularExpression row("^\\d{4}/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d," + QRegularExpression::escape(values) + "$");
        QVERIFY2(row.match(lines[1]).hasMatch(), qPrintable(lines[1]));
        QVERIFY2(row.match(lines[2]).hasMatch(), qPrintable(lines[2]));
        QVERIFY(lines[3].isEmpty());
        QCOMPARE(file == "K390LogFile.csv" ? rig.window->Option.K390LogFile : rig.window->Option.K714LogFile, path);
    }

    void deletedLogGetsItsHeaderAgain()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        const QString path = rig.dir.filePath("counts.csv");
        rig.window->Option.K390LogFile = path;
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            chooseMode(d, 1);
            // Removed while the window is open; the save has to make the file again, header first.
            QVERIFY(QFile::remove(path));
            d.Press("OKBtn");
            d.PressCancel();
        }}));
        // Split on LF: header, one row and an empty tail, each line but the last still ending in
        // CR; no counts were set, so the row holds four zeros.
        const QList<QByteArray> lines = fileBytes(path).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0] + '\n', platform::EncodeCp932(QString::fromUtf8(kTwoGateHeader)));
        QVERIFY(lines[1].endsWith(",0,0,0,0\r"));
    }

    // A log that cannot be written is told once on opening; the window counts all the same,
    // and a save that fails says so and leaves the window open.
    void unwritableLogToldOnceAndWindowCounts()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.counts = {42, 0};
        // The folder "missing" does not exist, so the log can be neither made nor written.
        const QString path = rig.dir.filePath("missing/counts.csv");
        rig.window->Option.K390LogFile = path;
        int messages = 0;
        // Counts each message box, checks that it names the path, and closes it.
        const auto told = [&](qv5test::ModalDialog &d) {
            ++messages;
            QVERIFY2(d.MessageText().contains(path), qPrintable(d.MessageText()));
            d.PressOk();
        };
        // The first step answers the message raised while the window opens; the second runs in the
        // count window itself.
        QVERIFY(rig.run("MnDispCountDlg", {told, [&](qv5test::ModalDialog &d) {
            QTRY_COMPARE(d.Text("STG1Count1"), QStringLiteral("42"));
            QCOMPARE(messages, 1);
            // A second driver answers the message the failed save raises while Press is still
            // running.
            qv5test::ModalDriver again;
            again.Next(told);
            d.Press("OKBtn");
            QVERIFY(again.WaitDone());
            QVERIFY(d.Widget()->isVisible());
            d.PressCancel();
        }}));
        // One message on opening and one for the save, and no file was made.
        QCOMPARE(messages, 2);
        QVERIFY(!QFile::exists(path));
    }

    // One poll goes unanswered: the next poll waits for the line to settle, then shows the
    // counts the gate answers at once.
    void countsComeBackAfterOneSilentPoll()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.counts = {11, 0};
        rig.gate.answersToDrop = 1;
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            chooseMode(d, 1); // no polls of its own: each poll below is the test's
            auto *window = qobject_cast<TGateCountWindow *>(d.Widget());
            // Runs from the event loop once the first poll is waiting, so the wait for the dropped
            // answer ends without real time passing.
            QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(2100); }); // past the wait
            // The gate drops this poll's answer, so the label is not updated by it.
            window->Timer1Timer();
            QCOMPARE(rig.gateRequests, QStringList{"G 07"});
            // New counts, so a 22 can only come from the second poll's own answer.
            rig.gate.counts = {22, 0};
            // Held until the second wait time is over: move the tick there while nothing went out.
            QTimer settle;
            // Moves the tick only while the exchange runs and the second request has not yet gone
            // out, that is while the poll holds off sending.
            QObject::connect(&settle, &QTimer::timeout, [&] {
                if (rig.window->Link()->ExchangeRunning() && rig.gateRequests.size() == 1)
                    platform::SetTickOffsetForTest(4100);
            });
            settle.start(1);
            window->Timer1Timer();
            // Checked without waiting: the answer has been shown by the time the poll returns.
            QCOMPARE(d.Text("STG1Count1"), QStringLiteral("22"));
            d.PressCancel();
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 07", "G 07"}));
        // The log holds no line reporting the answer to a previous command.
        QVERIFY(rig.takeHandlerLog().filter(QStringLiteral("前のコマンドの応答")).isEmpty());
    }

    // "保存(&S)" on every kind of place: a device or pipe is refused at once with a message,
    // a full disk says so and leaves the log as it was, and a log in a folder that may not be
    // written gets its row.
    void saveRowOnEveryPlace_data() { addSaveTargetRows(); }
    void saveRowOnEveryPlace()
    {
        // One whole page of the file system, so that a row needs room that a full disk lacks.
        QByteArray old = platform::EncodeCp932(QString::fromUtf8(kTwoGateHeader));
        // Pads with commas so that header, padding and CR LF come to exactly 4096 bytes.
        old += QByteArray(4096 - old.size() - 2, ',') + "\r\n";
        GateRig rig;
        QVERIFY(rig.startGate());
        QString shown;
        // Runs the trial on each kind of place given by the data rows.
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "counts.csv", old,
            [&](SaveTargetFolder &place, const QString &path) {
                rig.window->Option.K390LogFile = path;
                QString told;
                const bool ran = rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
                    chooseMode(d, 1); // no polls from here on
                    // The saved row must carry this value, read after polling stopped.
                    shown = d.Text("STG1Count1");
                    qv5test::ModalDriver message;
                    // Keeps the text of a message box the save raises, which becomes the trial's
                    // report.
                    message.NextMessage(&told);
                    // Only the press of the save button runs inside the place's restriction.
                    place.Restricted([&] { d.Press("OKBtn"); });
                    QVERIFY(d.Widget()->isVisible());
                    d.PressCancel();
                }});
                // A window that failed to run is reported apart from the save's own outcome.
                return ran ? SaveReport(told) : SaveReport(false, QStringLiteral("the count window did not run"));
            },
            [&](const QByteArray &log) {
                // A good log keeps the old 4096 bytes, gains one row ending in the shown count and
                // three zeros, and so holds three LFs: header, padding line and new row.
                return log.startsWith(old) && log.endsWith("," + shown.toLatin1() + ",0,0,0\r\n") && log.count('\n') == 3;
            }}));
    }

    // A silent gate: a tick that comes while the poll waits returns at once, and Cancel
    // closes the window during the wait.
    void silentGateNeitherOverlapsPollsNorBlocksCancel()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        // The gate answers nothing, so each poll waits until its wait ends.
        rig.gate.silent = true;
        // Kept outside the dialog step, so once emplaced it lives until the test ends.
        std::optional<ExpiringWaits> expiring;
        QVERIFY(rig.run("MnDispCountDlg", {[&](qv5test::ModalDialog &d) {
            auto *window = qobject_cast<TGateCountWindow *>(d.Widget());
            int requestsAfterTick = -1;
            bool hidden = false;
            QTimer watch; // runs inside the poll's wait
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // The guard runs the body once, and only while the window's poll is in flight and
                // the link's exchange runs.
                if (requestsAfterTick >= 0 || !window->fPolling || !rig.window->Link()->ExchangeRunning())
                    return;
                // A second tick during the wait; it must return without sending, so the request
                // count stays at 1.
                window->Timer1Timer();
                requestsAfterTick = int(rig.gateRequests.size());
                // Cancel must hide the window even though the poll has not returned yet.
                d.PressCancel();
                hidden = !d.Widget()->isVisible();
                expiring.emplace(); // ends the poll's wait
            });
            watch.start(1);
            QTRY_VERIFY(requestsAfterTick >= 0);
            QCOMPARE(requestsAfterTick, 1);
            QVERIFY(hidden);
        }}));
        // The window flag is cleared after the close, and only one poll went out.
        QCOMPARE(rig.window->Gate().fDispCountDlg, 0);
        QCOMPARE(rig.gateRequests, QStringList{"G 07"});
    }

    void countModesWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<FieldValues>("entered");
        QTest::addColumn<QString>("written");
        // Switch 2: mode 5 and base 3 have no item; switch 3 hidden without the K714.
        QTest::newRow("unchanged") << QByteArray() << FieldValues{} << "G 23 33 81 35 07 A5 05";
        // Clearing bit 0 turns low byte 0x33 into 0x32, and 200 goes into the high byte as 0xC8.
        QTest::newRow("sensor 1 off, interval 200") << QByteArray() << FieldValues{{"EEP11_Lb0", 0}, {"EEP12_Hb", 200}}
                                                    << "G 23 32 81 35 C8 A5 05";
        // Mode 2 in bits 0 to 3 and base 1 in bits 4 and 5 give low byte 0x12.
        QTest::newRow("mode and base chosen") << QByteArray() << FieldValues{{"EEP12_Lb03", 2}, {"CBInterVal", 1}}
                                              << "G 23 33 81 12 07 A5 05";
        QTest::newRow("K714: switch 3") << QByteArray("fK714=1") << FieldValues{{"RG_MW3_10", 0}, {"RG_MW3_1", 1}}
                                        << "G 23 33 81 35 07 A7 01";
    }
    void countModesWrittenBack()
    {
        QFETCH(QByteArray, ini);
        QFETCH(FieldValues, entered);
        QFETCH(QString, written);
        GateRig rig;
        QVERIFY(rig.startGate(ini));
        // Each word goes out low byte first, so 0x8133 travels as 33 81 and the unchanged row
        // writes back 33 81 35 07 A5 05.
        rig.gate.countModes = {0x8133, 0x0735, 0x05A5};
        QVERIFY(rig.run("MnCountEEPROM", {[&](qv5test::ModalDialog &d) {
            // Low byte 0x33 has bits 0 and 4 set, and high byte 0x81 has bit 0 set.
            QCOMPARE(ShownValue(d, "EEP11_Lb0"), 1);
            QCOMPARE(ShownValue(d, "EEP11_Lb4"), 1);
            QCOMPARE(ShownValue(d, "EEP11_Hb0"), 1);
            // 0x35 holds 5 in bits 0 to 3 and 3 in bits 4 and 5, neither with an item, so both
            // show -1; high byte 0x07 shows as 7.
            QCOMPARE(ShownValue(d, "EEP12_Lb03"), -1);
            QCOMPARE(ShownValue(d, "CBInterVal"), -1);
            QCOMPARE(ShownValue(d, "EEP12_Hb"), 7);
            QCOMPARE(ShownValue(d, "RG_MW3_10"), 1);
            auto *tabs = d.Find<QTabWidget>("PageControl1");
            // The switch 3 tab shows only when the row's ini turns on fK714.
            QCOMPARE(tabs->isTabVisible(tabs->indexOf(d.Find<QWidget>("TabSheet3"))), !ini.isEmpty());
            Expect({}, entered)(d);
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 06", written}));
        // Both the read and the write log an OK line.
        QCOMPARE(rig.takeHandlerLog().filter("McountMode_Cmd"), (QStringList{"OK: McountMode_Cmd", "OK: McountMode_Cmd"}));
    }

    void countValuesWrittenBack_data()
    {
        QTest::addColumn<FieldValues>("entered");
        QTest::addColumn<QString>("written");
        // Unchanged: count 1 FF FF FF FF, count 2 70000 as 70 11 01 00, alarm 1 FF FF, alarm 2 07
        // 00, all little-endian.
        QTest::newRow("unchanged") << FieldValues{} << "G 24 FF FF FF FF 70 11 01 00 FF FF 07 00";
        // 0x12345 is past 16 bits, so alarm 2 goes out as FF FF; count 1 of 9 becomes 09 00 00 00.
        QTest::newRow("alarm entry stops at 65535") << FieldValues{{"S2Acount", 0x12345}, {"S1Mcount", 9}}
                                               << "G 24 09 00 00 00 70 11 01 00 FF FF FF FF";
    }
    void countValuesWrittenBack()
    {
        QFETCH(FieldValues, entered);
        QFETCH(QString, written);
        GateRig rig;
        QVERIFY(rig.startGate());
        rig.gate.counts = {0xFFFFFFFF, 70000};
        rig.gate.alarms = {65535, 7};
        QVERIFY(rig.run("MnCountData", {[&](qv5test::ModalDialog &d) {
            auto *tabs = d.Find<QTabWidget>("PageControl1");
            // Without the K714 only the two-gate page shows.
            QVERIFY(tabs->isTabVisible(0) && !tabs->isTabVisible(1));
            // A count of 0xFFFFFFFF shows as -1 in its field.
            Expect({{"S1Mcount", -1}, {"S2Mcount", 70000}, {"S1Acount", 65535}, {"S2Acount", 7}}, entered, "OkBtn")(d);
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 07", written}));
        QCOMPARE(rig.takeHandlerLog().filter("McountValue_Cmd"), (QStringList{"OK: McountValue_Cmd", "OK: McountValue_Cmd"}));
    }

    void k714CountValuesWrittenBack()
    {
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        rig.gate.counts2 = passages();
        QVERIFY(rig.run("MnK714mcountvalu", {[&](qv5test::ModalDialog &d) {
            auto *tabs = d.Find<QTabWidget>("PageControl1");
            // With the K714 only the passage page shows.
            QVERIFY(!tabs->isTabVisible(0) && tabs->isTabVisible(1));
            // EdCount1 to 12 follow record order: per passage in people, out people, in alarm, out
            // alarm.
            Expect({{"EdCount1", 101}, {"EdCount2", 102}, {"EdCount3", 13}, {"EdCount4", 14}, {"EdCount9", 301}, {"EdCount12", 34}},
                   {{"EdCount12", 0x22}}, "OkBtn")(d);
        }}));
        QByteArray expected = passages();
        // Bytes 34 and 35 hold passage 3's out alarm; 0x22 is 34, the value passages() put there,
        // so the written block matches what was read.
        expected[34] = 0x22;
        expected[35] = 0x00;
        QCOMPARE(rig.gateRequests, (QStringList{"G 0B", "G 28 " + expected.toHex(' ').toUpper()}));
        QCOMPARE(rig.gate.counts2, expected);
        QCOMPARE(rig.takeHandlerLog().filter("McountValue_Cmd"), (QStringList{"OK: McountValue_Cmd", "OK: McountValue_Cmd"}));
    }

    void k714DisplayStateShowsEverything()
    {
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        // Each field is one bit: A5 has bit 7 set, F3 bit 4, and 5C bit 2 but not bit 0.
        rig.gate.dispOut = {0xA5, 0xF3, 0x5C};
        QVERIFY(rig.run("MnK714outinfo", {[](qv5test::ModalDialog &d) {
            QVERIFY(!d.Find<QWidget>("DOS2_bit7")->isHidden());
            auto *tabs = d.Find<QTabWidget>("PageControl1");
            QVERIFY(tabs->isTabVisible(tabs->indexOf(d.Find<QWidget>("TabSheet3"))));
            QCOMPARE(d.Find<QGroupBox>("DOS1_bit7")->title(), QStringLiteral("焦電センサー入力確認用ＬＥＤ"));
            Expect({{"DOS1_bit7", 1}, {"DOS2_bit4", 1}, {"DOS3_bit2", 1}, {"DOS3_bit0", 0}}, {{"DOS3_bit0", 1}, {"DOS2_bit2", 1}})(d);
        }}));
        // Setting DOS2 bit 2 turns F3 into F7 and DOS3 bit 0 turns 5C into 5D; A5 goes back
        // unchanged.
        QCOMPARE(rig.gateRequests, (QStringList{"G 08", "G 26 A5 F7 5D"}));
        const QStringList log = rig.takeHandlerLog();
        QVERIFY(log.contains("OK:GateGetDispOutStateCmd"));
        QCOMPARE(log.last(), QStringLiteral("OK: GateSetDispOutStateCmd"));
    }

    // Items that send fixed requests, and the prompts of the one-byte settings.
    void itemsSendTheirRequests_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<DialogStep>>("steps");
        QTest::addColumn<QStringList>("requests");
        const QList<DialogStep> none;
        QTest::newRow("timing reset") << "MnContTimgRes" << none << QStringList{"G 25"};
        QTest::newRow("ROM version") << "MnK714ROM1" << none << QStringList{"G 90 00"};
        QTest::newRow("model name") << "MnK714GetType" << none << QStringList{"G 93"};
        QTest::newRow("restart") << "MnK714ReStart" << none << QStringList{"G 9D"};
        QTest::newRow("firmware mode") << "MnK714ProgMode" << none << QStringList{"G 9B 35 38 33 39 32 30 34 31 37"};
        QTest::newRow("IO board EEPROM") << "IOBEEPROMCmd" << none << QStringList{"G 91"};
        // Volume is read with G 0C and the entry written with G 29; speed is read with G 9E and
        // written with G 9C.
        QTest::newRow("volume") << "MnK714spkvolume" << QList<DialogStep>{Expect({{"IntEd", 8}}, {{"IntEd", 3}})}
                                << QStringList{"G 0C", "G 29 03"};
        // Cancelling after the read sends no write.
        QTest::newRow("volume cancelled") << "MnK714spkvolume" << QList<DialogStep>{Cancel()} << QStringList{"G 0C"};
        QTest::newRow("speed") << "MnK714Bps" << QList<DialogStep>{Expect({{"IntEd", 0}}, {{"IntEd", 2}})}
                               << QStringList{"G 9E", "G 9C 02"};
        QTest::newRow("speed cancelled") << "MnK714Bps" << QList<DialogStep>{Cancel()} << QStringList{"G 9E"};
        // Presets: mode item 2 gives first byte 02, and a time of 150 goes out as 96 00
        // little-endian.
        QTest::newRow("melody, presets")
            << "MnMelodyLEDCmd"
            << QList<DialogStep>{Expect({{"CB_CmdMode", 2}, {"CBOnryou", 0}, {"CBUseTime", 0}, {"EdTime", 150}, {"CBLanpMode", 0}})}
            << QStringList{"G 2A 02 00 00 00 96 00"};
        // Mode item 0 gives 0C; sound 7, volume 255 as FF, lamp mode 3 and time 300 as 2C 01
        // follow.
        QTest::newRow("melody, no control")
            << "MnMelodyLEDCmd"
            << QList<DialogStep>{Expect({}, {{"CB_CmdMode", 0}, {"CBOnryou", 1}, {"CBUseTime", 1}, {"EdOto", 7}, {"EdOnryou", 255},
                                             {"CBLanpMode", 3}, {"EdTime", 300}})}
            << QStringList{"G 2A 0C 07 FF 03 2C 01"};
        QTest::newRow("melody, no mode selected")
            << "MnMelodyLEDCmd" << QList<DialogStep>{Expect({}, {{"CB_CmdMode", -1}})} << QStringList{"G 2A 03 00 00 00 96 00"};
        // The melody item reads nothing first, so a cancelled dialog sends no request at all.
        QTest::newRow("melody cancelled") << "MnMelodyLEDCmd" << QList<DialogStep>{Cancel()} << QStringList{};
    }
    void itemsSendTheirRequests()
    {
        QFETCH(QString, item);
        QFETCH(QList<DialogStep>, steps);
        QFETCH(QStringList, requests);
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1\nfK714Cmd=1"));
        // The speed prompt therefore reads 0.
        rig.gate.speed = 0;
        QVERIFY(rig.run(qPrintable(item), steps));
        QTRY_COMPARE(rig.gateRequests, requests);
        // The gate took each of them, so each went with the reader ID the gate expects.
        QTRY_COMPARE(rig.gateAnswers.size(), requests.size());
        // Status 0 in every answer.
        for (const QString &answer : std::as_const(rig.gateAnswers))
            QVERIFY2(answer.startsWith(QLatin1String("0 ")), qPrintable(answer));
    }

    // A value read outside the prompt's range shows saturated and goes back as read when
    // the user leaves it; typed, the saturated value is written.
    void promptsWriteBackWhatWasRead_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("read");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QStringList>("requests");
        // The read 20 is shown, and with the field untouched 20 goes back as 14.
        QTest::newRow("volume 20") << "MnK714spkvolume" << 20 << Expect({{"IntEd", 20}}) << QStringList{"G 0C", "G 29 14"};
        QTest::newRow("speed 5") << "MnK714Bps" << 5 << Expect({{"IntEd", 5}}) << QStringList{"G 9E", "G 9C 05"};
        // Typing 2 over the read 5 sends 02.
        QTest::newRow("speed 5, typed") << "MnK714Bps" << 5
                                        << DialogStep([](qv5test::ModalDialog &d) {
                                               auto *line = d.Find<QWidget>("IntEd")->findChild<QLineEdit *>();
                                               QVERIFY(line);
                                               line->selectAll();
                                               QTest::keyClicks(line, "2");
                                               d.PressOk();
                                           })
                                        << QStringList{"G 9E", "G 9C 02"};
    }
    void promptsWriteBackWhatWasRead()
    {
        QFETCH(QString, item);
        QFETCH(int, read);
        QFETCH(DialogStep, step);
        QFETCH(QStringList, requests);
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1\nfK714Cmd=1"));
        rig.gate.volume = quint8(read);
        rig.gate.speed = quint8(read);
        QVERIFY(rig.run(qPrintable(item), {step}));
        QTRY_COMPARE(rig.gateRequests, requests);
    }

    void volumePromptTexts()
    {
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        QVERIFY(rig.run("MnK714spkvolume", {[](qv5test::ModalDialog &d) {
            QCOMPARE(d.Widget()->windowTitle(), QStringLiteral("電子ボリューム値"));
            QCOMPARE(d.Text("STTitle"), QStringLiteral("電子ボリューム値（0:OFF, 8:Max）[書き込みは、内部EEPROM値へ]"));
            // Typing 99 sends 0x0F, that is 15.
            d.SetText("IntEd", "99");
            d.PressOk();
        }}));
        QCOMPARE(rig.gateRequests, (QStringList{"G 0C", "G 29 0F"}));
    }

    void failedReadsOpenNoDialog_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("text");
        // Each row refuses the item's read command: no dialog opens, the log's last line names the
        // failure, and only that one request went out.
        QTest::newRow("count modes") << "MnCountEEPROM" << 0x06 << "NG: McountMode_Cmd";
        QTest::newRow("count values") << "MnCountData" << 0x07 << "NG: McountValue_Cmd";
        QTest::newRow("K714 count values") << "MnK714mcountvalu" << 0x0B << "NG: McountValue_Cmd";
        QTest::newRow("K714 display state") << "MnK714outinfo" << 0x08 << "NG:GateGetDispOutStateCmd";
        // The volume read's refusal is logged as a NACK line rather than by a command name.
        QTest::newRow("volume: no text") << "MnK714spkvolume" << 0x0C << "NACK 受信";
    }
    void failedReadsOpenNoDialog()
    {
        QFETCH(QString, item);
        QFETCH(int, refused);
        QFETCH(QString, text);
        GateRig rig;
        QVERIFY(rig.startGate("fK714=1"));
        rig.gate.refused = {quint8(refused)};
        QVERIFY(!rig.showsDialog(qPrintable(item)));
        QCOMPARE(rig.takeHandlerLog().last(), text);
        QCOMPARE(rig.gateRequests.size(), 1);
    }

    void failedWriteLogsNg()
    {
        GateRig rig;
        QVERIFY(rig.startGate());
        // 0x23 is the mode write, so the G 06 read is answered and only the write after OK is
        // refused.
        rig.gate.refused = {0x23};
        QVERIFY(rig.run("MnCountEEPROM", {Expect({})}));
        QCOMPARE(rig.takeHandlerLog().last(), QStringLiteral("NG: McountMode_Cmd"));
    }
};

QTEST_MAIN(CountingTest)
#include "tst_counting.moc"
