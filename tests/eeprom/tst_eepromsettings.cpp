// Single EEPROM settings, the R/W parameter dialog and EEPROM area 2 against the
// simulated reader's EEPROM.
#include "MainWindowRig.h"
#include "controls/IntEdit.h"

#include "InProcessTransport.h"
#include "eeprom/EepromImage.h"
#include "eeprom/EepromSettingCommands.h"
#include "eeprom/SettingDialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include "controls/PageControl.h"

namespace {

// Views the array's bytes in place, without copying, so the span is valid only while the array
// lives and is unchanged. Its length is the array's size.
std::span<const std::uint8_t> bytesOf(const QByteArray &a)
{
    return {reinterpret_cast<const std::uint8_t *>(a.constData()), size_t(a.size())};
}

// Stores words in the reader's area 1 (area2 false) or area 2 from word on.
void seed(MainWindowRig &rig, bool area2, int word, const QByteArray &bytes)
{
    // Runs the write on the link before the test proper. The word count is half the byte count, so
    // an odd last byte is dropped. Both word and count are cut to 8 bits.
    rig.prepare([&](TTComXDlg &link) {
        // The two commands differ only in the area they write. Words count from 1, as in
        // switchBits, where word 20 is bytes 38 and 39.
        if (area2)
            link.EEPROM_RDWR_CMD2_TX(std::uint8_t(word), std::uint8_t(bytes.size() / 2), bytesOf(bytes));
        else
            link.EEPROM_RDWR_CMD_TX(std::uint8_t(word), std::uint8_t(bytes.size() / 2), bytesOf(bytes));
    });
}

QByteArray area(MainWindowRig &rig, bool area2)
{
    // Returns the reader's own copy of the area, so checks see what was stored, not what the
    // program shows.
    return area2 ? rig.reader->eepromArea2() : rig.reader->eepromArea1();
}

// Waits until the log has shown line.
bool logShows(MainWindowRig &rig, const QString &line)
{
    // Each call to takeHandlerLog hands out only the new lines, so they are gathered across polls;
    // checking one batch alone could miss a line that came earlier.
    QStringList seen;
    const bool shown = QTest::qWaitFor([&] {
        seen += rig.takeHandlerLog();
        return seen.contains(line);
    });
    // On a timeout, every line seen is printed, joined by '|', to show what came instead.
    if (!shown)
        qWarning("log: %s", qPrintable(seen.join('|')));
    return shown;
}

// From the first request with this code and sub-code on, no answer reaches the program and
// every wait ends at once.
struct LostAnswers {
    // Frames are matched as the reader receives them: byte 2 is the code and byte 4 the sub-code,
    // so frames of 4 bytes or fewer never match.
    LostAnswers(MainWindowRig &rig, char code, quint8 sub)
    {
        auto *transport = qobject_cast<InProcessTransport *>(rig.window->Link()->Transport());
        // The copy shares the same slot with the lambda. The null test below makes only the first
        // match hold the transport and start the expiring waits; later matches change nothing.
        auto expiring = expiring_;
        QObject::connect(transport, &InProcessTransport::FarEndReceived, transport, [=](const QByteArray &b) {
            if (b.size() > 4 && b[2] == code && quint8(b[4]) == sub && !*expiring) {
                transport->Hold();
                *expiring = std::make_unique<ExpiringWaits>();
            }
        });
    }
    // Held through a shared pointer so that the lambda and this object see the same slot, which is
    // empty until the first match.
    std::shared_ptr<std::unique_ptr<ExpiringWaits>> expiring_ = std::make_shared<std::unique_ptr<ExpiringWaits>>();
};

// The reader answers a mode set to mode with a NACK and stores nothing; every other request
// as usual.
void refuseMode(MainWindowRig &rig, quint8 mode)
{
    // Replaces the reader's own slot with a filter. Without the disconnect, the reader would also
    // get the mode set and store it.
    auto *transport = qobject_cast<InProcessTransport *>(rig.window->Link()->Transport());
    qv5sim::ReaderDevice *reader = rig.reader.get();
    QObject::disconnect(transport, &InProcessTransport::FarEndReceived, reader, nullptr);
    QObject::connect(transport, &InProcessTransport::FarEndReceived, reader, [=](const QByteArray &b) {
        // A mode set here is a 14-byte frame with code 'N' at byte 2 and the mode at byte 5. Any
        // other frame goes to the reader unchanged, in the same order.
        const bool modeSet = b.size() == 14 && b[2] == 'N' && quint8(b[5]) == mode;
        if (modeSet)
            transport->SendToLink(Frame(0, '1', Hex("43")));
        else
            reader->receive(b);
    });
}

} // namespace

