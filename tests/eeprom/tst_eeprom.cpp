// The EEPROM parameter image against the simulated reader: the whole-image editor with
// its files and comparison, the ROM/EEPROM settings dialog and the dump file.
#include "SaveTargets.h"
#include "StartedWindow.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "commands/MenuSet.h"
#include "platform/IniFile.h"
#include "platform/TickCount.h"
#include "eeprom/ConfigFile.h"
#include "eeprom/EepromCommands.h"
#include "eeprom/EepromDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include "controls/PageControl.h"
#include <memory>

namespace {

// Factory images in hex, 40 bytes for area 1 and 20 for area 2. edgeArea1 starts from kFactory1.
const QByteArray kFactory1 = QByteArray::fromHex(
    "00000000D50000301800171100001A0600001A06000001000500050A000A301E00FF1E1804080100");
const QByteArray kFactory2 = QByteArray::fromHex("0000000000000104000000000000000000000000");

// A reader image with the edge values: user code 0x1234, write ACK wait 100000, S6700
// byte 0xD5, flags 0x9B (38.4 kbit/s, SysMode bits 11), mode 0x55, scan mode 0xA7 and
// byte 30 with the bits that have no control set.
QByteArray edgeArea1()
{
    // Every replace swaps exactly as many bytes as it removes, so the image stays 40 bytes long.
    QByteArray a = kFactory1;
    // 0x1234 is stored low byte first as 34 12. Likewise 100000 is 0x000186A0, stored at bytes
    // 10-13 as A0 86 01 00.
    a.replace(2, 2, QByteArray::fromHex("3412"));
    a.replace(10, 4, QByteArray::fromHex("A0860100"));
    a[4] = char(0xD5);
    a[8] = char(0x9B);
    a[9] = char(0x55);
    a[23] = char(0xA7);
    a[30] = char(0xB9);
    return a;
}
// The area-2 image that every seeding test pairs with edgeArea1.
const QByteArray kEdgeArea2 = QByteArray::fromHex("5A03214365870204A55A3412785634120F00C301");

// A view of the array's bytes without a copy, valid only while a lives and is not changed.
std::span<const std::uint8_t> bytesOf(const QByteArray &a)
{
    return {reinterpret_cast<const std::uint8_t *>(a.constData()), size_t(a.size())};
}

// A request frame (STX, ID, code, LEN, sub, address, count ...) of code with these first data bytes.
bool hasRequest(const QByteArray &bytes, char code, quint8 sub, quint8 address, quint8 count)
{
    // sub, address and count are compared as one 3-byte slice at offset 4, after STX, ID, code and
    // LEN; the ID and LEN bytes are not checked. 0x02 is the STX byte.
    const QByteArray data{reinterpret_cast<const char *>(std::array<quint8, 3>{sub, address, count}.data()), 3};
    // The bound i + 7 <= size keeps the whole 7-byte head in range, so a frame cut off at the end
    // of the buffer is not matched.
    for (qsizetype i = 0; i + 7 <= bytes.size(); ++i)
        if (bytes[i] == 0x02 && bytes[i + 2] == code && bytes.mid(i + 4, 3) == data)
            return true;
    return false;
}

// The index of the first such request in bytes, -1 when none.
qsizetype requestAt(const QByteArray &bytes, char code, quint8 sub, quint8 address, quint8 count)
{
    // Tests each 7-byte window with hasRequest and returns the offset of the first match, so the
    // tests can compare the order in which requests were sent.
    for (qsizetype i = 0; i + 7 <= bytes.size(); ++i)
        if (hasRequest(bytes.mid(i, 7), code, sub, address, count))
            return i;
    return -1;
}

// Command codes for reading and writing and the sub bytes that select area 1 or area 2, as they
// appear in request frames.
constexpr char kRead = 'O';
constexpr char kWrite = 'N';
constexpr quint8 kArea1 = 0x70;
constexpr quint8 kArea2 = 0x72;

// Over TCP: the lost answers are cut between the simulated reader and its socket.
struct EepromRig : StartedWindow {
    EepromRig() { wire = Wire::Tcp; }
    bool open(const QByteArray &ini) { return start(ini, {}); }

    // Stores images in the reader through the link.
    void seed(const QByteArray &area1, const QByteArray &area2)
    {
        // Writes area 1 at address 1 with count 20 and area 2 at address 1 with count 10. These
        // are the request shapes the tests below look for in a full write.
        window->Link()->EEPROM_RDWR_CMD_TX(1, 20, bytesOf(area1));
        // Each write must be acknowledged before the next is sent, otherwise the reader does not
        // hold the image.
        QVERIFY(window->Link()->WaitAck());
        window->Link()->EEPROM_RDWR_CMD2_TX(1, 10, bytesOf(area2));
        QVERIFY(window->Link()->WaitAck());
        // Clears the recorded requests and log here, so a test sees only what the dialog sent
        // afterwards.
        takeRequests();
        takeLog();
    }

    // From the first request of code/sub/address/count on, the reader's answers are lost
    // and every wait of the program ends at once.
    void loseAnswersFrom(char code, quint8 sub, quint8 address, quint8 count)
    {
        // muted is shared by every call of the handler. Once set, it stays set for the rest of the
        // rig's life.
        auto muted = std::make_shared<bool>(false);
        // Runs for each chunk of bytes the board's transport receives from the program.
        QObject::connect(board.get(), &qv5sim::Transport::received, board.get(), [=, this](const QByteArray &bytes) {
            if (!*muted && hasRequest(bytes, code, sub, address, count)) {
                *muted = true;
                // Disconnecting the reader's transmit from the board drops every later answer, not
                // only the one to the matched request.
                QObject::disconnect(reader.get(), &qv5sim::Device::transmit, board.get(), nullptr);
            }
            if (*muted)
                QTimer::singleShot(0, [] { platform::SetTickOffsetForTest(tickOffset += 10000); });
        });
    }

    // Runs the menu item with the queued dialog steps.
    void runMenu()
    {
        // Triggers the menu item; the queued steps in dialogs then drive each modal dialog it
        // opens.
        QAction *item = window->Menus().Action(QStringLiteral("MnSetEEPROM"));
        QVERIFY(item);
        item->trigger();
        // If the driver does not finish, its failure text is printed.
        QVERIFY2(dialogs.WaitDone(), qPrintable(dialogs.Failure()));
        // The first step of each test checks that the window is disabled while the editor is open;
        // it must be enabled again afterwards.
        QVERIFY(window->isEnabled());
    }

