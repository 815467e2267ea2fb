#include "TestFiles.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/SystemLocale.h"
#include "platform/TickCount.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class PlatformTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString fileWith(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        ::writeFile(path, content);
        return path;
    }


private Q_SLOTS:
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-7") << -7;
        QTest::newRow("blanks around") << QByteArray("  13  ") << 13;
        QTest::newRow("empty") << QByteArray("") << 99;
        QTest::newRow("text") << QByteArray("abc") << 99;
        QTest::newRow("trailing text") << QByteArray("12x") << 99;
        QTest::newRow("hex is no decimal") << QByteArray("0x10") << 99;
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << 99;
    }
    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const IniFile ini(fileWith("int.ini", "[S]\nKey=" + value + "\n"));
        QCOMPARE(ini.ReadInteger("S", "Key", 99), expected);
    }

    void namesCompareCaseInsensitively()
    {
        IniFile ini(fileWith("case.ini", "[Option]\r\nTCPPort=3335\r\n"));
        QCOMPARE(ini.ReadInteger("OPTION", "tcpport", 0), 3335);
        ini.WriteInteger("option", "TCPPORT", 4000);
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(ini.FileName()), QByteArray("[Option]\r\nTCPPort=4000\r\n"));
    }

    void missingFileGivesDefaultsAndIsCreatedOnUpdate()
    {
        const QString path = dir.filePath("new.ini");
        IniFile ini(path);
        QCOMPARE(ini.ReadString("A", "B", "def"), QString("def"));
        ini.WriteString("A", "B", "v");
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(path), QByteArray("[A]\r\nB=v\r\n"));
    }

    void updateKeepsOtherSectionsKeysCommentsAndOrder()
    {
        const QByteArray original = "; head comment\r\n[Option]\r\nA=1\r\n; note\r\nB=2\r\n\r\n[ComDebug]\r\nPort=3\r\n\r\n[Other]\r\nZ=x\r\n";
        IniFile ini(fileWith("keep.ini", original));
        ini.WriteInteger("ComDebug", "Port", 5);
        ini.WriteInteger("ComDebug", "IDNo", 1);
        ini.WriteInteger("Option", "C", 3);
        ini.WriteString("New", "K", "v");
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(ini.FileName()),
                 QByteArray("; head comment\r\n[Option]\r\nA=1\r\n; note\r\nB=2\r\nC=3\r\n\r\n[ComDebug]\r\nPort=5\r\nIDNo=1\r\n\r\n"
                            "[Other]\r\nZ=x\r\n[New]\r\nK=v\r\n"));
    }

    void textIsUtf8OrShiftJis()
    {
        const QString expected = QString::fromUtf8("入口");
        const IniFile utf8(fileWith("u.ini", "[S]\nK=" + expected.toUtf8() + "\n"));
        QCOMPARE(utf8.ReadString("S", "K", ""), expected);
        const IniFile sjis(fileWith("s.ini", "[S]\nK=" + platform::EncodeCp932(expected) + "\n"));
        QCOMPARE(sjis.ReadString("S", "K", ""), expected);
    }

    void updateWritesUtf8()
    {
        IniFile ini(fileWith("w.ini", "[S]\nK=" + platform::EncodeCp932(QString::fromUtf8("出口")) + "\n"));
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(ini.FileName()), QString::fromUtf8("[S]\r\nK=出口\r\n").toUtf8());
    }

    void updateOfUnwritablePathFails()
    {
        IniFile ini(dir.filePath("no/such/folder/x.ini"));
        ini.WriteInteger("S", "K", 1);
        QVERIFY(!ini.UpdateFile());
    }

    void cp932RoundTripAndBadBytes()
    {
        const QString text = QString::fromUtf8("ＱＶ５　モニター abc");
        QCOMPARE(platform::DecodeCp932(platform::EncodeCp932(text)), text);
        QCOMPARE(platform::DecodeCp932(QByteArray("a\x81", 2)), QString("a?"));
    }

    void tickOffsetShiftsAndWraps()
    {
        platform::SetTickOffsetForTest(0);
        const std::uint32_t base = platform::GetTickCount();
        platform::SetTickOffsetForTest(0xFFFFFFFFu - base);
        const std::uint32_t shifted = platform::GetTickCount();
        QVERIFY(shifted >= 0xFFFFFFF0u || shifted < 1000u); // at or just past the wrap
        platform::SetTickOffsetForTest(0);
    }

    void qtDialogTextsFollowTheSystemLanguage_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("Japanese") << true;
        QTest::newRow("other") << false;
    }
    void qtDialogTextsFollowTheSystemLanguage()
    {
        QFETCH(bool, japanese);
        const QString english = QStringLiteral("Save As");
        platform::SetJapaneseLocaleForTest(japanese);
        QTranslator *translator = platform::InstallQtTranslation(*QCoreApplication::instance());
        platform::SetJapaneseLocaleForTest(std::nullopt);
        const QString shown = QCoreApplication::translate("QFileDialog", "Save As");
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QCOMPARE(translator != nullptr, japanese);
        QCOMPARE(shown != english, japanese);
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