// Each test builds its own rig and reader, so no EEPROM state carries from one test to the next.
class EepromSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each item: the word before, the word after; nothing else of the area changes.
    void switchBits_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("area2");
        QTest::addColumn<int>("word");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The area is a byte array and each word is 2 bytes. In the first row, word 20 is bytes 38
        // and 39, and DA to FA sets 0x20, which is bit 5 of byte 38.
        const std::tuple<const char *, bool, int, const char *, const char *> rows[] = {
            // item                 area2  word before   after
            {"MnInvTrigON",         false, 20,  "DA5A",  "FA5A"}, // byte 38 bit 5
            {"MnInvTrigOFF",        false, 20,  "FFA5",  "DFA5"},
            {"MnInventoryAFI_ON",   false, 4,   "A5A5",  "A5A7"}, // byte 7 bit 1
            {"MnInventoryAFI_OFF",  false, 4,   "5A5A",  "5A58"},
            {"MnAFIOn",             false, 4,   "A5A5",  "A5A7"},
            {"MnAFIOff",            false, 4,   "FFFF",  "FFFD"},
            {"MnSetBuz_2",          false, 20,  "A55A",  "B55A"}, // byte 38 bit 4
            {"MnSetBuz_1",          false, 20,  "FF00",  "EF00"},
            {"MnNoReadCmd_ON",      false, 4,   "A55A",  "B55A"}, // byte 6 bit 4
            {"MnNoReadCmd_OFF",     false, 4,   "FF5A",  "EF5A"},
            {"MnBuzFreq2KHz",       true,  5,   "A55A",  "A75A"}, // area-2 byte 8 bit 1
            {"MnBuzFreq5KHz",       true,  5,   "FF5A",  "FD5A"},
        };
        // The hex texts become byte arrays, so "A5A5" is the two bytes A5 and A5 of the seeded
        // word.
        for (const auto &[item, area2, word, before, after] : rows)
            QTest::newRow(item) << QString::fromLatin1(item) << area2 << word << QByteArray::fromHex(before)
                                << QByteArray::fromHex(after);
    }
    void switchBits()
    {
        QFETCH(QString, item);
        QFETCH(bool, area2);
        QFETCH(int, word);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The word is seeded with a value whose target bit is the opposite of what the item sets.
        // A no-op would then fail the comparison.
        seed(rig, area2, word, before);
        // The expected image is taken after seeding, so only the target word may differ. For word
        // 4 the offset is (4 - 1) * 2 = 6, and A5A5 becomes A5A7, setting bit 1 of byte 7.
        QByteArray expected = area(rig, area2);
        expected.replace((word - 1) * 2, 2, after);
        QVERIFY(rig.run(qPrintable(item)));
        // The write finishes after run returns, so the comparison is retried until it holds or
        // times out.
        QTRY_COMPARE(area(rig, area2), expected);
        // The window must be enabled again and logging still on after the command.
        QVERIFY(rig.window->isEnabled());
        QVERIFY(rig.window->IsLogOn());
    }

    void anticollision_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<quint8>("byte31");
        QTest::addColumn<quint8>("byte38");
        QTest::newRow("fast") << "MnAntiFast" << quint8(0x1A) << quint8(0x09);
        QTest::newRow("normal") << "MnAntiNormal" << quint8(0x1E) << quint8(0x01);
    }
    void anticollision()
    {
        QFETCH(QString, item);
        QFETCH(quint8, byte31);
        QFETCH(quint8, byte38);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Only bytes 31 and 38 may change. Fast writes 0x1A and 0x09 (0x04 clear in byte 31, 0x08
        // set in byte 38). Normal writes 0x1E and 0x01, the reverse.
        QByteArray expected = rig.area1();
        expected[31] = char(byte31);
        expected[38] = char(byte38);
        QVERIFY(rig.run(qPrintable(item)));
        QTRY_COMPARE(rig.area1(), expected);
    }

    void anticollisionNeedsRom121()
    {
        MainWindowRig rig;
        qv5sim::ReaderOptions options;
        // ROM version 120 is used to get the program to refuse this command; the test name ties
        // the command to 121.
        options.romVersion = QStringLiteral("120");
        QVERIFY(rig.start({}, options));
        const QByteArray before = rig.area1();
        QVERIFY(rig.run("MnAntiFast"));
        QVERIFY(logShows(rig, QStringLiteral("このROMバージョンは対応していません")));
        // After the refusal nothing is written, so area 1 matches the copy taken before.
        QCOMPARE(rig.area1(), before);
    }

    void fujitsuTagType()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The reader is first put in mode 0xD4 through the link, before the menu item runs.
        rig.prepare([](TTComXDlg &link) { link.S6700ModeSet(0xD4, true); });
        QVERIFY(rig.run("MnSelTag2"));
        QVERIFY(logShows(rig, QStringLiteral("OK: QV5SetTagMode")));
        const QByteArray a = rig.area1();
        // Checks the bytes the tag type writes. The last line checks that TagPresetMode maps the
        // stored 0xE4 back to 0xD4, the mode set above.
        QCOMPARE(quint8(a[4]), quint8(0xE4));
        QCOMPARE(quint8(a[22]), quint8(10));
        QCOMPARE(quint8(a[36]), quint8(8));
        QCOMPARE(quint8(a[31]) & 0x40, 0x40);
        QCOMPARE(quint8(a[38]) & 0x02, 0x02);
        QCOMPARE(eeprom::TagPresetMode(0xE4, false), std::uint8_t(0xD4));
    }

    void ioPortsWriteBackWhatWasRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Word 16 is bytes 30 and 31. 0x47 is binary 0100 0111, so bits 0, 1, 2 and 6 are set, and
        // the dialog shows ports 1, 2, 3 and 7 as selected.
        seed(rig, false, 16, QByteArray::fromHex("4700"));
        const QByteArray before = rig.area1();
        QVERIFY(rig.run("MnSetIO1", {Expect({{"RGPORTSEL1", 1}, {"RGPORTSEL2", 1}, {"RGPORTSEL3", 1}, {"RGPORTSEL7", 1}})}));
        // Waits for four requests. The write must carry exactly what was read: word 0x10, one
        // word, bytes 47 00.
        const QStringList requests = rig.takeRequestTexts(4);
        QVERIFY2(requests.contains("N 70 10 01 47 00"), qPrintable(requests.join('|')));
        QCOMPARE(rig.area1(), before);
    }

    void ioPortsChangeOnlyTheirBits()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QByteArray expected = rig.area1();
        // With port 1 set to output, only byte 32 changes, to 0x01, and every other byte stays as
        // started.
        expected[32] = char(0x01); // port 1 an output
        QVERIFY(rig.run("MnSetIO1", {Expect({}, {{"RGPORTIO1", 1}})}));
        QTRY_COMPARE(rig.area1(), expected);
    }

    // The port page groups each port's radio groups by what they set, and the dialog fits a
    // 1366 x 768 screen with room for a title bar and a panel.
    void antennaDialogFitsASmallScreen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("I/O ports") << "MnSetIO1";
        QTest::newRow("switching board") << "MnSelAnt2";
    }
    void antennaDialogFitsASmallScreen()
    {
        QFETCH(QString, item);
        MainWindowRig rig;
        QVERIFY(rig.start());
        QSize size;
        QMap<QString, QString> boxOf;
        QVERIFY(rig.run(qPrintable(item), {[&](qv5test::ModalDialog &d) {
            // The size is widened to the minimum size hint, so a dialog laid out smaller than its
            // hint is still judged at the size it needs.
            size = d.Widget()->size().expandedTo(d.Widget()->minimumSizeHint());
            // Each found group is keyed by its name and mapped to "outer box title/own title". A
            // group with no box parent maps to "/title", so a misplaced group fails the
            // comparisons below.
            for (const char *prefix : {"RGPORTSEL", "RGPORTIO", "RGPORTDefault"})
                for (int port = 1; port <= 8; ++port)
                    if (auto *group = d.Find<QGroupBox>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(port))) {
                        const auto *box = qobject_cast<QGroupBox *>(group->parentWidget());
                        boxOf[group->objectName()] = (box ? box->title() : QString()) + u'/' + group->title();
                    }
            d.PressCancel();
        }}));
        // 60 pixels of the 768 are left for a title bar and a panel.
        QVERIFY2(size.width() <= 1366 && size.height() <= 768 - 60, qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(boxOf.value("RGPORTSEL1"), QStringLiteral("ポートの機能/ポート1"));
        QCOMPARE(boxOf.value("RGPORTSEL7"), QStringLiteral("ポートの機能/ポート7"));
        QCOMPARE(boxOf.value("RGPORTIO1"), QStringLiteral("入／出力ポート/ポート1"));
        QCOMPARE(boxOf.value("RGPORTIO8"), QStringLiteral("入／出力ポート/ポート8"));
        QCOMPARE(boxOf.value("RGPORTDefault1"), QStringLiteral("デフォルト値/ポート1"));
        QCOMPARE(boxOf.value("RGPORTDefault8"), QStringLiteral("デフォルト値/ポート8"));
    }

    void cascadeShowsTheNibbles()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Area 2 word 1 holds 5A 03 21 43. Byte 2 is 0x21, low nibble antenna 1 and high nibble
        // antenna 2. Byte 3 is 0x43, antenna 3 = 3 and antenna 4 = 4.
        seed(rig, true, 1, QByteArray::fromHex("5A032143"));
        QByteArray expected = rig.reader->eepromArea2();
        // Setting antenna 3 to 5 changes only the low nibble: 0x43 becomes 0x45.
        expected[3] = char(0x45); // antenna 3 = 5
        auto *settings = rig.window->findChild<EepromSettingCommands *>();
        QVERIFY(settings);
        qv5test::ModalDriver driver;
        // The driver's step is queued before SetCascade opens the modal dialog, so it runs once
        // the dialog appears.
        driver.Next(Expect({{"EdANT1_SELNUM", 1}, {"EdANT2_SELNUM", 2}, {"EdANT3_SELNUM", 3}}, {{"EdANT3_SELNUM", 5}}));
        settings->SetCascade();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTRY_COMPARE(rig.reader->eepromArea2(), expected);
    }

    // The wait after switching is in ms; the cascade button's dialog hides it with both labels.
    void changeWaitTimeHasItsUnit()
    {
        // Collects the texts of labels whose buddy is the wait-time edit. They are sorted so the
        // order in the layout does not matter. With no such edit the list is empty.
        const auto labelsOf = [](QWidget *root, bool visibleOnly) {
            QWidget *edit = root->findChild<QWidget *>(QStringLiteral("EdChgWaitTime"));
            QStringList texts;
            for (QLabel *l : root->findChildren<QLabel *>())
                if (edit && l->buddy() == edit && (!visibleOnly || l->isVisibleTo(root)))
                    texts.append(l->text());
            texts.sort();
            return texts;
        };
        TSetEEPROM2Dlg dlg(nullptr);
        // Standalone, the dialog shows both labels, the unit "ms" among them.
        QCOMPARE(labelsOf(&dlg, true), (QStringList{"ms", "切り替え後のウエイト時間"}));

        MainWindowRig rig;
        QVERIFY(rig.start());
        auto *settings = rig.window->findChild<EepromSettingCommands *>();
        QVERIFY(settings);
        // Starts non-empty so the comparison fails if the dialog never opens.
        QStringList shown{"none yet"};
        qv5test::ModalDriver driver;
        driver.Next([&](qv5test::ModalDialog &d) {
            shown = labelsOf(d.Widget(), true);
            d.PressCancel();
        });
        settings->SetCascade();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QCOMPARE(shown, QStringList());
    }

    void buzzerFrequency()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // 20000 Hz is asked for. Area 2 bytes 16 and 17 then hold 1E 00, low byte first, so the
        // stored value is 30, the number the log line shows.
        QVERIFY(rig.run("MnBuzFreq2", {Expect({{"IntEd", 2000}}, {{"IntEd", 20000}})}));
        QTRY_COMPARE(rig.reader->eepromArea2().mid(16, 2), QByteArray::fromHex("1E00"));
        QVERIFY(logShows(rig, QStringLiteral("BUZ: 30Hz")));
    }

    // Below 10 Hz the register would not hold the value (9 Hz would wrap to 3907).
    void buzzerFrequencyBelowTenIsRefused_data()
    {
        QTest::addColumn<int>("hz");
        QTest::newRow("0 Hz") << 0;
        QTest::newRow("1 Hz") << 1;
        QTest::newRow("9 Hz") << 9;
    }
    void buzzerFrequencyBelowTenIsRefused()
    {
        QFETCH(int, hz);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The area is copied first to prove that the refused value leaves it unchanged.
        const QByteArray before = rig.reader->eepromArea2();
        QString message;
        // Three dialogs in order: the value is entered, the message box that names it is
        // acknowledged, and then the next dialog is cancelled.
        QVERIFY(rig.run("MnBuzFreq2", {Expect({}, {{"IntEd", hz}}),
                                       [&](qv5test::ModalDialog &d) {
                                           message = d.MessageText();
                                           d.PressOk();
                                       },
                                       Cancel()}));
        QVERIFY2(message.contains(QStringLiteral("%1Hz").arg(hz)), qPrintable(message));
        QCOMPARE(rig.reader->eepromArea2(), before);
    }

    void buzzerFrequencyTenIsTheLowest()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run("MnBuzFreq2", {Expect({}, {{"IntEd", 10}})}));
        // Bytes 23 F4, low byte first, make 0xF423, which is 62499.
        QTRY_COMPARE(rig.reader->eepromArea2().mid(16, 2), QByteArray::fromHex("23F4")); // 62499
    }

    void tagInspectionOn()
    {
        MainWindowRig rig;
        // SysMode 24 is 0x18, the same mode the link sets on the next line.
        QVERIFY(rig.start("SysMode=24"));
        rig.prepare([](TTComXDlg &link) { link.DousaModeSet(0, 0, 0x18, 5, true); });
        QVERIFY(rig.run("MnTagTest1ON"));
        // Waits for byte 9 to become 'T' before reading the other bytes, which are checked only
        // after that.
        QTRY_COMPARE(quint8(rig.area1()[9]), quint8('T'));
        const QByteArray a = rig.area1();
        QCOMPARE(quint8(a[8]) & 0x08, 0);
        QCOMPARE(quint8(a[31]) & 0x01, 0x01);
        QCOMPARE(quint8(a[6]) & 0x10, 0x10);
        // The reader is in the operating mode 'T' as well as having it stored.
        QCOMPARE(rig.reader->operatingMode(), quint8('T'));
    }

    void tagInspectionParameters()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QByteArray area1 = rig.area1();
        QByteArray area2 = rig.reader->eepromArea2();
        area1[5] = char(0x77);
        // Check mode 3 and write data 1 together make byte 18 hold 0x07. The start address 9 goes
        // to byte 6, which is area 2 word 4.
        area2[18] = char(0x03 | 0x04);
        area2[6] = char(9);
        QVERIFY(rig.run("MnTagTest1Para", {Expect({{"EdRdStAddr", 1}, {"EdDataLen", 4}},
                                                  {{"EdAFIValue", 0x77}, {"RGCheckMode", 3}, {"RGWriteData", 1},
                                                   {"EdRdStAddr", 9}})}));
        // Waits for eight requests, so every read and write of the dialog is done before the areas
        // are compared.
        rig.takeRequestTexts(8);
        QCOMPARE(rig.area1(), area1);
        QCOMPARE(rig.reader->eepromArea2(), area2);
        // Setting parameters leaves the operating mode at 0; it does not enter tag inspection.
        QCOMPARE(rig.reader->operatingMode(), quint8(0));
    }

    void easValues()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The dialog shows 0x31 and 0x30 as read; only the first value is changed, to 0x42.
        QVERIFY(rig.run("MnEnableEAS1", {Expect({{"IntEdit1", 0x31}, {"IntEdit2", 0x30}}, {{"IntEdit1", 0x42}})}));
        QTRY_COMPARE(quint8(rig.area1()[9]), quint8('$'));
        QCOMPARE(quint8(rig.area1()[5]), quint8(0x42));
        // The value is kept in the window's options as well as in byte 5.
        QCOMPARE(rig.window->Option.EAS_ON_VALUE, 0x42);
    }

    // The handler waits for the answer to the EAS mode, so a refusal is told before it ends.
    void easModeRefusalIsTold()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // The reader refuses mode '$' with a NACK and stores nothing.
        refuseMode(rig, '$');
        // Drops earlier lines, so that only lines logged during the run are checked.
        rig.takeHandlerLog();
        QVERIFY(rig.run("MnEnableEAS1", {Expect({}, {})}));
        // Checked without waiting: the NACK line must already be there when run returns.
        QVERIFY(rig.takeHandlerLog().contains(QStringLiteral("NACK 受信")));
        QVERIFY(quint8(rig.area1()[9]) != quint8('$'));
    }

    // ---- R/W parameter dialog -----------------------------------------------------------------

    void parameterDialogUnchangedWritesWhatWasRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QByteArray a1 = rig.area1();
        const QByteArray a2 = rig.reader->eepromArea2();
        // The dialog fills its controls from both areas. An unchanged OK writes the values back,
        // and both areas must stay byte for byte the same.
        QVERIFY(rig.run("MnSetPara3", {Expect({{"EdBlockSize", 4}, {"RGAntic", 0}, {"EdDataLen", 4}})}));
        QVERIFY(logShows(rig, QStringLiteral("SET EEPROM : OK")));
        QCOMPARE(rig.area1(), a1);
        QCOMPARE(rig.reader->eepromArea2(), a2);
        QVERIFY(rig.window->isEnabled());
    }

    void parameterDialogChangesOnlyItsBitsAndFollowsTheMode()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Word 5 is bytes 8 and 9. With 18 01 there, the reader starts in auto scan, so the dialog
        // must follow that mode after writing.
        seed(rig, false, 5, QByteArray::fromHex("1801")); // the reader comes up in auto scan
        QByteArray expected = rig.area1();
        // Only bit 0x20 of byte 38 may change, the same bit as the inverted-trigger row of
        // switchBits.
        expected[38] = char(quint8(expected[38]) | 0x20);
        QVERIFY(rig.run("MnSetPara3", {Expect({}, {{"RGInvTrg", 1}})}));
        QVERIFY(logShows(rig, QStringLiteral("SET EEPROM : OK")));
        QCOMPARE(rig.area1(), expected);
        const QStringList requests = rig.takeRequestTexts();
        QVERIFY2(requests.contains("N 9D"), qPrintable(requests.join('|')));
        // The reader's mode becomes 0x01 after the dialog, shown by a poll until it holds.
        QTRY_COMPARE(rig.reader->operatingMode(), quint8(0x01)); // the program entered auto scan too
        QVERIFY(rig.window->Menus().Action(QStringLiteral("TBtSetATRMD"))->isChecked());
        QVERIFY(rig.window->isEnabled());
        // No command menu is enabled while auto scan runs.
        QCOMPARE(EnabledCommandMenus(*rig.window), QStringList{}); // greyed as after F6
    }

    void parameterDialogFailedReadOpensNoDialog()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QByteArray before = rig.area1();
        // The answer to the read the dialog needs is lost, so the dialog must not open and nothing
        // may be written.
        const LostAnswers lost(rig, 'O', 0x70);
        QVERIFY(!rig.showsDialog("MnSetPara3"));
        QVERIFY(logShows(rig, QStringLiteral("SET EEPROM : NG")));
        QCOMPARE(rig.area1(), before);
    }

    void parameterDialogCtrlClickDumps()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.run("MnSetPara3", {[](qv5test::ModalDialog &d) {
                            QWidget *panel = d.Find("Panel1");
                            // A control-click near the panel's corner writes the file even though
                            // the dialog is then cancelled.
                            QTest::mouseClick(panel, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
                            d.PressCancel();
                        }}));
        QTRY_VERIFY(QFile::exists(rig.dir.filePath(QStringLiteral("QV5RWConf.QVX"))));
    }

    // ---- Area 2 -----------------------------------------------------------------------------------

    void rawWriteAndRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Word 9 written as 0x1234 is stored low byte first, as 34 12 in bytes 16 and 17.
        QVERIFY(rig.run("MnSetEEPROM2", {Expect({}, {{"IntEd1", 9}, {"IntEd2", 0}, {"IntEd3", 0x1234}})}));
        QTRY_COMPARE(rig.reader->eepromArea2().mid(16, 2), QByteArray::fromHex("3412"));
        // Word 6, bytes 10 and 11, holds 78 56, which is 0x5678.
        seed(rig, true, 6, QByteArray::fromHex("7856"));
        QVERIFY(rig.run("MnReadEEPROM2", {Expect({{"IntEd1", 9}, {"IntEd2", 1}}, {{"IntEd1", 5}, {"IntEd2", 5}})}));
        // The read of words 5 and 6 shows 0x5678 in the upper 16 bits, where the second word goes.
        QVERIFY(rig.run("MnReadEEPROM2", {Expect({{"IntEd2", 2}, {"IntEd3", 0x56780000}}, {}, "CancelBtn")}));
    }

    // A raw read that fails after one that worked leaves no data behind and says so.
    void rawReadFailureAfterASuccessShowsNoData()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        seed(rig, true, 6, QByteArray::fromHex("7856"));
        // A good read of two words from word 5 comes first.
        QVERIFY(rig.run("MnReadEEPROM2", {Expect({}, {{"IntEd1", 5}, {"IntEd2", 2}})}));
        // Word 10 with 2 words runs past area 2, so the reader answers with a NACK.
        QVERIFY(rig.run("MnReadEEPROM2", {Expect({{"IntEd3", 0x56780000}}, {{"IntEd1", 10}})})); // beyond area 2: NACK
        QString shown = QStringLiteral("not shown");
        QVERIFY(rig.run("MnReadEEPROM2", {[&shown](qv5test::ModalDialog &d) {
                            shown = d.Find<TIntEdit>("IntEd3")->GetText();
                            d.PressCancel();
                        }}));
        // The dialog opened after the failure must show an empty data field, not the earlier
        // 0x56780000.
        QCOMPARE(shown, QString());
        const QStringList log = rig.takeHandlerLog();
        const auto why = log.indexOf(QStringLiteral("NACK 受信"));
        // The NACK line must come before the line that names the failed read.
        QVERIFY2(why >= 0 && log.indexOf(QStringLiteral("EEPROM２のリード: ワード10から2ワードを読み出せませんでした（データなし）")) > why,
                 qPrintable(log.join('|')));
    }

    void area2DialogUnchangedWritesWhatWasRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Twenty bytes fill words 1 to 10 of area 2. Word 6 (bytes 10 and 11) is 34 12, shown as
        // 0x1234. Byte 18 is 0xC3, whose low two bits give check mode 3.
        const QByteArray image = QByteArray::fromHex("5A03214365870204A55A3412785634120F00C301");
        seed(rig, true, 1, image);
        QVERIFY(rig.run("EEPROM21", {Expect({{"EdANT2_SELNUM", 2}, {"EdMem6", 0x1234}, {"RGCheckMode", 3}})}));
        const QStringList requests = rig.takeRequestTexts(2);
        // The last write starts at word 1, covers 0x0A = 10 words and begins with the seeded 5A
        // 03.
        QVERIFY2(requests.last().startsWith("N 72 01 0A 5A 03"), qPrintable(requests.join('|')));
        QCOMPARE(rig.reader->eepromArea2(), image);
    }

    // Erased EEPROM (0xFF) and values outside the controls' ranges survive an unchanged OK;
    // a changed antenna output writes only its nibble.
    void area2UntouchedKeepsErasedValues()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QByteArray image = QByteArray::fromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
        seed(rig, true, 1, image);
        QVERIFY(rig.run("EEPROM21", {Expect({})}));
        // Hex text is compared so that a failure shows which byte changed.
        QCOMPARE(rig.reader->eepromArea2().toHex(' '), image.toHex(' '));

        auto *settings = rig.window->findChild<EepromSettingCommands *>();
        QVERIFY(settings);
        qv5test::ModalDriver driver;
        driver.Next(Expect({}, {{"EdANT3_SELNUM", 5}}));
        settings->SetCascade();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QByteArray expected = image;
        // Only antenna 3's low nibble is written: 0xFF becomes 0xF5, and the high nibble keeps the
        // erased F.
        expected[3] = char(0xF5); // antenna 3 = 5, antenna 4 as read
        QTRY_COMPARE(rig.reader->eepromArea2().toHex(' '), expected.toHex(' '));
    }

    // Output time 0 (below the control's 1) and the rest of the words go back as read.
    void tagInspectionParametersKeepWhatWasRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Area 1 word 14 (bytes 26 and 27) is 00 FF, and area 2 word 10 (bytes 18 and 19) is FB
        // 77.
        seed(rig, false, 14, QByteArray::fromHex("00FF"));
        seed(rig, true, 10, QByteArray::fromHex("FB77"));
        const QByteArray area1 = rig.area1();
        const QByteArray area2 = rig.reader->eepromArea2();
        QVERIFY(rig.run("MnTagTest1Para", {Expect({})}));
        rig.takeRequestTexts(8);
        QCOMPARE(rig.area1().toHex(' '), area1.toHex(' '));
        QCOMPARE(rig.reader->eepromArea2().toHex(' '), area2.toHex(' '));
    }

    // An anticollision bit pair that no item shows stays as read.
    void parameterDialogKeepsAPairNoItemShows()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QByteArray a1 = rig.area1();
        // Clearing 0x04 in byte 31 and 0x08 in byte 38 gives a pair that matches neither fast
        // (0x04 clear, 0x08 set) nor normal (0x04 set, 0x08 clear).
        a1[31] = char(quint8(a1[31]) & ~0x04); // even interval off
        a1[38] = char(quint8(a1[38]) & ~0x08); // slot EOF off: neither "通常処理" nor "高速処理"
        // The changed bytes are written to words 16 and 20, so the reader holds the same pair.
        seed(rig, false, 16, a1.mid(30, 2));
        seed(rig, false, 20, a1.mid(38, 2));
        const QByteArray before = rig.area1();
        QVERIFY(rig.run("MnSetPara3", {Expect({{"RGAntic", 0}})}));
        QVERIFY(logShows(rig, QStringLiteral("SET EEPROM : OK")));
        QCOMPARE(rig.area1().toHex(' '), before.toHex(' '));
    }

    void rdLoopChangesOnlyWord4()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        QByteArray expected = rig.reader->eepromArea2();
        expected[6] = char(9);
        QVERIFY(rig.run("MnRDLoop1", {[](qv5test::ModalDialog &d) {
                            QCOMPARE(d.Widget()->windowTitle(), QStringLiteral("RDLoopのパラメータの設定"));
                            d.SetValue("EdRdStAddr", 9);
                            d.PressOk();
                        }}));
        // Reads area 2 word 4 and writes it back with 09 and the read second byte 04. Word 4 is
        // bytes 6 and 7.
        QCOMPARE(rig.takeRequestTexts(2), (QStringList{"O 72 04 01", "N 72 04 01 09 04"}));
        QCOMPARE(rig.reader->eepromArea2(), expected);
    }
};

// Builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(EepromSettingsTest)
#include "tst_eepromsettings.moc"