    QByteArray area1() const { return reader->eepromArea1(); }
    QByteArray area2() const { return reader->eepromArea2(); }
    QString file(const QString &name) const { return dir.filePath(name); }

    qv5test::ModalDriver dialogs;
    // The member is static so the singleShot lambda can add to it without capturing the rig.
    static inline std::uint32_t tickOffset = 0;
};

TAllSetRom1Dlg *editorOf(qv5test::ModalDialog &d)
{
    // Warns with the dialog's object name when the current modal dialog is not the whole-image
    // editor.
    auto *dlg = qobject_cast<TAllSetRom1Dlg *>(d.Widget());
    if (!dlg)
        qWarning("not the EEPROM editor: %s", qPrintable(d.Widget()->objectName()));
    return dlg;
}

// The editor's file dialogs answer name (and whether the first filter entry was chosen).
void answerFileDialogs(TAllSetRom1Dlg &dlg, const QString &name, bool firstFilter = true)
{
    // Replaces the editor's file chooser, so no real dialog opens. Every open and every save gets
    // this name and filter flag.
    dlg.ChooseFile = [=](QWidget *, bool, const QString &, const QString &) {
        return std::optional<ChosenFile>(ChosenFile{name, firstFilter});
    };
}

// Clicks a button once the current step has ended, so the step after it can take a message box.
void pressLater(qv5test::ModalDialog &d, const char *button)
{
    // singleShot(0) delays the click until the current step has returned. A message box opened by
    // the click then becomes the driver's next step instead of blocking this one.
    QTimer::singleShot(0, d.Find<QPushButton>(QString::fromLatin1(button)), &QPushButton::click);
}

// The next step takes the message box and keeps its text in message.
void answerMessage(qv5test::ModalDriver &driver, QString &message)
{
    // message is captured by reference and must outlive runMenu.
    driver.Next([&message](qv5test::ModalDialog &d) {
        message = d.MessageText();
        d.PressOk();
    });
}

// Runs onShow whenever widget is shown.
void onEveryShow(QWidget *widget, std::function<void()> onShow)
{
    // The filter is owned by widget and deleted with it. Returning false lets the Show event go on
    // to the widget.
    struct Filter : QObject {
        std::function<void()> run;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                run();
            return false;
        }
    };
    auto *filter = new Filter;
    filter->setParent(widget);
    filter->run = std::move(onShow);
    widget->installEventFilter(filter);
}

// The editor shows again after each write, too soon for the driver to see it closed:
// when it does, check runs on it and it is cancelled.
void cancelWhenShownAgain(qv5test::ModalDialog &d, std::function<void(QDialog &)> check = [](QDialog &) {})
{
    // The filter is installed while the dialog is already shown, so the first Show it sees is the
    // next one, after a write. done makes check and reject run only on that first one.
    auto *dlg = qobject_cast<QDialog *>(d.Widget());
    auto done = std::make_shared<bool>(false);
    onEveryShow(dlg, [dlg, done, check] {
        if (std::exchange(*done, true))
            return;
        // The check and reject are delayed until the dialog has finished showing.
        QTimer::singleShot(0, dlg, [dlg, check] {
            check(*dlg);
            dlg->reject();
        });
    });
}

// Each step takes a message box (its text kept in messages) until the editor shows again;
// onEditor runs on it and it is cancelled.
void messagesThenCancel(qv5test::ModalDriver &driver, QStringList &messages,
                        const std::function<void(qv5test::ModalDialog &)> &onEditor)
{
    // The step queues itself again after each message box, so any number of boxes are taken in
    // order. The first dialog that is not a message box ends the chain.
    driver.Next([&driver, &messages, onEditor](qv5test::ModalDialog &d) {
        if (!qobject_cast<QMessageBox *>(d.Widget())) {
            onEditor(d);
            d.PressCancel();
            return;
        }
        messages.append(d.MessageText());
        d.PressOk();
        messagesThenCancel(driver, messages, onEditor);
    });
}

int itemIndex(qv5test::ModalDialog &d, const char *name)
{
    // The selected index of the radio group with this object name.
    return d.Find<TRadioGroup>(QString::fromLatin1(name))->ItemIndex();
}

std::int32_t valueOf(qv5test::ModalDialog &d, const char *name)
{
    return d.Find<TIntEdit>(QString::fromLatin1(name))->GetValue();
}

QColor colourOf(QWidget *control)
{
    // The Window colour of the control's palette. compareWithFile expects red for a control whose
    // value differs and the button colour for one that matches.
    return control->palette().color(QPalette::Window);
}

} // namespace

class EepromTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets the tick offset back to 0 after every test, so time moved forward by loseAnswersFrom
    // does not shorten the next test's waits.
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void okWritesBackWhatWasRead_data();
    void okWritesBackWhatWasRead();
    void editedFieldsArePackedLowByteFirst();
    void defaultsThenSave_data();
    void defaultsThenSave();
    void unwritableFileKeepsEditor();
    void loadingAFile_data();
    void loadingAFile();
    void compareWithFile_data();
    void compareWithFile();
    void checkWithoutFileReadsNothing();
    void buttonsThatSendWaitForTheCheck_data();
    void buttonsThatSendWaitForTheCheck();
    void writeFailureShowsEditorAgain_data();
    void writeFailureShowsEditorAgain();
    void romDialogCancelWritesNothing();
    void romDialogOkWritesSixGroupsUnchanged();
    void romDialogNeedsEveryRead();
    void dumpWritesReaderImage_data();
    void dumpWritesReaderImage();
    void dumpAfterFailedReads_data();
    void dumpAfterFailedReads();
    void saveWithUnreadArea2ThenLoad();
    void dumpWithoutArea2AfterOneWithIt();
    void dumpOnEveryPlace_data();
    void dumpOnEveryPlace();
    void saveUnderAnotherNameAsksFirst_data();
    void saveUnderAnotherNameAsksFirst();
};

