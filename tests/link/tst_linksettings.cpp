/*
 * Checks how TTComXDlg takes its serial, TCP and display settings from its constructor arguments
 * and from an INI file reached through a FakeLinkHost, and how SaveIni writes them back. Each test
 * writes its own INI into one shared temporary folder through iniWith, builds a host on that path
 * and then a link on the host, so every test starts from the file it wrote. Later tests cover a
 * save that fails, files that are read-only or missing, out-of-range values, the log memo's
 * clearing and redirection, and the texts written for line error bits.
 */
#include "TestFiles.h"
#include "FailingFileWriter.h"
#include "FakeLinkHost.h"
#include "link/ComXDlg.h"
#include "platform/IniFile.h"
#include "platform/LogMemo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A host whose INI file is written out by the given writer.
class FailingWriterHost : public FakeLinkHost {
public:
    // Keeps only a reference to the writer, so the writer must outlive the host;
    // failedSaveIsLoggedAndKeepsTheFile declares the writer before the host for this reason.
    FailingWriterHost(const QString &iniPath, const platform::FileWriter &writer) : FakeLinkHost(iniPath), writer_(writer) {}
    const platform::FileWriter &IniFileWriter() const override { return writer_; }

private:
    const platform::FileWriter &writer_;
};

} // namespace

class LinkSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Numbers the INI paths so that tests sharing the folder never reuse a file: link1.ini,
    // link2.ini and so on.
    int fileNo = 0;

    // A null QByteArray creates no file and only yields a fresh path, which is how the
    // missing-file cases are set up.
    QString iniWith(const QByteArray &content)
    {
        const QString path = dir.filePath(QString("link%1.ini").arg(++fileNo));
        if (!content.isNull()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        return path;
    }


private Q_SLOTS:
    void defaultsWithoutIni()
    {
        FakeLinkHost host(iniWith(QByteArray()));
        // No INI exists, so every value not given as an argument takes its default: 19200 baud, 8
        // data bits, no parity or flow control, one stop bit, and 200 tag records.
        TTComXDlg link(host, nullptr, 0, 3, lmTCPIP, "192.168.0.10", 10777, 0, 3335);
        QCOMPARE(link.CommX1->PortNo, 3);
        QCOMPARE(link.CommX1->BitRate, 19200);
        QCOMPARE(link.CommX1->CharSize, 8);
        QCOMPARE(link.CommX1->ParityBit, cpbNone);
        QCOMPARE(link.CommX1->StopBit, csb1);
        QCOMPARE(link.CommX1->FlowCtrl, cfcNone);
        QCOMPARE(int(link.IDNo), 0);
        QCOMPARE(link.fDispRecInfo, 1);
        QCOMPARE(link.fDispTxInfo, 1);
        QCOMPARE(link.fWrDebug1, 0);
        QCOMPARE(link.fDispCont1, 1);
        QCOMPARE(link.MAX_REC_NO, 200);
        // TagData is sized from MAX_REC_NO, so the two must match.
        QCOMPARE(int(link.TagData.size()), 200);
        QCOMPARE(link.HostAddr, QString("192.168.0.10"));
        QCOMPARE(link.ClientPort, 10777);
        QCOMPARE(link.ServerPort, 3335);
        QCOMPARE(link.fServer, 0);
        QCOMPARE(link.fConnected, 0);
        QCOMPARE(link.IsPortOpen(), false);
    }

    void baudSelectorOverridesIni_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("bitRate");
        QTest::newRow("1") << 1 << 9600;
        QTest::newRow("2") << 2 << 38400;
        // Selector 0 and the unknown 7 both give 19200 while the INI holds 38400, so BaudRate is
        // never read from the INI in these rows.
        QTest::newRow("0") << 0 << 19200;
        QTest::newRow("7") << 7 << 19200;
    }
    void baudSelectorOverridesIni()
    {
        QFETCH(int, selector);
        QFETCH(int, bitRate);
        const QString path = iniWith("[ComDebug]\nBaudRate=38400\nPort=4\n");
        FakeLinkHost host(path);
        TTComXDlg link(host, nullptr, selector, 2, lmTCPIP, QString(), 0, 1, 0);
        QCOMPARE(link.CommX1->BitRate, bitRate);
        QCOMPARE(link.CommX1->PortNo, 2); // the argument wins over "Port" too
    }

    void flowControlMapping_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("flow");
        QTest::addColumn<int>("savedBack");
        QTest::newRow("0") << 0 << int(cfcNone) << 0;
        QTest::newRow("1") << 1 << int(cfcRtsCts) << 1;
        QTest::newRow("2") << 2 << int(cfcXonXoff) << 2;
        // Stored values outside 0..2 map to no flow control, and SaveIni then writes 0 rather than
        // the stored value.
        QTest::newRow("3") << 3 << int(cfcNone) << 0;
        QTest::newRow("-1") << -1 << int(cfcNone) << 0;
    }
    void flowControlMapping()
    {
        QFETCH(int, stored);
        QFETCH(int, flow);
        QFETCH(int, savedBack);
        const QString path = iniWith(QString("[ComDebug]\nFlowCont=%1\n").arg(stored).toLatin1());
        FakeLinkHost host(path);
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        QCOMPARE(int(link.CommX1->FlowCtrl), flow);
        link.SaveIni();
        QCOMPARE(IniFile(path).ReadInteger("ComDebug", "FlowCont", 99), savedBack);
    }

    void saveWritesAllKeysAndKeepsTheRest()
    {
        // The INI uses CRLF and has an [Option] section that the link does not own, plus an IDNo
        // that it does.
        const QString path = iniWith("[Option]\r\nTCPPort=3335\r\n\r\n[ComDebug]\r\nIDNo=5\r\nBaudRate=38400\r\n");
        FakeLinkHost host(path);
        TTComXDlg link(host, nullptr, 1, 1, lmTCPIP, QString(), 0, 1, 0);
        link.fDispTxInfo = 0;
        link.SaveIni();
        // [Option] and IDNo survive unchanged, BaudRate becomes 9600 from selector 1, and the keys
        // that were missing are appended in a fixed order with CRLF endings.
        QCOMPARE(readFile(path),
                 QByteArray("[Option]\r\nTCPPort=3335\r\n\r\n[ComDebug]\r\nIDNo=5\r\nBaudRate=9600\r\nPort=1\r\n"
                            "ParityBits=0\r\nByteSize=8\r\nStopBits=0\r\nFlowCont=0\r\nfDispRecInfo=1\r\n"
                            "fDispTxInfo=0\r\nfWrDebug1=0\r\nfDispCont1=1\r\nMAX_REC_NO=200\r\n"));
    }

    void saveCreatesMissingFile()
    {
        const QString path = iniWith(QByteArray());
        FakeLinkHost host(path);
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link.SaveIni();
        // A missing INI is created on save and holds the default MAX_REC_NO.
        QCOMPARE(IniFile(path).ReadInteger("ComDebug", "MAX_REC_NO", 0), 200);
    }

    void saveLeavesReadOnlyFileAlone()
    {
        const QByteArray content = "[ComDebug]\nIDNo=3\n";
        const QString path = iniWith(content);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        FakeLinkHost host(path);
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        // A read-only file is still read, so IDNo comes from it; the save then leaves its bytes
        // untouched.
        QCOMPARE(int(link.IDNo), 3);
        link.IDNo = 9;
        link.SaveIni();
        QCOMPARE(readFile(path), content);
    }

    void failedSaveIsLoggedAndKeepsTheFile()
    {
        const QByteArray content = "[Option]\nComPort=3\n[ComDebug]\nIDNo=3\n";
        const QString path = iniWith(content);
        // The writer fails at the flush step, and FormCloseQuery runs the save; the file must keep
        // its old bytes and the log must name its path.
        const FailingFileWriter full{FailingFileWriter::Step::Flush};
        FailingWriterHost host(path, full);
        PlainLogMemo memo;
        TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link.IDNo = 9;
        link.FormCloseQuery();
        QCOMPARE(readFile(path), content);
        const QString log = memo.Lines().join('\n');
        QVERIFY2(log.contains(path), qPrintable(log));
    }

    void saveIntoMissingFolderDoesNothing()
    {
        FakeLinkHost host(dir.filePath("missing/folder/x.ini"));
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link.SaveIni();
        // A folder that is not there is not created, and no INI appears.
        QVERIFY(!QFile::exists(host.IniFileName()));
    }

    void outOfRangeIniValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("maxRecords");
        QTest::newRow("in range") << QByteArray("ParityBits=2\nStopBits=2\nMAX_REC_NO=5") << 2 << 2 << 5;
        // Parity 3 and stop bits 9 fall back to 0, while MAX_REC_NO is capped at MaxTagRecords
        // rather than reset.
        QTest::newRow("too large") << QByteArray("ParityBits=3\nStopBits=9\nMAX_REC_NO=2000000000") << 0 << 0
                                   << TTComXDlg::MaxTagRecords;
        // Negative values become 0, and for MAX_REC_NO that leaves TagData empty.
        QTest::newRow("negative") << QByteArray("ParityBits=-1\nStopBits=-2\nMAX_REC_NO=-5") << 0 << 0 << 0;
        // Text that is not a number falls back to the defaults: 0 for parity and stop bits, 200
        // for MAX_REC_NO.
        QTest::newRow("not numbers") << QByteArray("ParityBits=odd\nStopBits=x\nMAX_REC_NO=many") << 0 << 0 << 200;
    }
    void outOfRangeIniValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(int, maxRecords);
        // The section is written as "[comdebug]" and is still read, so the section lookup ignores
        // case.
        FakeLinkHost host(iniWith("[comdebug]\n" + content + "\n"));
        TTComXDlg link(host, nullptr, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        QCOMPARE(int(link.CommX1->ParityBit), parity);
        QCOMPARE(int(link.CommX1->StopBit), stopBits);
        QCOMPARE(link.MAX_REC_NO, maxRecords);
        QCOMPARE(int(link.TagData.size()), maxRecords);
    }

    void dispLogClearsAt250Lines()
    {
        FakeLinkHost host(iniWith(QByteArray()));
        PlainLogMemo memo;
        TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        // 249 lines plus one DispLog makes 250, which is still kept; the 251st line clears the
        // memo first and is then the only line.
        for (int i = 0; i < 249; ++i)
            memo.AppendLine("x");
        link.DispLog("250th");
        QCOMPARE(memo.LineCount(), 250);
        link.DispLog("next");
        QCOMPARE(memo.Lines(), QStringList{"next"});
    }

    void logMemoCanBeRedirected()
    {
        FakeLinkHost host(iniWith(QByteArray()));
        PlainLogMemo main, dialog;
        TTComXDlg link(host, &main, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        link.SetLogMemo(&dialog);
        link.DispLog("a");
        // With a null memo DispLog writes nowhere: "b" reaches neither memo.
        link.SetLogMemo(nullptr);
        link.DispLog("b");
        QCOMPARE(dialog.Lines(), QStringList{"a"});
        QVERIFY(main.Lines().isEmpty());
    }

    void lineErrorTexts_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("framing") << 8 << QStringList{"CommX1Error", "フレーミングエラー"};
        QTest::newRow("overrun") << 2 << QStringList{"CommX1Error", "バッファオーバーラン"};
        QTest::newRow("parity") << 4 << QStringList{"CommX1Error", "パリティエラー"};
        // Bits 8, 2 and 4 stand for framing, overrun and parity; 14 sets all three, and the texts
        // always follow in that order under the header line.
        QTest::newRow("all, in order") << 14 << QStringList{"CommX1Error", "フレーミングエラー", "バッファオーバーラン", "パリティエラー"};
        QTest::newRow("none") << 0 << QStringList{"CommX1Error"};
    }
    void lineErrorTexts()
    {
        QFETCH(int, bits);
        QFETCH(QStringList, lines);
        FakeLinkHost host(iniWith(QByteArray()));
        PlainLogMemo memo;
        TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
        QSignalSpy reported(&link, &TTComXDlg::LineErrorReceived);
        link.CommX1Error(bits);
        QCOMPARE(memo.Lines(), lines);
        QCOMPARE(reported.size(), 1);
        // The signal fires once per call and carries the bits unchanged, even when bits is 0.
        QCOMPARE(reported[0][0].toInt(), bits);
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(LinkSettingsTest)
#include "tst_linksettings.moc"
