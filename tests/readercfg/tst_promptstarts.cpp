// Every caller of the one-value prompt, OK pressed without typing: a start read from the
// reader is sent back as read, a start that is the program's own sends what the box shows.
#include "MainWindowRig.h"

using Prepare = std::function<void(TTComXDlg &)>;
Q_DECLARE_METATYPE(Prepare)

class PromptStartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void untouchedOk_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<Prepare>("prepare"); // puts the value to be read into the reader
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<QStringList>("requests");
        const auto row = [](const char *name, const char *item, Prepare prepare, qint64 shown, QStringList requests) {
            QTest::newRow(name) << QString::fromLatin1(item) << prepare << shown << requests;
        };
        const Prepare nothing;
        // constant starts
        row("buzzer number", "MnSetBuz2", nothing, 0, {"B 00 00"});
        row("UID entry, 0 below 1..255", "GetUIDData", nothing, 1, {"O 54 01"});
        row("buzzer frequency", "MnBuzFreq2", nothing, 2000, {"N 72 09 01 38 01"});
        // read starts
        row("extension port", "MnWriteEXT1", [](TTComXDlg &l) { l.CNT_EXT2PORT(0x5A); }, 0x5A, {"O 56", "N 56 5A"});
        row("antenna", "MnSelAntena", [](TTComXDlg &l) { l.SELANTENA_CMD(4); }, 4, {"O 9C", "N 9C 04"});
        row("parameter", "MnSetTagID", [](TTComXDlg &l) { l.TxSetParamData(160, 0x77); }, 0x77, {"O A0", "N A0 77"});
        row("AFI", "MnSetAFI", [](TTComXDlg &l) { l.AFI_RDWR_CMD_TX(0x2A); }, 0x2A, {"O 51", "N 51 2A"});
    }
    void untouchedOk()
    {
        QFETCH(QString, item);
        QFETCH(Prepare, prepare);
        QFETCH(qint64, shown);
        QFETCH(QStringList, requests);
        MainWindowRig rig;
        QVERIFY(rig.start());
        if (prepare)
            rig.prepare(prepare);
        QVERIFY(rig.run(qPrintable(item), {Expect({{"IntEd", shown}})}));
        QCOMPARE(rig.takeRequestTexts(int(requests.size())), requests);
    }
};

QTEST_MAIN(PromptStartsTest)
#include "tst_promptstarts.moc"