void EepromTest::okWritesBackWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("speedItems");
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<int>("packedFlags");
    QTest::addColumn<bool>("area2");
    QTest::addColumn<bool>("halves");
    // SysMode 1 replaces bits 0-1 of the flags byte 0x9B.
    QTest::newRow("areas 1 and 2") << QByteArray("fAllEEPROMSet=1\nSysMode=1") << 3 << 2 << 0x99 << true << false;
    // With fVER121 cleared, the speed list has 2 items, the read speed has none (index -1), and
    // area 2 is neither read nor written.
    QTest::newRow("fVER121 cleared: 38.4 kbit/s not listed")
        << QByteArray("fAllEEPROMSet=1\nSysMode=1\nfVER121=0") << 2 << -1 << 0x99 << false << false;
    // fC101 writes area 1 in two count-10 blocks at addresses 1 and 11 and hides tab 10.
    QTest::newRow("fC101: two blocks, no area 2")
        << QByteArray("fAllEEPROMSet=1\nSysMode=1\nfC101=1") << 3 << 2 << 0x99 << false << true;
}

// The editor opens on the seeded edge image and shows its values; OK writes it back. Only byte 4
// and the flags byte 8, which the dialog packs again, may differ from what was seeded.
void EepromTest::okWritesBackWhatWasRead()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, speedItems);
    QFETCH(int, speedIndex);
    QFETCH(int, packedFlags);
    QFETCH(bool, area2);
    QFETCH(bool, halves);
    EepromRig rig;
    QVERIFY(rig.open(ini));
    rig.seed(edgeArea1(), kEdgeArea2);

    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        QVERIFY(!rig.window->isEnabled());
        QCOMPARE(valueOf(d, "EdUserCode"), 0x1234);
        QCOMPARE(valueOf(d, "EdTimer1"), 100000);
        QCOMPARE(d.Text(QStringLiteral("ComboBox1")), QStringLiteral("コマンドモード"));
        QCOMPARE(itemIndex(d, "RGTag"), 2);
        QCOMPARE(itemIndex(d, "RGModul"), 1);
        QCOMPARE(itemIndex(d, "RGAmFm"), 0);
        QCOMPARE(itemIndex(d, "RGSpeed"), 1);
        auto *speed = d.Find<QComboBox>(QStringLiteral("CBSpeed"));
        QCOMPARE(speed->count(), speedItems);
        QCOMPARE(speed->currentIndex(), speedIndex);
        QCOMPARE(valueOf(d, "EdDataLen"), area2 ? 4 : 0); // else the dialog's default
        QCOMPARE(d.Find<QTabWidget>(QStringLiteral("PageControl1"))->isTabVisible(10), !halves);
        // The editor is shown again after the write; this cancels it then, so runMenu returns.
        cancelWhenShownAgain(d);
        d.PressOk();
    });
    rig.runMenu();

    QByteArray expected = edgeArea1();
    expected[4] = char(0xD4); // bit 0 cleared, parity in bit 7
    expected[8] = char(packedFlags);
    // mode 0x55 shows as command mode and, like the speed no item shows, is written as read
    QCOMPARE(rig.area1().toHex(' '), expected.toHex(' '));
    QCOMPARE(rig.area2().toHex(' '), kEdgeArea2.toHex(' '));
    const QByteArray requests = rig.takeRequests();
    // Area 1 is written either as two count-10 halves (fC101) or as one count-20 request, never
    // both ways.
    QCOMPARE(hasRequest(requests, kWrite, kArea1, 1, 10) && hasRequest(requests, kWrite, kArea1, 11, 10), halves);
    QCOMPARE(hasRequest(requests, kWrite, kArea1, 1, 20), !halves);
    // Area 2 is read and written only when the row uses it.
    QCOMPARE(hasRequest(requests, kRead, kArea2, 1, 10), area2);
    QCOMPARE(hasRequest(requests, kWrite, kArea2, 1, 10), area2);
    const QStringList log = rig.takeLog();
    QVERIFY(log.contains(QStringLiteral("OK: RxEepromData")));
    QVERIFY(log.contains(QStringLiteral("OK: TxEepromData")));
    QCOMPARE(log.contains(QStringLiteral("OK: TxEepromData2")), area2);
}

// Values set in the dialog must reach the reader low byte first: 0x1234 as 34 12, 100000 as A0 86
// 01 00, and EdMem10 0xBEEF at area-2 bytes 18-19 as EF BE.
void EepromTest::editedFieldsArePackedLowByteFirst()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    rig.dialogs.Next([](qv5test::ModalDialog &d) {
        d.SetValue(QStringLiteral("EdUserCode"), 0x1234);
        d.SetValue(QStringLiteral("EdTimer1"), 100000);
        d.SetValue(QStringLiteral("ComboBox1"), 13);
        d.SetValue(QStringLiteral("RGTag"), 6);
        d.SetValue(QStringLiteral("EdSelAntena"), 5);
        d.SetValue(QStringLiteral("EdANT2_SELNUM"), 7);
        d.SetValue(QStringLiteral("RGMemSW77"), 1);
        d.SetValue(QStringLiteral("EdMem10"), 0xBEEF);
        cancelWhenShownAgain(d);
        d.PressOk();
    });
    rig.runMenu();

    const QByteArray a1 = rig.area1();
    QCOMPARE(a1.mid(2, 2).toHex(), QByteArray("3412"));
    QCOMPARE(a1.mid(10, 4).toHex(), QByteArray("a0860100"));
    QCOMPARE(quint8(a1[9]), quint8(0x59));
    QCOMPARE(quint8(a1[4]), quint8(0x5C)); // 1/256, 100 %, FSK, high rate; even parity
    QCOMPARE(quint8(a1[39]), quint8(0x0A));
    const QByteArray a2 = rig.area2();
    QCOMPARE(quint8(a2[2]), quint8(0x70));
    QCOMPARE(quint8(a2[8]), quint8(0x80));
    QCOMPARE(a2.mid(18, 2).toHex(), QByteArray("efbe"));
}

void EepromTest::defaultsThenSave_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("keys");
    QTest::newRow("with area 2") << QByteArray("fAllEEPROMSet=1") << 60;
    QTest::newRow("fVER121 cleared") << QByteArray("fAllEEPROMSet=1\nfVER121=0") << 40;
}

