#include "FailingFileWriter.h"
#include "TestFiles.h"
#include "platform/IniFile.h"
#include "eeprom/ConfigFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

class ConfigFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;


private Q_SLOTS:
    void keySchemeAndOrder()
    {
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        for (int i = 0; i < 40; ++i)
            area1[size_t(i)] = std::uint8_t(200 + i % 50);
        area2[6] = 1;
        area2[7] = 4;
        const QString path = dir.filePath("keys.QVX");
        QVERIFY(configfile::SaveSetFile(path, area1, area2, true));
        const QStringList lines = QString::fromUtf8(readFile(path)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 40 + 20);
        QCOMPARE(lines[0], QString("[QV5SET]"));
        QCOMPARE(lines[1], QString("SETDATA0=200"));
        QCOMPARE(lines[40], QString("SETDATA39=239"));
        QCOMPARE(lines[41], QString("SETDATA240=0"));
        QCOMPARE(lines[47], QString("SETDATA246=1"));
        QCOMPARE(lines[48], QString("SETDATA247=4"));
        QCOMPARE(lines[60], QString("SETDATA259=0"));
    }

    // A Shift-JIS file with bytes that are no valid character: saving the loaded image keeps
    // every line as it was, so the file reads back the same (it once turned into UTF-8
    // and a line became a section header that took the image keys).
    void fileWithBytesThatAreNoShiftJis()
    {
        const QByteArray foreign = "[q\xd5\x8e]\r\n\xa0\r\n"; // read as Shift-JIS: no header
        const QString path = dir.filePath("foreign.QVX");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[QV5SET]\r\n" + foreign + "SETDATA2=3\r\n");
        file.close();
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        configfile::LoadSetFile(path, area1, area2, false);
        QCOMPARE(int(area1[2]), 3);
        QVERIFY(configfile::SaveSetFile(path, area1, area2, false));
        std::array<std::uint8_t, 40> again{};
        configfile::LoadSetFile(path, again, area2, false);
        QCOMPARE(again, area1);
        QVERIFY(readFile(path).startsWith("[QV5SET]\r\n" + foreign + "SETDATA2=3\r\n"));
    }

    void withoutArea2_data()
    {
        QTest::addColumn<bool>("withArea2");
        QTest::newRow("area 2 in use") << true;
        QTest::newRow("area 2 not in use") << false;
    }
    void withoutArea2()
    {
        QFETCH(bool, withArea2);
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        area2.fill(9);
        const QString path = dir.filePath(QString("a2_%1.QVX").arg(withArea2));
        QVERIFY(configfile::SaveSetFile(path, area1, area2, withArea2));
        QCOMPARE(IniFile(path).ValueExists("QV5SET", "SETDATA240"), withArea2);
        // Loading never touches area 2 without it; with it, bytes whose keys are missing keep their value.
        std::array<std::uint8_t, 20> loaded{};
        loaded.fill(7);
        const configfile::LoadResult withIt = configfile::LoadSetFile(path, area1, loaded, true);
        QCOMPARE(int(loaded[0]), withArea2 ? 9 : 7);
        QCOMPARE(withIt.missingKeys.size(), withArea2 ? 0 : 20);
        loaded.fill(7);
        QVERIFY(configfile::LoadSetFile(path, area1, loaded, false).missingKeys.isEmpty());
        QCOMPARE(int(loaded[0]), 7);
    }

    void oddContentFollowsTheRules()
    {
        const QString path = dir.filePath("odd.QVX");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("; made by hand\n[Other]\nX=1\n[qv5set]\nsetdata0=300\nSETDATA1=abc\nSETDATA2=-1\nSETDATA3= 17 \n"
                "SETDATA240=5\n");
        f.close();
        std::array<std::uint8_t, 40> area1{};
        area1.fill(0xEE);
        std::array<std::uint8_t, 20> area2{};
        const configfile::LoadResult loaded = configfile::LoadSetFile(path, area1, area2, true);
        QVERIFY(loaded.isSetFile);
        QCOMPARE(int(area1[0]), 300 & 0xFF);
        QCOMPARE(int(area1[1]), 0xEE); // no integer: kept
        QCOMPARE(int(area1[2]), 0xFF); // low 8 bits of -1
        QCOMPARE(int(area1[3]), 17);
        QCOMPARE(int(area1[4]), 0xEE); // missing key: kept
        QCOMPARE(int(area2[0]), 5);
        QCOMPARE(loaded.missingKeys.size(), 1 + 36 + 19);
        QCOMPARE(loaded.missingKeys.mid(0, 2), (QStringList{"SETDATA1", "SETDATA4"}));
        // Saving keeps the other section and the comment.
        QVERIFY(configfile::SaveSetFile(path, area1, area2, false));
        const QByteArray text = readFile(path);
        QVERIFY(text.startsWith("; made by hand\r\n[Other]\r\nX=1\r\n"));
        QVERIFY(text.contains("SETDATA240=5")); // area-2 keys of the file stay as they were
    }

    // A file without the section "QV5SET" is no configuration file and loads nothing.
    void noConfigurationFileLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QByteArray binary;
        for (int i = 0; i < 300; ++i)
            binary += char((i * 91 + 3) & 0xFF);
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("text") << QByteArray("SETDATA0=7\nJust some notes.\n");
        QTest::newRow("binary") << binary;
        QTest::newRow("other section") << QByteArray("[QV5SETS]\nSETDATA0=7\n");
    }
    void noConfigurationFileLoadsNothing()
    {
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(QStringLiteral("none%1.QVX").arg(QTest::currentDataTag()));
        if (!content.isEmpty())
            writeFile(path, content);
        std::array<std::uint8_t, 40> area1{};
        area1.fill(1);
        std::array<std::uint8_t, 20> area2{};
        area2.fill(1);
        const configfile::LoadResult loaded = configfile::LoadSetFile(path, area1, area2, true);
        QVERIFY(!loaded.isSetFile);
        QVERIFY(std::all_of(area1.begin(), area1.end(), [](std::uint8_t b) { return b == 1; }));
        QVERIFY(std::all_of(area2.begin(), area2.end(), [](std::uint8_t b) { return b == 1; }));
    }

    void unwritableFileIsReportedAndLeftAlone()
    {
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        QString error;
        QVERIFY(!configfile::SaveSetFile(dir.filePath("no/such/dir/x.QVX"), area1, area2, true, &error));
        QVERIFY(error.contains("x.QVX"));
    }

    void failedWriteIsReportedAndKeepsTheOldFile_data()
    {
        addFailingStepRows();
    }
    void failedWriteIsReportedAndKeepsTheOldFile()
    {
        QFETCH(int, step);
        const QString path = dir.filePath(QString("full_%1.QVX").arg(step));
        const QByteArray original = "[QV5SET]\r\nSETDATA0=7\r\n";
        writeFile(path, original);
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        QString error;
        QVERIFY(!configfile::SaveSetFile(path, area1, area2, true, &error,
                                         FailingFileWriter(FailingFileWriter::Step(step))));
        QCOMPARE(readFile(path), original);
        QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
    }

    void extensionRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "/tmp/reader1" << "/tmp/reader1.QVX";
        QTest::newRow("other") << "/tmp/reader1.txt" << "/tmp/reader1.QVX";
        QTest::newRow("same") << "/tmp/reader1.QVX" << "/tmp/reader1.QVX";
        QTest::newRow("dot in folder") << "/tmp/a.b/reader" << "/tmp/a.b/reader.QVX";
    }
    void extensionRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(configfile::WithQvxExtension(chosen), written);
        QCOMPARE(configfile::DumpFileName("/opt/qv5"), QString("/opt/qv5/QV5RWConf.QVX"));
    }
};

QTEST_GUILESS_MAIN(ConfigFileTest)
#include "tst_configfile.moc"
