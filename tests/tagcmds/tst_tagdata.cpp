// "Tag Data...": the tag data display against simulated tags of several makers.
#include "MainWindowRig.h"
#include "ModalDriver.h"
#include "TestFiles.h"
#include "controls/IntEdit.h"
#include "controls/StringGrid.h"
#include "platform/IniFile.h"
#include "tagcmds/DispTagDataDlg.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The dialog shown (not modal) and read to its end.
struct ShownDialog {
    // Owning the dialog through unique_ptr means it is destroyed when a ShownDialog leaves its
    // scope. The tests rely on this when an inner block reads a tag once ("earlier", "whole")
    // before a second dialog is opened on the same rig.
    std::unique_ptr<TDispTagDataDlg> dlg;

    // The dialog gets the main window as parent, plus its link, its MainFields and its settings
    // path. It is shown with show() rather than exec(), so control returns to the test, which then
    // spins the event loop in read().
    explicit ShownDialog(MainWindowRig &rig)
        : dlg(std::make_unique<TDispTagDataDlg>(rig.window.get(), *rig.window->Link(), rig.window->MainFields,
                                                rig.window->IniPath))
    {
        dlg->show();
    }
    // qWaitFor keeps processing events until ReadDone() is true and returns false after 10
    // seconds, which the callers turn into a failure with QVERIFY.
    bool read() { return QTest::qWaitFor([this] { return dlg->ReadDone(); }, 10000); }
    // Column 0 holds the block number, column 1 the data and column 2 the security status. Row 0
    // is the header and block b sits in row b + 1, so cell(1, 2) is block 1.
    QString cell(int col, int row) const { return dlg->StringGrid1->Cell(col, row); }
};

// The next message box the dialog shows, taken with OK.
struct MessageShown {
    // Filled in by the handler when the message box appears; read only after the driver's
    // WaitDone().
    QString message;
    qv5test::ModalDriver driver;
    // The handler has to be registered before the dialog is constructed, so every test builds a
    // MessageShown ahead of its ShownDialog.
    MessageShown()
    {
        driver.Next([this](qv5test::ModalDialog &d) {
            message = d.MessageText();
            d.PressOk();
        });
    }
};

// Keeps only the block reads: single-block reads (20), ReadBytes (A0) and security statuses (2C).
// The trailing space in the pattern stops a longer code from matching, and the inventory "x 01 40"
// is dropped.
QStringList readRequests(const QStringList &requests)
{
    return requests.filter(QRegularExpression("^x (20|A0|2C) "));
}

} // namespace

class TagDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makers_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("reads"); // the block reads, in order
        QTest::addColumn<bool>("parameter");    // the block size parameter set and restored
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("block1");    // data of block 1 as shown
        QTest::addColumn<QString>("security1");
        // Builds one single-block read per block, with the block number as two upper-case hex
        // digits. For example, b = 10 gives "x 20 0A 10".
        auto singles = [](int n, const char *flags) {
            QStringList reads;
            for (int b = 0; b < n; ++b)
                reads << QStringLiteral("x 20 %1 %2").arg(QString::number(b, 16).rightJustified(2, '0').toUpper(), flags);
            return reads;
        };
        // There are 16 blocks, so the grid has 17 rows (header plus one per block). Block 1 holds
        // "EFGH" and is shown last byte first as "48 47 46 45 ". With locked=1 its security status
        // reads "01".
        QTest::newRow("ST: fixed 16 x 4, single blocks")
            << "uid=E002000000000001,blocks=16,size=4,text=ABCDEFGH,locked=1" << "STMicroelectronics" << 16 << 4
            << singles(16, "10") << true << 17 << "48 47 46 45 " << "01";
        // With 8-byte blocks, block 1 holds "IJKLMNOP", shown reversed from 50 down to 49.
        QTest::newRow("Fujitsu: system information, 8-byte blocks")
            << "uid=E008000000000001,blocks=5,size=8,text=ABCDEFGHIJKLMNOP" << "Fujitsu" << 5 << 8 << singles(5, "10")
            << true << 6 << "50 4F 4E 4D 4C 4B 4A 49 " << "00";
        // One ReadBytes request of 0x70 = 112 bytes covers all 28 blocks of 4 bytes. The security
        // request then names 0x1B = 27, the index of the last block.
        QTest::newRow("Philips: bulk, 28 blocks")
            << "uid=E004010000000001,blocks=28,size=4,text=ABCDEFGH,locked=1" << "Philips" << 28 << 4
            << QStringList{"x A0 00 70 00", "x 2C 00 1B 00"} << true << 29 << "48 47 46 45 " << "01";
        // The 256 bytes are fetched as two requests of 0x80 = 128 bytes. The second starts at 0x20
        // = 32, the first block the first request did not cover, and 2C ends at 0x3F = 63.
        QTest::newRow("Philips: bulk, 64 blocks in two requests")
            << "uid=E004010000000001,blocks=64,size=4,text=ABCDEFGH" << "Philips" << 64 << 4
            << QStringList{"x A0 00 80 00", "x A0 20 80 00", "x 2C 00 3F 00"} << true << 65 << "48 47 46 45 " << "00";
        QTest::newRow("TI 2048: system information, bulk")
            << "uid=E007000000000001,blocks=64,size=4,text=ABCDEFGH" << "Texas Instruments" << 64 << 4
            << QStringList{"x A0 00 80 00", "x A0 20 80 00", "x 2C 00 3F 00"} << true << 65 << "48 47 46 45 " << "00";
        QTest::newRow("TI other type: fixed 12 x 4")
            << "uid=E007060504030201,blocks=12,size=4,text=ABCDEFGH" << "Texas Instruments" << 12 << 4
            << singles(12, "10") << true << 13 << "48 47 46 45 " << "00";
        // Only 15 blocks are read one by one with flags 00, then block 0x11 = 17. The grid has 19
        // rows because it reaches block 17: 18 block rows plus the header. No block size parameter
        // is sent and no security status is shown.
        QTest::newRow("Infineon short tag: 15 x 4 without security, then block 17")
            << "uid=E005010000000001,blocks=18,size=4,text=ABCDEFGH" << "Infineon Technologies" << 15 << 4
            << singles(15, "00") + QStringList{"x 20 11 00"} << false << 19 << "48 47 46 45 " << "";
        // 128 blocks of 8 bytes are 1024 bytes, read as 8 requests of 128 bytes, i.e. 16 blocks
        // each, starting at blocks 00, 10, … 70.
        QTest::newRow("Infineon my-d: 128 x 8 in bulk")
            << "uid=E005000000000001,ic=myd,blocks=128,size=8,text=ABCDEFGHIJKLMNOP" << "Infineon Technologies" << 128
            << 8
            << QStringList{"x A0 00 80 00", "x A0 10 80 00", "x A0 20 80 00", "x A0 30 80 00", "x A0 40 80 00",
                           "x A0 50 80 00", "x A0 60 80 00", "x A0 70 80 00", "x 2C 00 7F 00"}
            << false << 129 << "50 4F 4E 4D 4C 4B 4A 49 " << "00";
    }
    void makers()
    {
        QFETCH(QString, tag);
        QFETCH(QString, maker);
        QFETCH(int, blocks);
        QFETCH(int, size);
        QFETCH(QStringList, reads);
        QFETCH(bool, parameter);
        QFETCH(int, rows);
        QFETCH(QString, block1);
        QFETCH(QString, security1);
        MainWindowRig rig;
        // The simulated field holds just this one tag.
        QVERIFY(rig.StartedWindow::start(QByteArray(), {tag}));
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        // Takes every request text sent since the start, in order, so the checks below see the
        // whole conversation of this dialog.
        const QStringList requests = rig.takeRequestTexts();
        // The dialog begins with an inventory before anything else is asked.
        QCOMPARE(requests.first(), QStringLiteral("x 01 40"));
        QCOMPARE(readRequests(requests), reads);
        if (parameter) {
            // The block size parameter is sent as two upper-case hex digits, e.g. size 8 gives "N
            // AC 08".
            QVERIFY(requests.contains(QStringLiteral("N AC %1").arg(size, 2, 16, QChar('0')).toUpper()));
            QCOMPARE(requests.last(), QStringLiteral("N AC 04")); // the reader's block size again
        } else {
            // Makers without the parameter send neither an O nor an N request for AC at any point.
            QVERIFY(requests.filter(QRegularExpression("^[ON] AC")).isEmpty());
        }
        // After the read, byte 36 of the reader's first EEPROM area is back at 4 and the window's
        // TagBlockSize is still 4, whatever the tag's block size was.
        QCOMPARE(rig.reader->eepromArea1().at(36), char(4));
        QCOMPARE(rig.window->MainFields.TagBlockSize, 4);
        TDispTagDataDlg &d = *shown.dlg;
        QCOMPARE(d.EdManufacturer->text(), maker);
        QCOMPARE(d.EdBlockNum->GetValue(), blocks);
        QCOMPARE(d.EdBlockSize->GetValue(), size);
        QCOMPARE(d.StringGrid1->RowCount(), rows);
        // Row 2 is block 1.
        QCOMPARE(shown.cell(0, 2), QStringLiteral("1"));
        QCOMPARE(shown.cell(1, 2), block1);
        QCOMPARE(shown.cell(2, 2), security1);
        // Row `blocks` is the last block shown, numbered blocks - 1; e.g. 16 blocks end with row
        // 16 showing "15".
        QCOMPARE(shown.cell(0, blocks), QString::number(blocks - 1));
        QVERIFY(!shown.cell(1, blocks).isEmpty());
    }

    void identityFields()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E007060504030201,blocks=12,dsfid=3C"}));
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        // The UID is shown with its first byte E0 leading, each byte followed by a space. The
        // manufacturer and IC type are the UID's second and third bytes.
        QCOMPARE(shown.dlg->EdUID->text(), QStringLiteral("E0 07 06 05 04 03 02 01 "));
        QCOMPARE(int(shown.dlg->Manufacturer), 0x07);
        QCOMPARE(int(shown.dlg->ICType), 0x06);
        QCOMPARE(shown.dlg->EdDSFID->GetValue(), 0x3C);
    }

    // A UID frame the reader pushes right behind the inventory answer (one read brings
    // both) is shown in the log, but the dialog shows the tag its own inventory found.
    void identityFromTheInventoryAnswer()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E007060504030201,blocks=12,dsfid=3C"}));
        // The pushed frame arrives in the same read as the inventory answer. The test checks that
        // the UID, manufacturer and DSFID still come from the inventory's own tag.
        rig.reader->setPushAfterAnswer(QByteArray::fromHex("00 99 00 00 00 00 01 04 E0"));
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QCOMPARE(shown.dlg->EdUID->text(), QStringLiteral("E0 07 06 05 04 03 02 01 "));
        QCOMPARE(int(shown.dlg->Manufacturer), 0x07);
        QCOMPARE(shown.dlg->EdDSFID->GetValue(), 0x3C);
    }

    void systemInformationGivesAfiAndLayout()
    {
        MainWindowRig rig;
        // The 256 blocks of 4 bytes come from the system information; the AFI is read from it too.
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E004010000000001,blocks=256,size=4,afi=2A"}));
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QCOMPARE(shown.dlg->EdAFI->GetValue(), 0x2A);
        QCOMPARE(shown.dlg->EdBlockNum->GetValue(), 256);
        QCOMPARE(shown.dlg->StringGrid1->RowCount(), 257);
        // Security statuses go in two requests of 0x80 = 128 blocks each, starting at blocks 00
        // and 80, with 7F as the count minus one.
        QCOMPARE(readRequests(rig.takeRequestTexts()).filter("x 2C"), (QStringList{"x 2C 00 7F 00", "x 2C 80 7F 00"}));
        // Row 256 is block 255, the last.
        QCOMPARE(shown.cell(0, 256), QStringLiteral("255"));
    }

    void dataOrderFollowsDispdir_data()
    {
        QTest::addColumn<int>("dispdir");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("block0");
        // dispdir 0 shows the bytes of data=11223344 in stored order; dispdir 1 reverses them.
        QTest::newRow("0: first byte first") << 0 << "data(LSB --- MSB)" << "11 22 33 44 ";
        QTest::newRow("1: last byte first") << 1 << "data(MSB --- LSB)" << "44 33 22 11 ";
    }
    void dataOrderFollowsDispdir()
    {
        QFETCH(int, dispdir);
        QFETCH(QString, header);
        QFETCH(QString, block0);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E002000000000001,blocks=16,data=11223344"}));
        {
            // The inner scope writes and drops the IniFile before the dialog is built, so the
            // dialog finds dispdir already set.
            IniFile ini(rig.window->IniPath);
            ini.WriteInteger("DispTagData", "dispdir", dispdir);
            QVERIFY(ini.UpdateFile());
        }
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QCOMPARE(shown.cell(1, 0), header);
        QCOMPARE(shown.cell(1, 1), block0);
        // OK stores dispdir back. Reading with a default of -1 makes a missing key fail the
        // comparison.
        shown.dlg->OKBtn->click();
        QCOMPARE(IniFile(rig.window->IniPath).ReadInteger("DispTagData", "dispdir", -1), dispdir);
    }

    // The display order saved when the dialog closes: a settings file that cannot be written
    // (here a named pipe) is told in a message box, and nothing is written into the pipe.
    void dispdirSaveThatFailsSaysSo()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E002000000000001,blocks=16,data=11223344"}));
        const QString ini = rig.window->IniPath;
        // The settings are kept so they can be written back at the end, once the pipe is gone.
        const QByteArray settings = readFile(ini);
        QVERIFY(QFile::remove(ini));
        // The settings path is replaced by a named pipe, which is not a regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        // Holding a non-blocking read end open means a writer opening the pipe would not block. It
        // also lets the read below detect any byte that was written.
        const int reader = ::open(QFile::encodeName(ini).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QString told;
        qv5test::ModalDriver driver;
        // The driver records the text of the next message box into `told` and closes it.
        driver.NextMessage(&told);
        shown.dlg->OKBtn->click();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        // The message has to name the settings path and say that it is not a regular file.
        QVERIFY2(told.contains(ini) && told.contains(QStringLiteral("通常のファイルではありません")), qPrintable(told));
        char byte = 0;
        // An empty pipe yields 0 or -1 here, never a byte, so any value above 0 would mean the
        // dialog wrote into the pipe.
        QVERIFY(::read(reader, &byte, 1) <= 0);
        ::close(reader);
        QVERIFY(QFile::remove(ini)); // the window saves its settings at the end
        writeFile(ini, settings);
    }

    // No tag: an empty field, or an inventory answered without a UID after a tag was read
    // (the tag has left). That tag is neither shown nor asked for its system information.
    void noTagShowsAMessageAndZeros_data()
    {
        QTest::addColumn<bool>("tagLeft");
        QTest::newRow("empty field") << false;
        QTest::newRow("inventory answered without a UID") << true;
    }
    void noTagShowsAMessageAndZeros()
    {
        QFETCH(bool, tagLeft);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), tagLeft ? QStringList{"uid=E004010000000001,blocks=8,size=4"}
                                                               : QStringList{}));
        if (tagLeft) {
            {
                // This first read leaves the Philips tag's data behind, so the second dialog must
                // not fall back to it.
                ShownDialog earlier(rig);
                QVERIFY(earlier.read());
                QCOMPARE(earlier.dlg->EdManufacturer->text(), QStringLiteral("Philips"));
            }
            rig.takeRequestTexts();
            // From now on the inventory answer carries no UID, which stands for the tag having
            // left.
            rig.reader->cutReplies(0x01, 1); // the echoed code only
        }
        MessageShown said;
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QVERIFY2(said.driver.WaitDone(), qPrintable(said.driver.Failure()));
        QCOMPARE(said.message, QStringLiteral("タグのデータが読み込めません!!"));
        // With no tag, the UID shows as eight zero bytes, the manufacturer as "Unknown" and the
        // grid as its header row only.
        QCOMPARE(shown.dlg->EdUID->text(), QStringLiteral("00 00 00 00 00 00 00 00 "));
        QCOMPARE(shown.dlg->EdManufacturer->text(), QStringLiteral("Unknown"));
        QCOMPARE(shown.dlg->StringGrid1->RowCount(), 1);
        // Only the inventory is sent: no system information and no block reads.
        QCOMPARE(rig.takeRequestTexts(), QStringList{"x 01 40"});
    }

    void tagLeavingPartWayShowsWhatWasRead()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E008000000000001,blocks=10,size=4,text=ABCDEFGHIJKL"}));
        // The tag leaves the field right after the reader answered the read of block 2.
        int blockReads = 0;
        // Counts the reader's successful answers ('0' at byte 2) to single-block reads (0x20 at
        // byte 4). The tag is removed on the third answer, which is block 2's.
        QObject::connect(rig.reader.get(), &qv5sim::Device::transmit, [&](const QByteArray &answer) {
            if (answer.size() > 5 && answer[2] == '0' && quint8(answer[4]) == 0x20 && ++blockReads == 3)
                rig.reader->field().remove(0xE008000000000001ull);
        });
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        // Blocks 0 to 2 succeed and the read of block 3 fails with the tag gone, so there are four
        // reads and no retries.
        QCOMPARE(readRequests(rig.takeRequestTexts()).size(), 4); // blocks 0-2, then the failing read
        // Row 3 is block 2, "IJKL" reversed.
        QCOMPARE(shown.cell(1, 3), QStringLiteral("4C 4B 4A 49 "));
        QCOMPARE(shown.cell(0, 4), QStringLiteral("3"));
        // Only the first failed block is marked as unread; the rows after it stay blank.
        QCOMPARE(shown.cell(1, 4), TDispTagDataDlg::UnreadText());
        QCOMPARE(shown.cell(1, 5), QString());
        // Even after the failure, byte 36 of the reader's first EEPROM area is back at 4.
        QCOMPARE(rig.reader->eepromArea1().at(36), char(4));
    }

    // A reply that carries fewer bytes than asked fills only the rows it holds; the rest
    // shows as not read, never bytes of an earlier reply.
    void shortRepliesShowNoLeftovers_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("code");    // the tag command whose ACKs are cut
        QTest::addColumn<int>("keep");    // data bytes they keep
        QTest::addColumn<int>("read");    // blocks shown with data
        QTest::addColumn<int>("secured"); // blocks shown with a security status
        const QString philips = "uid=E004010000000001,blocks=8,size=4,text=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
        const QString st = "uid=E002000000000001,blocks=16,size=4,text=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
        // Five bytes are the code plus one 4-byte block, so one block shows. With three bytes the
        // half block is not shown at all.
        QTest::newRow("ReadBytes answered with one block") << philips << 0xA0 << 5 << 1 << 0;
        QTest::newRow("ReadBytes answered with half a block") << philips << 0xA0 << 3 << 0 << 0;
        QTest::newRow("ReadBytes answered with its code only") << philips << 0xA0 << 1 << 0 << 0;
        // The code plus three status bytes give statuses for blocks 0 to 2 only, while all eight
        // data blocks were read in full.
        QTest::newRow("security statuses of 3 blocks") << philips << 0x2C << 4 << 8 << 3;
        QTest::newRow("single block without its last bytes") << st << 0x20 << 4 << 0 << 0;
    }
    void shortRepliesShowNoLeftovers()
    {
        QFETCH(QString, tag);
        QFETCH(int, code);
        QFETCH(int, keep);
        QFETCH(int, read);
        QFETCH(int, secured);
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {tag}));
        {
            // The first dialog reads all eight blocks, so that any bytes of an earlier reply left
            // in the link would turn up in the second dialog.
            ShownDialog whole(rig); // every block read: the link holds their bytes
            QVERIFY(whole.read());
            // Row 8 is block 7, "2345" reversed.
            QCOMPARE(whole.cell(1, 8), QStringLiteral("35 34 33 32 "));
        }
        // From here on every ACK to `code` keeps only `keep` of its data bytes.
        rig.reader->cutReplies(quint8(code), keep);
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        const QStringList text{"44 43 42 41 ", "48 47 46 45 ", "4C 4B 4A 49 ", "50 4F 4E 4D ",
                               "54 53 52 51 ", "58 57 56 55 ", "31 30 5A 59 ", "35 34 33 32 "};
        for (int b = 0; b < 8; ++b) {
            const int row = b + 1;
            // Blocks before `read` show their text, block `read` is marked unread and any later
            // block stays blank. A security status shows only for blocks below `secured`.
            if (b < read)
                QCOMPARE(shown.cell(1, row), text[b]);
            else if (b == read)
                QCOMPARE(shown.cell(1, row), TDispTagDataDlg::UnreadText());
            else
                QCOMPARE(shown.cell(1, row), QString());
            QCOMPARE(shown.cell(2, row).isEmpty(), b >= secured);
        }
    }

    // System information without the memory size leaves no layout: the earlier tag's is not
    // used, and no block is read.
    void systemInformationWithoutMemorySizeReadsNoBlocks()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E004010000000001,blocks=8,size=4,afi=2A"}));
        {
            ShownDialog whole(rig);
            QVERIFY(whole.read());
            QCOMPARE(whole.dlg->EdBlockNum->GetValue(), 8);
        }
        rig.takeRequestTexts();
        rig.reader->cutReplies(0x2B, 12); // flags, UID, DSFID and AFI: no memory size nor IC reference
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QCOMPARE(shown.dlg->EdAFI->GetValue(), 0x2A);
        // Without a memory size, the block count and block size are 0, not the 8 blocks of 4 bytes
        // from the first dialog.
        QCOMPARE(shown.dlg->EdBlockNum->GetValue(), 0);
        QCOMPARE(shown.dlg->EdBlockSize->GetValue(), 0);
        QVERIFY(readRequests(rig.takeRequestTexts()).isEmpty());
        QCOMPARE(shown.dlg->StringGrid1->RowCount(), 1);
    }

    // The reads go without an address: when another tag answers the system information,
    // the dialog says so and shows none of that tag's data.
    void anotherTagAnsweringShowsNoneOfIt()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E004010000000001,blocks=8,size=4,afi=2A"}));
        // The inventory's tag leaves the field right after its answer, another comes in.
        QObject::connect(rig.reader.get(), &qv5sim::Device::transmit, [&](const QByteArray &answer) {
            // On the reader's successful answer to the inventory (code 0x01), the inventoried tag
            // is swapped for another with a different UID and layout. The system information then
            // comes from the new tag.
            if (answer.size() > 5 && answer[2] == '0' && quint8(answer[4]) == 0x01) {
                rig.reader->field().remove(0xE004010000000001ull);
                rig.reader->field().add(*qv5sim::parseTag("uid=E004010000000002,blocks=28,size=8,afi=11", 1, nullptr));
            }
        });
        MessageShown said;
        ShownDialog shown(rig);
        QVERIFY(shown.read());
        QVERIFY2(said.driver.WaitDone(), qPrintable(said.driver.Failure()));
        // The message names the tag that answered and says its data will not be shown.
        QCOMPARE(said.message, QStringLiteral("別のタグ（UID: E0 04 01 00 00 00 00 02）が応答しました。このタグのデータは表示しません。"));
        // The UID shown is still the one the inventory found, while the AFI and layout stay at
        // zero.
        QCOMPARE(shown.dlg->EdUID->text(), QStringLiteral("E0 04 01 00 00 00 00 01 "));
        QCOMPARE(shown.dlg->EdAFI->GetValue(), 0);
        QCOMPARE(shown.dlg->EdBlockNum->GetValue(), 0);
        QCOMPARE(shown.dlg->EdBlockSize->GetValue(), 0);
        QCOMPARE(shown.dlg->StringGrid1->RowCount(), 1);
        QVERIFY(readRequests(rig.takeRequestTexts()).isEmpty());
    }

    void closingStopsTheReading()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E008000000000001,blocks=40,size=4"}));
        ShownDialog shown(rig);
        int blockReads = 0;
        // The dialog is hidden on the second answer to a single-block read, while more of the 40
        // blocks remain.
        QObject::connect(rig.reader.get(), &qv5sim::Device::transmit, [&](const QByteArray &answer) {
            if (answer.size() > 5 && quint8(answer[4]) == 0x20 && ++blockReads == 2)
                shown.dlg->hide();
        });
        QVERIFY(shown.read());
        const QStringList requests = rig.takeRequestTexts();
        // Hiding stops the reading after two block reads, and the block size parameter is still
        // set back to 04 as the last request.
        QCOMPARE(readRequests(requests).size(), 2);
        QCOMPARE(requests.last(), QStringLiteral("N AC 04"));
    }

    void menuItemShowsTheDialog()
    {
        MainWindowRig rig;
        QVERIFY(rig.StartedWindow::start(QByteArray(), {"uid=E002000000000001,blocks=16,text=ABCD"}));
        QString block0;
        // rig.run triggers the menu item and hands the modal dialog to this handler. The handler
        // may be called before the reading has finished.
        QVERIFY(rig.run("MnTagData1", {[&block0](qv5test::ModalDialog &d) {
                            auto *dlg = qobject_cast<TDispTagDataDlg *>(d.Widget());
                            QVERIFY(dlg);
                            auto finish = [dlg, &block0] {
                                block0 = dlg->StringGrid1->Cell(1, 1);
                                dlg->OKBtn->click();
                            };
                            // If the reading has finished, the result is taken now. Otherwise it
                            // waits for ReadFinished: the queued, single-shot connection runs
                            // finish once, after the signal's emitter has returned, so the dialog
                            // is not closed from inside its own signal.
                            if (dlg->ReadDone())
                                finish();
                            else
                                QObject::connect(dlg, &TDispTagDataDlg::ReadFinished, dlg, finish,
                                                 Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                        }}));
        // Block 0 holds "ABCD", shown last byte first.
        QCOMPARE(block0, QStringLiteral("44 43 42 41 "));
    }
};

QTEST_MAIN(TagDataTest)
#include "tst_tagdata.moc"