// Defaults fill the controls; Save writes them to conf.QVX with 60 keys, or 40 when fVER121 is
// cleared. Cancel afterwards sends nothing to the reader.
void EepromTest::defaultsThenSave()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, keys);
    EepromRig rig;
    QVERIFY(rig.open(ini));
    rig.seed(edgeArea1(), kEdgeArea2);
    // The chosen name ends in .txt; the save applies the extension rule and writes conf.QVX
    // instead.
    const QString chosen = rig.file(QStringLiteral("conf.txt"));
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        d.Press(QStringLiteral("BtDefault"));
        QCOMPARE(valueOf(d, "EdChkDataNum"), 5);
        QCOMPARE(valueOf(d, "EdTimer1"), 4375);
        QCOMPARE(valueOf(d, "EdTimer2"), 1562);
        QCOMPARE(valueOf(d, "EdTimer3"), 1562);
        QCOMPARE(d.Text(QStringLiteral("EdTimRegData")), QStringLiteral("18"));
        QCOMPARE(d.Text(QStringLiteral("ComboBox1")), QStringLiteral("コマンドモード"));
        answerFileDialogs(*editorOf(d), chosen);
        d.Press(QStringLiteral("BtSave"));
        // The file-name box stays empty after a save. It shows the name only after a load, as
        // loadingAFile checks.
        QVERIFY(d.Find<QLineEdit>(QStringLiteral("EdFName"))->text().isEmpty());
        d.PressCancel();
    });
    rig.runMenu();

    const QString saved = rig.file(QStringLiteral("conf.QVX"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(text.count("SETDATA"), keys);
    if (keys == 60) {
        // The 60-key file must equal the stored golden file byte for byte, key order and line
        // endings included.
        QFile golden(QStringLiteral(EEPROM_TEST_DATA "/defaults.QVX"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(text, golden.readAll());
    }
    const IniFile conf(saved);
    const auto key = [&](const char *name) { return conf.ReadInteger(QStringLiteral("QV5SET"), QString::fromLatin1(name), -1); };
    QCOMPARE(key("SETDATA4"), 212);
    QCOMPARE(key("SETDATA7"), 48);
    QCOMPARE(key("SETDATA30"), 48); // the factory's bits without a control
    QCOMPARE(key("SETDATA33"), 255);
    QCOMPARE(key("SETDATA246"), keys == 60 ? 1 : -1);
    QCOMPARE(key("SETDATA247"), keys == 60 ? 4 : -1);
    QCOMPARE(rig.area1(), edgeArea1()); // nothing written
}

// A save into a missing folder shows a message naming conf.QVX. The editor then comes back with
// the edited tag ID kept, and no file is created.
void EepromTest::unwritableFileKeepsEditor()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    const QString chosen = rig.file(QStringLiteral("missing/folder/conf"));
    QString message;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        d.SetValue(QStringLiteral("EdTagId"), 9);
        answerFileDialogs(*editorOf(d), chosen);
        // The click is delayed so the error box can be taken by the next step.
        pressLater(d, "BtSave");
    });
    answerMessage(rig.dialogs, message);
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        QCOMPARE(valueOf(d, "EdTagId"), 9);
        QVERIFY(d.Find<QLineEdit>(QStringLiteral("EdFName"))->text().isEmpty());
        d.PressCancel();
    });
    rig.runMenu();
    QVERIFY2(message.contains(QStringLiteral("conf.QVX")), qPrintable(message));
    QVERIFY(!QFile::exists(chosen + QStringLiteral(".QVX")));
}

void EepromTest::loadingAFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("area1");         // written by an OK after the load
    QTest::addColumn<QStringList>("lackedKeys");   // named in the log
    QTest::addColumn<QStringList>("refusedKeys");  // named with their values in the log
    // What OK writes after the editor opened on the edge image and loaded nothing usable: byte 4
    // packed again and SysMode 1 in the flags byte.
    const QByteArray asRead = [] {
        QByteArray a = edgeArea1();
        a[4] = char(0xD4); // bit 0 cleared, parity in bit 7
        a[8] = char(0x99); // SysMode 1
        return a;
    }();
    QByteArray binary;
    for (int i = 0; i < 512; ++i)
        binary += char((i * 37 + 11) & 0xFF);
    // A refused file changes no control, so OK writes asRead.
    QTest::newRow("text file") << QByteArray("Notes\r\nSETDATA0=7\r\n") << true << asRead << QStringList{} << QStringList{};
    QTest::newRow("binary file") << binary << true << asRead << QStringList{} << QStringList{};
    QTest::newRow("other section only") << QByteArray("[Other]\nSETDATA0=7\n") << true << asRead << QStringList{}
                                        << QStringList{};

    QByteArray some = asRead;
    some.replace(0, 4, QByteArray::fromHex("07003412")); // bytes 1 and 2 hold no byte value: as shown
    // 185 is 0xB9, the value edgeArea1 already has in byte 30.
    some[30] = char(185);
    // The two lacked keys at each end of the missing ranges stand for all of them. Bytes 0 and 3
    // come from the file (7, and 18 = 0x12); bytes 1 and 2 keep their shown 00 and 34 because abc
    // and 300 are refused.
    QTest::newRow("some keys")
        << QByteArray("[Other]\nSETDATA0=99\n[QV5SET]\nSETDATA0=7\nSETDATA1=abc\nSETDATA2=300\nSETDATA3=18\nSETDATA30=185\n")
        << false << some << QStringList{"SETDATA4", "SETDATA39", "SETDATA240", "SETDATA259"}
        << QStringList{"SETDATA1=abc", "SETDATA2=300"};

    QByteArray area1Only;
    area1Only += "[QV5SET]\n";
    for (int k = 0; k < 40; ++k)
        area1Only += "SETDATA" + QByteArray::number(k) + "=" + QByteArray::number(k + 1) + "\n";
    // The 40 values 1-40 from the file, with bytes 4 and 8 as the dialog packs them when it
    // writes.
    QByteArray counted(40, 0);
    for (int k = 0; k < 40; ++k)
        counted[k] = char(k + 1);
    counted[4] = char(0x84); // 5 repacked: bit 0 cleared, parity in bit 7
    counted[8] = char(0x09); // SysMode 1 in bits 0-1
    QTest::newRow("40 keys, no area 2") << area1Only << false << counted << QStringList{"SETDATA240", "SETDATA259"}
                                        << QStringList{};
}

// Loading a file: one without the section "QV5SET" is refused with a message naming it and
// changes nothing; a key the file lacks leaves its control as it was, also all of area 2.
void EepromTest::loadingAFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    QFETCH(QByteArray, area1);
    QFETCH(QStringList, lackedKeys);
    QFETCH(QStringList, refusedKeys);
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1\nSysMode=1\nfVER121=1"));
    rig.seed(edgeArea1(), kEdgeArea2);
    const QString name = rig.file(QStringLiteral("loaded.txt"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QString message;
    const auto pressOk = [](qv5test::ModalDialog &d) {
        cancelWhenShownAgain(d);
        d.PressOk();
    };
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), name, false); // "全てのファイル": the name stays as chosen
        if (refused) {
            // A refused load shows a message box, so the click is delayed and the box becomes the
            // next step.
            pressLater(d, "BtLoad");
            return;
        }
        d.Press(QStringLiteral("BtLoad"));
        QCOMPARE(d.Find<QLineEdit>(QStringLiteral("EdFName"))->text(), name);
        QCOMPARE(valueOf(d, "EdRdStAddr"), 0x02); // area 2 as read
        pressOk(d);
    });
    if (refused) {
        answerMessage(rig.dialogs, message);
        // After the refusal, the editor still shows the reader's values and no file name.
        rig.dialogs.Next([&](qv5test::ModalDialog &d) {
            QVERIFY(d.Find<QLineEdit>(QStringLiteral("EdFName"))->text().isEmpty());
            QCOMPARE(valueOf(d, "EdUserCode"), 0x1234);
            pressOk(d);
        });
    }
    rig.runMenu();
    QCOMPARE(!message.isEmpty(), refused);
    if (refused)
        QVERIFY2(message.contains(name), qPrintable(message));
    QCOMPARE(rig.area1().toHex(' '), area1.toHex(' '));
    QCOMPARE(rig.area2().toHex(' '), kEdgeArea2.toHex(' '));
    const QStringList log = rig.takeLog();
    // All missing keys share one log line. Each expected key must be followed by a comma or a
    // closing parenthesis, so SETDATA4 cannot match inside SETDATA40.
    const QStringList lacked = log.filter(QStringLiteral("設定ファイルにない項目は表示のままです"));
    QCOMPARE(lacked.size(), lackedKeys.isEmpty() ? 0 : 1);
    for (const QString &key : lackedKeys)
        QVERIFY2(lacked[0].contains(key + u',') || lacked[0].contains(key + u')'), qPrintable(lacked[0]));
    const QStringList refusedLine = log.filter(QStringLiteral("設定ファイルの値が 0～255 の整数でない項目は使いません"));
    QCOMPARE(refusedLine.size(), refusedKeys.isEmpty() ? 0 : 1);
    // The refused keys close the log line as "(key=value, key=value)".
    if (!refusedKeys.isEmpty())
        QVERIFY2(refusedLine[0].endsWith(u'(' + refusedKeys.join(QStringLiteral(", ")) + u')'), qPrintable(refusedLine[0]));
}

void EepromTest::compareWithFile_data()
{
    QTest::addColumn<bool>("area2");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("differs"); // the control expected in NgColor
    QTest::newRow("same image") << false << -1 << 0 << QString();
    QTest::newRow("wait time bit") << false << 12 << 3 << QStringLiteral("EdTimer1");
    QTest::newRow("port function") << false << 30 << 0 << QStringLiteral("RGPORTSEL1");
    QTest::newRow("port bit without control") << false << 30 << 4 << QString();
    QTest::newRow("antenna nibble") << true << 3 << 5 << QStringLiteral("EdANT4_SELNUM");
}

// Each row flips one bit in the file's copy of the image and expects the check to mark in red only
// the control whose field holds that bit. When the bit belongs to no control, the file matches and
// nothing is red.
void EepromTest::compareWithFile()
{
    QFETCH(bool, area2);
    QFETCH(int, byte);
    QFETCH(int, bit);
    QFETCH(QString, differs);
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    rig.seed(edgeArea1(), kEdgeArea2);
    QByteArray a1 = edgeArea1();
    QByteArray a2 = kEdgeArea2;
    // XOR flips one bit of one byte in the chosen area. For example, byte 12 bit 3 toggles 0x08 in
    // area 1.
    if (byte >= 0)
        (area2 ? a2 : a1)[byte] ^= char(1 << bit);
    const QString name = rig.file(QStringLiteral("reader.QVX"));
    QVERIFY(configfile::SaveSetFile(name, bytesOf(a1), bytesOf(a2), configfile::AllBytes(true)));

    QString message;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), name);
        d.Press(QStringLiteral("BtLoad"));
        // The check reads the reader and compares it with the loaded file. Its result box is taken
        // by answerMessage.
        pressLater(d, "BtCheck1");
    });
    answerMessage(rig.dialogs, message);
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        // A matching control keeps the application's button colour; only a differing one is red.
        const QColor ok = QApplication::palette().color(QPalette::Button);
        QStringList ng;
        // Walks the controls of every field of both areas and collects the red ones by name.
        for (const auto *fields : {&TAllSetRom1Dlg::Area1Fields(), &TAllSetRom1Dlg::Area2Fields()}) {
            for (const BitField &f : *fields) {
                QWidget *control = d.Find(QString::fromLatin1(f.control));
                if (colourOf(control) == QColor(Qt::red))
                    ng.append(control->objectName());
                else
                    QCOMPARE(colourOf(control), ok);
            }
        }
        QCOMPARE(ng, differs.isEmpty() ? QStringList() : QStringList{differs});
        d.PressCancel();
    });
    rig.runMenu();
    QCOMPARE(message, differs.isEmpty() ? QStringLiteral("OK: 設定値は一致しました")
                                        : QStringLiteral("NG: 設定値は一致しませんでした"));
}

// Check before any file is loaded shows a message and sends no request to the reader.
void EepromTest::checkWithoutFileReadsNothing()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    QString message;
    QByteArray requests;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        // Drops the requests made while the editor opened, so only the ones caused by Check
        // remain.
        rig.takeRequests();
        pressLater(d, "BtCheck1");
    });
    answerMessage(rig.dialogs, message);
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        requests = rig.takeRequests();
        d.PressCancel();
    });
    rig.runMenu();
    QCOMPARE(message, QStringLiteral("設定ファイル情報が読み込まれていません！！"));
    QVERIFY(requests.isEmpty());
}

// A slow reader: while the check waits for it, the user clicks 書き込み or Check again.
// Neither takes effect while the check runs (a write would send the reader's own values,
// which the check is filling in; a second check would take the first one's answers).
void EepromTest::buttonsThatSendWaitForTheCheck_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("書き込み") << QStringLiteral("OKBtn");
    QTest::newRow("Check") << QStringLiteral("BtCheck1");
}

void EepromTest::buttonsThatSendWaitForTheCheck()
{
    QFETCH(QString, button);
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    rig.seed(edgeArea1(), kEdgeArea2);
    // For the write row, the file differs in byte 0 so the check reports NG. For the Check row,
    // the file matches.
    QByteArray fileArea1 = edgeArea1();
    if (button == QStringLiteral("OKBtn"))
        fileArea1[0] = char(0x42); // a file that differs from the reader
    const QString name = rig.file(QStringLiteral("file.QVX"));
    QVERIFY(configfile::SaveSetFile(name, bytesOf(fileArea1), bytesOf(kEdgeArea2), true));

    int clicksInCheck = 0;
    QStringList enabledInCheck;
    QStringList enabledAfter;
    QStringList messages;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), name);
        d.Press(QStringLiteral("BtLoad"));
        cancelWhenShownAgain(d); // shown again after a write
        // The delay keeps the check's exchange running long enough for the click to land inside
        // it.
        rig.reader->setAnswerDelayMs(300);
        auto *pressed = d.Find<QPushButton>(button);
        // When an exchange starts, a delayed click is made on the button while the check still
        // waits. clicksInCheck counts the click only if an exchange is running at that moment.
        QObject::connect(rig.window->Link(), &TTComXDlg::ExchangeRunningChanged, pressed, [&, pressed](bool running) {
            // Only the first start is used; once a click has counted, later exchanges are ignored.
            if (!running || clicksInCheck > 0)
                return;
            QTimer::singleShot(0, pressed, [&, pressed] {
                // the check still waits for the slow reader
                clicksInCheck += rig.window->Link()->ExchangeRunning() ? 1 : 0;
                for (const char *b : {"OKBtn", "BtCheck1"})
                    if (pressed->window()->findChild<QPushButton *>(QString::fromLatin1(b))->isEnabled())
                        enabledInCheck.append(QString::fromLatin1(b));
                QTest::mouseClick(pressed, Qt::LeftButton);
            });
        });
        pressLater(d, "BtCheck1");
    });
    // After the check, its message boxes are collected and the editor is cancelled, noting which
    // buttons are enabled again.
    messagesThenCancel(rig.dialogs, messages, [&](qv5test::ModalDialog &d) {
        for (const char *b : {"OKBtn", "BtCheck1"})
            if (d.Find<QPushButton>(QString::fromLatin1(b))->isEnabled())
                enabledAfter.append(QString::fromLatin1(b));
    });
    rig.runMenu();
    QCOMPARE(clicksInCheck, 1);
    QCOMPARE(messages, QStringList{button == QStringLiteral("OKBtn") ? QStringLiteral("NG: 設定値は一致しませんでした")
                                                                    : QStringLiteral("OK: 設定値は一致しました")});
    // No write was sent: the log has no TxEepromData entry, there is no count-20 area-1 write
    // request, and the reader keeps the seeded image.
    QCOMPARE(rig.takeLog().filter(QStringLiteral("TxEepromData")), QStringList());
    QVERIFY(!hasRequest(rig.takeRequests(), kWrite, kArea1, 1, 20));
    QCOMPARE(rig.area1().toHex(' '), edgeArea1().toHex(' '));
    QCOMPARE(enabledInCheck, QStringList());
    QCOMPARE(enabledAfter, (QStringList{"OKBtn", "BtCheck1"}));
}

void EepromTest::writeFailureShowsEditorAgain_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("areas 1 and 2: area 2 still written")
        << QByteArray("fAllEEPROMSet=1") << QStringList{"ERROR: TxEepromData", "ERROR: TxEepromData2"};
    QTest::newRow("fC101: second block not sent") << QByteArray("fAllEEPROMSet=1\nfC101=1")
                                                  << QStringList{"ERROR: TxEepromData"};
}

// Answers are lost from the first area-1 write on, so the write fails. The editor is shown again
// with the user's tag ID, and the log names each failed write.
void EepromTest::writeFailureShowsEditorAgain()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, log);
    EepromRig rig;
    QVERIFY(rig.open(ini));
    // With fC101, area 1 is written in count-10 halves, so the first half is the request whose
    // answers are lost.
    rig.loseAnswersFrom(kWrite, kArea1, 1, ini.contains("fC101") ? 10 : 20);
    int tagIdShownAgain = -1;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        d.SetValue(QStringLiteral("EdTagId"), 0x42);
        cancelWhenShownAgain(d, [&](QDialog &dlg) {
            tagIdShownAgain = dlg.findChild<TIntEdit *>(QStringLiteral("EdTagId"))->GetValue();
        });
        d.PressOk();
    });
    rig.runMenu();
    QCOMPARE(tagIdShownAgain, 0x42); // shown again as left
    QStringList outcomes = rig.takeLog().filter(QStringLiteral("TxEepromData"));
    QCOMPARE(outcomes, log);
    // After the first half fails, the second half at address 11 is not sent.
    QVERIFY(!hasRequest(rig.takeRequests(), kWrite, kArea1, 11, 10));
}

// With fAllEEPROMSet=0 the menu opens the ROM dialog, which reads among others address 20 with
// count 1. Cancel sends no write: the write code byte does not occur anywhere in the traffic.
void EepromTest::romDialogCancelWritesNothing()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=0"));
    rig.dialogs.Next([](qv5test::ModalDialog &d) { d.PressCancel(); });
    rig.runMenu();
    const QByteArray requests = rig.takeRequests();
    QVERIFY(hasRequest(requests, kRead, kArea1, 20, 1));
    QVERIFY(!requests.contains(QByteArray(1, kWrite)));
}

void EepromTest::romDialogOkWritesSixGroupsUnchanged()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=0\nSysMode=1"));
    QByteArray seeded = edgeArea1();
    // Byte 39 gets a value of its own, and after OK area 1 must still equal the seeded image.
    seeded[39] = char(0x5B);
    rig.seed(seeded, kEdgeArea2);
    rig.dialogs.Next([](qv5test::ModalDialog &d) {
        QCOMPARE(d.Widget()->windowTitle(), QStringLiteral("ダイアログ"));
        QCOMPARE(d.Find<QTabWidget>(QStringLiteral("PageControl1"))->count(), 8);
        QVERIFY(!d.Find<QWidget>(QStringLiteral("EdAFIValue")));
        QCOMPARE(d.Find<TRadioGroup>(QStringLiteral("RGMemSW56"))->title(), QStringLiteral("ビット６"));
        QCOMPARE(valueOf(d, "EdUserCode"), 0x1234);
        QCOMPARE(valueOf(d, "EdSelAntena"), 5);
        QCOMPARE(itemIndex(d, "RGPORTSEL1"), 1);
        d.PressOk();
    });
    rig.runMenu();
    QCOMPARE(rig.area1().toHex(' '), seeded.toHex(' '));
    const QByteArray requests = rig.takeRequests();
    // Start offsets of the six writes. A missing write would be -1, so order[0] >= 0 together with
    // is_sorted shows that all six were sent in this order.
    const qsizetype order[] = {
        requestAt(requests, kWrite, kArea1, 4, 1),  requestAt(requests, kWrite, kArea1, 1, 2),
        requestAt(requests, kWrite, kArea1, 12, 3), requestAt(requests, kWrite, kArea1, 16, 1),
        requestAt(requests, kWrite, kArea1, 17, 1), requestAt(requests, kWrite, kArea1, 20, 1)};
    QVERIFY(order[0] >= 0);
    QVERIFY(std::is_sorted(std::begin(order), std::end(order)));
}

// When the answer to the read at address 4 is lost, the dialog never opens, the read at address 12
// is not sent, and the window is enabled again.
void EepromTest::romDialogNeedsEveryRead()
{
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=0"));
    rig.loseAnswersFrom(kRead, kArea1, 4, 1);
    bool shown = false;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        shown = true;
        d.PressCancel();
    });
    // Called directly rather than through runMenu, because no dialog step is expected to run.
    rig.window->Eeprom().MnSetEEPROMClick();
    QVERIFY(!shown);
    const QByteArray requests = rig.takeRequests();
    QVERIFY(hasRequest(requests, kRead, kArea1, 1, 2));
    QVERIFY(!hasRequest(requests, kRead, kArea1, 12, 3));
    QVERIFY(rig.window->isEnabled());
}

void EepromTest::dumpWritesReaderImage_data()
{
    QTest::addColumn<bool>("readerHasArea2");
    QTest::addColumn<bool>("ver121");
    QTest::newRow("reader with area 2") << true << true;
    QTest::newRow("reader without area 2: no area-2 keys") << false << true;
    QTest::newRow("fVER121 cleared") << true << false;
}

// The dump reads the reader and writes QV5RWConf.QVX into the folder. It has area-2 keys only when
// the reader has area 2 and fVER121 is set.
void EepromTest::dumpWritesReaderImage()
{
    QFETCH(bool, readerHasArea2);
    QFETCH(bool, ver121);
    EepromRig rig;
    QVERIFY(rig.open(""));
    rig.seed(edgeArea1(), kEdgeArea2);
    QStringList notes;
    QVERIFY(eeprom::DumpReaderImage(*rig.window->Link(), readerHasArea2, ver121, rig.dir.path(), notes));
    QVERIFY(notes.isEmpty());

    std::array<std::uint8_t, 40> a1{};
    std::array<std::uint8_t, 20> a2{};
    a2.fill(0xEE); // kept where the file has no area-2 keys
    QVERIFY(configfile::LoadSetFile(rig.file(QStringLiteral("QV5RWConf.QVX")), a1, a2, true).isSetFile());
    // Copies an array into a QByteArray so it can be compared with the images.
    const auto asBytes = [](auto &a) { return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(a.size())); };
    QCOMPARE(asBytes(a1), edgeArea1());
    QCOMPARE(asBytes(a2), ver121 && readerHasArea2 ? kEdgeArea2 : QByteArray(20, char(0xEE)));
}

void EepromTest::dumpAfterFailedReads_data()
{
    QTest::addColumn<quint8>("lostFrom");      // the area whose read gets no answer first
    QTest::addColumn<QStringList>("failed");   // the key ranges named as not written
    QTest::addColumn<bool>("area1Written");
    QTest::newRow("no answer from area 1 on") << kArea1 << QStringList{"SETDATA0-SETDATA39", "SETDATA240-SETDATA259"}
                                              << false;
    // The area-2 keys in the file are not this reader's: they go, and a second line says so.
    QTest::newRow("no answer to area 2") << kArea2 << QStringList{"SETDATA240-SETDATA259", "SETDATA240-SETDATA259"}
                                         << true;
}

// A read that failed is named in a log line; with both failed the file is byte for byte the
// one before, with area 1 read the area-2 keys of an earlier dump are removed.
void EepromTest::dumpAfterFailedReads()
{
    QFETCH(quint8, lostFrom);
    QFETCH(QStringList, failed);
    QFETCH(bool, area1Written);
    EepromRig rig;
    QVERIFY(rig.open(""));
    rig.seed(edgeArea1(), kEdgeArea2);
    const QString dump = rig.file(QStringLiteral("QV5RWConf.QVX"));
    QByteArray before;
    // The 60 keys get the values k + 1. For k >= 40 the name is "SETDATA2" followed by k, so k =
    // 40 gives SETDATA240 and k = 59 gives SETDATA259.
    for (int k = 0; k < 60; ++k)
        before += (k < 40 ? "SETDATA" : "SETDATA2") + QByteArray::number(k) + "=" + QByteArray::number(k + 1) + "\r\n";
    before = "[QV5SET]\r\n" + before;
    QFile file(dump);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    // Answers are lost from the first read of the chosen area on: with area 1 both reads fail,
    // with area 2 only the second.
    rig.loseAnswersFrom(kRead, lostFrom, 1, lostFrom == kArea1 ? 20 : 10);

    QStringList notes;
    QVERIFY(eeprom::DumpReaderImage(*rig.window->Link(), true, true, rig.dir.path(), notes));
    QCOMPARE(notes.size(), failed.size());
    // Each note names its key range and ends with the dump's path.
    for (int i = 0; i < failed.size(); ++i)
        QVERIFY2(notes[i].contains(failed[i]) && notes[i].endsWith(dump), qPrintable(notes[i]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (!area1Written) {
        // With nothing read, the file is left exactly as it was.
        QCOMPARE(after, before);
        return;
    }
    std::array<std::uint8_t, 40> a1{};
    std::array<std::uint8_t, 20> a2{};
    QVERIFY(configfile::LoadSetFile(dump, a1, a2, true).isSetFile());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(a1.data()), 40), edgeArea1());
    // "SETDATA2" followed by k = 40-59 spells each area-2 key, and none of them may remain.
    for (int k = 40; k < 60; ++k)
        QVERIFY2(!after.contains("SETDATA2" + QByteArray::number(k) + "="), after.constData());
}

// With area 2 not read (fC101), a save leaves the area-2 keys out; loading that file on a
// reader whose area 2 is read writes area 2 back as read, no zeros.
void EepromTest::saveWithUnreadArea2ThenLoad()
{
    // The first run saves with fC101 set, which leaves area 2 unread; the second run loads that
    // file with fC101 cleared and presses OK.
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1\nfC101=1\nfVER121=1"));
    rig.seed(edgeArea1(), kEdgeArea2);
    const QString name = rig.file(QStringLiteral("halves.QVX"));
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), name);
        d.Press(QStringLiteral("BtSave"));
        d.PressCancel();
    });
    rig.runMenu();
    // Only the 40 area-1 keys are written when area 2 was not read.
    QCOMPARE(IniFile(name).SectionKeys(QStringLiteral("QV5SET")).size(), 40);

    // With fC101 cleared, the editor reads and writes area 2 again.
    rig.window->Option.fC101 = 0;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), name);
        d.Press(QStringLiteral("BtLoad"));
        cancelWhenShownAgain(d);
        d.PressOk();
    });
    rig.runMenu();
    // Area 2 is written back as it was read, not as zeros.
    QVERIFY(hasRequest(rig.takeRequests(), kWrite, kArea2, 1, 10));
    QCOMPARE(rig.area2().toHex(' '), kEdgeArea2.toHex(' '));
}

// The dump of a reader without area 2 after the dump of one with it: the file holds the
// second reader's area 1 and none of the first reader's area-2 keys, and the log says so.
void EepromTest::dumpWithoutArea2AfterOneWithIt()
{
    EepromRig rig;
    QVERIFY(rig.open(""));
    rig.seed(edgeArea1(), kEdgeArea2);
    QStringList notes;
    QVERIFY(eeprom::DumpReaderImage(*rig.window->Link(), true, true, rig.dir.path(), notes));
    QVERIFY(notes.isEmpty());
    const QString dump = rig.file(QStringLiteral("QV5RWConf.QVX"));
    QVERIFY(readFile(dump).contains("SETDATA259="));

    QByteArray second = edgeArea1();
    second[0] = char(0x42);
    // The second reader differs in byte 0 of area 1, and its area 2 is all 0x77; none of that area
    // 2 may show up in the file.
    rig.seed(second, QByteArray(20, char(0x77)));
    // readerHasArea2 is false, so one note says the earlier area-2 keys were removed.
    QVERIFY(eeprom::DumpReaderImage(*rig.window->Link(), false, true, rig.dir.path(), notes));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains("SETDATA240-SETDATA259") && notes[0].endsWith(dump), qPrintable(notes[0]));
    QByteArray expected = "[QV5SET]\r\n";
    // The file is exactly the header plus the 40 area-1 keys, with decimal values and CRLF
    // endings.
    for (int k = 0; k < 40; ++k)
        expected += "SETDATA" + QByteArray::number(k) + "=" + QByteArray::number(quint8(second[k])) + "\r\n";
    QCOMPARE(readFile(dump), expected);
}

void EepromTest::dumpOnEveryPlace_data()
{
    addSaveTargetRows();
}

// The dump on every kind of place: a device or pipe is refused, a full disk fails and keeps
// the file, a file in a folder that may not be written gets the image.
void EepromTest::dumpOnEveryPlace()
{
    EepromRig rig;
    QVERIFY(rig.open(""));
    rig.seed(edgeArea1(), kEdgeArea2);
    VERIFY_SAVE_ON_PLACE((SaveTrial{
        QStringLiteral("QV5RWConf.QVX"), "[QV5SET]\r\nSETDATA0=1\r\n",
        [&](SaveTargetFolder &place, const QString &) {
            // The path argument is not used: the dump picks its own name inside place.Path(). A
            // successful dump must hold all 60 keys.
            QStringList notes;
            QString error;
            const bool saved = place.Restricted(
                [&] { return eeprom::DumpReaderImage(*rig.window->Link(), true, true, place.Path(), notes, &error); });
            return SaveReport(saved, error);
        },
        [](const QByteArray &bytes) { return IniFile::FromBytes(bytes).SectionKeys(QStringLiteral("QV5SET")).size() == 60; }}));
}

void EepromTest::saveUnderAnotherNameAsksFirst_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    // reader.QVX already exists. Choosing reader.txt would replace it, so the user is asked, and
    // "no" writes nothing.
    QTest::newRow("other extension, file there, no") << "reader.txt" << "" << true << false;
    QTest::newRow("other extension, file there, yes") << "reader.txt" << "reader.QVX" << true << true;
    // The lower-case extension is kept, so the save writes the chosen name itself and no question
    // is asked.
    QTest::newRow("lower-case extension stays") << "reader.qvx" << "reader.qvx" << false << false;
    QTest::newRow("no file of that name") << "other.txt" << "other.QVX" << false << false;
}

// The editor's Save writes the chosen name with ".QVX"; when that is another name and a file
// of it is there, the user is asked before it is replaced.
void EepromTest::saveUnderAnotherNameAsksFirst()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    EepromRig rig;
    QVERIFY(rig.open("fAllEEPROMSet=1"));
    rig.seed(edgeArea1(), kEdgeArea2);
    const QByteArray kept = "[QV5SET]\r\nSETDATA0=1\r\n";
    writeFile(rig.file(QStringLiteral("reader.QVX")), kept);
    QString question;
    rig.dialogs.Next([&](qv5test::ModalDialog &d) {
        answerFileDialogs(*editorOf(d), rig.file(chosen));
        // questions takes the box that Save may open, keeps its text in question and answers it
        // with yes or no as the row says.
        qv5test::ModalDriver questions;
        questions.NextMessage(&question, yes);
        d.Press(QStringLiteral("BtSave"));
        d.PressCancel();
    });
    rig.runMenu();
    QCOMPARE(!question.isEmpty(), asked);
    if (asked)
        QVERIFY2(question.contains("reader.QVX"), qPrintable(question));
    // reader.QVX is unchanged unless it is the file that was written.
    QCOMPARE(readFile(rig.file(QStringLiteral("reader.QVX"))) == kept, written != "reader.QVX");
    // The written file holds at least the 40 area-1 keys.
    if (!written.isEmpty())
        QVERIFY(IniFile(rig.file(written)).SectionKeys(QStringLiteral("QV5SET")).size() >= 40);
}

// QTEST_MAIN creates a full application object, which the dialogs and widgets need.
QTEST_MAIN(EepromTest)
#include "tst_eeprom.moc"
