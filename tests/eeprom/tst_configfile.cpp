/*
 * Tests the set-file reader and writer. A set file is INI-style text whose section [QV5SET] holds
 * the 40 area-1 bytes as SETDATA0-SETDATA39 and the 20 area-2 bytes as SETDATA240-SETDATA259. Each
 * test fills byte arrays and calls SaveSetFile or LoadSetFile on a file in the shared temporary
 * folder, then checks the file's bytes, the arrays or the LoadResult (missing and refused keys,
 * selected bytes, error text). The save tests check that existing lines survive a rewrite, that a
 * failing or forbidden write leaves the old file, and that odd targets are refused. The load tests
 * check that only integers 0-255 inside the section are taken, and that a file without the section
 * changes nothing.
 */
#include "FailingFileWriter.h"
#include "SaveTargets.h"
#include "TestFiles.h"
#include "platform/IniFile.h"
#include "eeprom/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <sys/stat.h>

// One temporary folder lives as long as the test object and is shared by every test. Each test or
// data row therefore gives its file a name of its own, so no test reads a file another one wrote.
class ConfigFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;


private Q_SLOTS:
    // A fresh save writes the header, then area 1 in index order, then area 2 under keys 240 and
    // up. So area2[6] becomes SETDATA246 and lines[41] is the first area-2 key: 1 header line plus
    // 40 area-1 lines come before it.
    void keySchemeAndOrder()
    {
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        for (int i = 0; i < 40; ++i)
            area1[size_t(i)] = std::uint8_t(200 + i % 50);
        area2[6] = 1;
        area2[7] = 4;
        const QString path = dir.filePath("keys.QVX");
        // AllBytes(true) selects both areas. The file does not exist yet, so it holds only the
        // generated lines.
        QVERIFY(configfile::SaveSetFile(path, area1, area2, configfile::AllBytes(true)));
        // Splitting on CRLF also checks the line endings: a file with LF endings would come back
        // as a single element, and the count of 61 would fail.
        const QStringList lines = QString::fromUtf8(readFile(path)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 40 + 20);
        QCOMPARE(lines[0], QString("[QV5SET]"));
        QCOMPARE(lines[1], QString("SETDATA0=200"));
        QCOMPARE(lines[40], QString("SETDATA39=239"));
        // Area-2 index 0 is key SETDATA240, which comes right after SETDATA39.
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
        // These bytes are written raw and must come back unchanged. The bracketed line among them
        // must not be taken as a section header, or SETDATA2 would fall outside QV5SET.
        const QByteArray foreign = "[q\xd5\x8e]\r\n\xa0\r\n"; // read as Shift-JIS: no header
        const QString path = dir.filePath("foreign.QVX");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[QV5SET]\r\n" + foreign + "SETDATA2=3\r\n");
        file.close();
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        // Loading still finds SETDATA2 in QV5SET, so the odd lines before it did not open another
        // section.
        configfile::LoadSetFile(path, area1, area2, false);
        QCOMPARE(int(area1[2]), 3);
        // Area1() saves only area 1 into the file that already exists, so its earlier lines, odd
        // bytes included, must be kept.
        QVERIFY(configfile::SaveSetFile(path, area1, area2, configfile::Area1()));
        std::array<std::uint8_t, 40> again{};
        configfile::LoadSetFile(path, again, area2, false);
        QCOMPARE(again, area1);
        // The check uses startsWith because the save may add the other area-1 keys after SETDATA2.
        QVERIFY(readFile(path).startsWith("[QV5SET]\r\n" + foreign + "SETDATA2=3\r\n"));
    }

    void withoutArea2_data()
    {
        QTest::addColumn<bool>("withArea2");
        QTest::newRow("area 2 in use") << true;
        QTest::newRow("area 2 not in use") << false;
    }
    // With AllBytes(false), no SETDATA240 key is written. Loading with area 2 enabled then reports
    // 20 missing keys and leaves the 7 in loaded; with the keys present, loaded[0] becomes the
    // saved 9. Loading with area 2 disabled reports no missing keys and changes nothing in area 2
    // in either row.
    void withoutArea2()
    {
        QFETCH(bool, withArea2);
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        area2.fill(9);
        // The row's flag is part of the file name, so the two rows do not share a file.
        const QString path = dir.filePath(QString("a2_%1.QVX").arg(withArea2));
        QVERIFY(configfile::SaveSetFile(path, area1, area2, configfile::AllBytes(withArea2)));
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

    // A hand-made file with a comment, another section, a lower-case section and key name, and
    // values that are too large, not numeric, negative or padded with spaces.
    void oddContentFollowsTheRules()
    {
        const QString path = dir.filePath("odd.QVX");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // LF line endings and [qv5set] in lower case still count as the set section. The key
        // setdata0 is matched as well: it shows up in refusedKeys under the upper-case name
        // SETDATA0.
        f.write("; made by hand\n[Other]\nX=1\n[qv5set]\nsetdata0=300\nSETDATA1=abc\nSETDATA2=-1\nSETDATA3= 17 \n"
                "SETDATA240=5\n");
        f.close();
        std::array<std::uint8_t, 40> area1{};
        area1.fill(0xEE);
        std::array<std::uint8_t, 20> area2{};
        const configfile::LoadResult loaded = configfile::LoadSetFile(path, area1, area2, true);
        QVERIFY(loaded.isSetFile());
        QCOMPARE(int(area1[0]), 0xEE); // out of range: kept
        QCOMPARE(int(area1[1]), 0xEE); // no integer: kept
        QCOMPARE(int(area1[2]), 0xEE); // out of range: kept
        // " 17 " is accepted, so spaces around a value are ignored.
        QCOMPARE(int(area1[3]), 17);
        QCOMPARE(int(area1[4]), 0xEE); // missing key: kept
        QCOMPARE(int(area2[0]), 5);
        // Refused keys are listed as key=value in key order, with each key under its upper-case
        // name.
        QCOMPARE(loaded.refusedKeys, (QStringList{"SETDATA0=300", "SETDATA1=abc", "SETDATA2=-1"}));
        // Keys 4-39 make 36 missing area-1 keys, and keys 241-259 make 19 missing area-2 keys.
        // Refused keys count as present, not as missing.
        QCOMPARE(loaded.missingKeys.size(), 36 + 19);
        QCOMPARE(loaded.missingKeys.first(), QStringLiteral("SETDATA4"));
        // Saving what was loaded keeps the other section, the comment and the refused values.
        QVERIFY(configfile::SaveSetFile(path, area1, area2, loaded.loaded));
        const QByteArray text = readFile(path);
        QVERIFY(text.startsWith("; made by hand\n[Other]\nX=1\n[qv5set]\nsetdata0=300\nSETDATA1=abc\nSETDATA2=-1\nSETDATA3= 17 \n"));
        QVERIFY(text.contains("SETDATA240=5"));
        // SETDATA4 was missing and is not selected, so no line is added for it.
        QVERIFY(!text.contains("SETDATA4="));
    }

    // A value is loaded only when it is an integer 0-255; any other is refused with a log
    // line naming the key, the value and the range, and its byte is kept.
    void valuesOutsideAByteAreRefused_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("loaded"); // the byte after the load (it was 0xEE)
        QTest::addColumn<QString>("refusal");
        // The template keeps %1 for the path, which the test fills in later. arg("%1", value)
        // fills both placeholders in one pass, so the inserted "%1" is not replaced again and the
        // value goes into %2.
        const QString refused = QStringLiteral("設定ファイルの値が 0～255 の整数でない項目は使いません: %1 (SETDATA5=%2)");
        QTest::newRow("in range") << QByteArray("200") << 200 << QString();
        QTest::newRow("256") << QByteArray("256") << 0xEE << refused.arg("%1", "256");
        QTest::newRow("300") << QByteArray("300") << 0xEE << refused.arg("%1", "300");
        QTest::newRow("-1") << QByteArray("-1") << 0xEE << refused.arg("%1", "-1");
        QTest::newRow("non-number") << QByteArray("0x10") << 0xEE << refused.arg("%1", "0x10");
        // An empty value is refused too; it shows as nothing after "=" in the note.
        QTest::newRow("empty") << QByteArray() << 0xEE << refused.arg("%1", "");
    }
    void valuesOutsideAByteAreRefused()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, loaded);
        QFETCH(QString, refusal);
        // The data tag names the file, so every row writes its own.
        const QString path = dir.filePath(QStringLiteral("value_%1.QVX").arg(QTest::currentDataTag()));
        QByteArray content = "[QV5SET]\n";
        // All 40 area-1 keys are present with value 1 except SETDATA5. Area 2 is not loaded, so
        // the refusal is the only note that can appear.
        for (int k = 0; k < 40; ++k)
            content += "SETDATA" + QByteArray::number(k) + "=" + (k == 5 ? value : QByteArray("1")) + "\n";
        writeFile(path, content);
        std::array<std::uint8_t, 40> area1{};
        area1.fill(0xEE);
        std::array<std::uint8_t, 20> area2{};
        const configfile::LoadResult result = configfile::LoadSetFile(path, area1, area2, false);
        QCOMPARE(int(area1[5]), loaded);
        QCOMPARE(int(area1[4]), 1);
        // LoadNotes turns the result into log lines with the path filled in. The in-range row must
        // give no note at all.
        QCOMPARE(configfile::LoadNotes(path, result), refusal.isEmpty() ? QStringList() : QStringList{refusal.arg(path)});
    }

    // The chosen name, with the extension rule applied, loads or is refused with a message
    // of its own.
    void fileThatCannotBeUsedSaysWhy_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("message"); // start of the message; empty: loaded
        QTest::newRow("x.qvx") << "x.qvx" << QString();
        QTest::newRow("x.QVX") << "x.QVX" << QString();
        QTest::newRow("missing") << "missing.QVX" << "ファイルがありません: ";
        QTest::newRow("folder") << "folder.QVX" << "フォルダです（ファイルではありません）: ";
        QTest::newRow("unreadable") << "unreadable.QVX" << "読み込みが許可されていないファイルです: ";
        // The file is padded with newlines to exactly 10 MiB (10485760 bytes). The message gives
        // that size and the 65536-byte limit.
        QTest::newRow("10 MB") << "huge.QVX" << "ファイルが大きすぎます（10485760 バイト、上限 65536 バイト）: ";
        QTest::newRow("other kind") << "notes.QVX" << "設定ファイルではありません（[QV5SET] がありません）: ";
        // Neither may block the program: a FIFO without a writer, a device without an end.
        QTest::newRow("FIFO") << "fifo.QVX" << "通常のファイルではありません（デバイスやパイプなど）: ";
        QTest::newRow("link to /dev/zero") << "zero.QVX" << "通常のファイルではありません（デバイスやパイプなど）: ";
    }
    // Every row first creates all the awkward entries in a new folder and then loads only the
    // chosen one. The messages therefore do not depend on what another row left behind.
    void fileThatCannotBeUsedSaysWhy()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QByteArray setFile = "[QV5SET]\nSETDATA0=7\n";
        writeFile(folder.filePath("x.qvx"), setFile);
        writeFile(folder.filePath("x.QVX"), setFile);
        QVERIFY(QDir(folder.path()).mkdir("folder.QVX"));
        writeFile(folder.filePath("unreadable.QVX"), setFile);
        // Empty permissions take away even the owner's read right.
        QVERIFY(QFile::setPermissions(folder.filePath("unreadable.QVX"), QFileDevice::Permissions()));
        writeFile(folder.filePath("huge.QVX"), setFile + QByteArray(10 * 1024 * 1024 - setFile.size(), '\n'));
        writeFile(folder.filePath("notes.QVX"), "SETDATA0=7\n");
        // mkfifo returns 0 on success. The FIFO has no writer, so a plain POSIX open for reading
        // would block.
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath("fifo.QVX")).constData(), 0600), 0);
        // A symbolic link to /dev/zero, a device that never ends. Reading it to its end would
        // never finish.
        QVERIFY(QFile::link("/dev/zero", folder.filePath("zero.QVX")));

        // Every chosen name already ends in .qvx or .QVX, so the extension rule leaves it
        // unchanged.
        const QString name = configfile::WithQvxExtension(folder.filePath(chosen));
        QCOMPARE(name, folder.filePath(chosen));
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        const configfile::LoadResult loaded = configfile::LoadSetFile(name, area1, area2, false);
        if (message.isEmpty()) {
            // When a good file is refused, the failure output shows the loader's error.
            QVERIFY2(loaded.isSetFile(), qPrintable(loaded.error));
            QCOMPARE(int(area1[0]), 7);
        } else {
            // The error is the row's message followed by the full path, and area 1 stays all zero.
            QCOMPARE(loaded.error, message + name);
            QCOMPARE(int(area1[0]), 0);
        }
    }

    // A file the user may not write is not replaced by a save, also when the program runs as
    // root, where the system would let it.
    void readOnlyFileIsNotReplaced()
    {
        const QString path = dir.filePath("readonly.QVX");
        const QByteArray original = "[QV5SET]\r\nSETDATA0=7\r\n";
        writeFile(path, original);
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // Owner, group and others may only read the file.
        QVERIFY(QFile::setPermissions(path, readOnly));
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        QString error;
        // The save must fail with an error instead of replacing the file.
        QVERIFY(!configfile::SaveSetFile(path, area1, area2, configfile::AllBytes(true), &error));
        QCOMPARE(error, QStringLiteral("%1 に書き込めません (書き込みが許可されていません)").arg(path));
        QCOMPARE(readFile(path), original);
        // ReadUser and WriteUser describe the user running the test, so they are masked off. The
        // remaining bits must still be exactly the read-only set, so the attempt changed no
        // permissions.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), readOnly);
    }

    // A file without the section "QV5SET" is no configuration file and loads nothing.
    void noConfigurationFileLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QByteArray binary;
        // A fixed byte pattern, the same on every run, that is not text.
        for (int i = 0; i < 300; ++i)
            binary += char((i * 91 + 3) & 0xFF);
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("text") << QByteArray("SETDATA0=7\nJust some notes.\n");
        QTest::newRow("binary") << binary;
        // The section name must match as a whole: [QV5SETS] only begins with QV5SET.
        QTest::newRow("other section") << QByteArray("[QV5SETS]\nSETDATA0=7\n");
    }
    void noConfigurationFileLoadsNothing()
    {
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(QStringLiteral("none%1.QVX").arg(QTest::currentDataTag()));
        // Empty content means no file is written, which makes the missing-file row.
        if (!content.isEmpty())
            writeFile(path, content);
        std::array<std::uint8_t, 40> area1{};
        area1.fill(1);
        std::array<std::uint8_t, 20> area2{};
        area2.fill(1);
        const configfile::LoadResult loaded = configfile::LoadSetFile(path, area1, area2, true);
        QVERIFY(!loaded.isSetFile());
        // Every byte keeps its 1 in both areas, although area 2 was enabled for the load.
        QVERIFY(std::all_of(area1.begin(), area1.end(), [](std::uint8_t b) { return b == 1; }));
        QVERIFY(std::all_of(area2.begin(), area2.end(), [](std::uint8_t b) { return b == 1; }));
    }

    // The folders in this path do not exist, so the file cannot be created; the error must name
    // the file.
    void unwritableFileIsReportedAndLeftAlone()
    {
        std::array<std::uint8_t, 40> area1{};
        std::array<std::uint8_t, 20> area2{};
        QString error;
        QVERIFY(!configfile::SaveSetFile(dir.filePath("no/such/dir/x.QVX"), area1, area2, configfile::AllBytes(true), &error));
        QVERIFY(error.contains("x.QVX"));
    }

    void failedWriteIsReportedAndKeepsTheOldFile_data()
    {
        // Supplies the int column "step" used below, with one row for each step at which the
        // writer can be made to fail.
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
        // FailingFileWriter fails at the row's step. Whatever step fails, the original bytes must
        // stay on disk and the error must name the file.
        QVERIFY(!configfile::SaveSetFile(path, area1, area2, configfile::AllBytes(true), &error,
                                         FailingFileWriter(FailingFileWriter::Step(step))));
        QCOMPARE(readFile(path), original);
        QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
    }

    // A save on every kind of place: a device or pipe is refused, a full disk fails and
    // keeps the file, a file in a folder that may not be written gets the keys.
    void saveOnEveryPlace_data() { addSaveTargetRows(); }
    void saveOnEveryPlace()
    {
        std::array<std::uint8_t, 40> area1{};
        area1[0] = 7;
        std::array<std::uint8_t, 20> area2{};
        // The trial gives the file name, the content the file starts with, the save to run at each
        // place and the check the saved bytes must pass. That check expects SETDATA0 replaced by 7
        // in place and SETDATA1=0 added with the file's own LF endings, not CRLF.
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "reader.QVX", "[QV5SET]\nSETDATA0=1\n",
            [&](SaveTargetFolder &place, const QString &path) {
                QString error;
                const bool saved = place.Restricted(
                    [&] { return configfile::SaveSetFile(path, area1, area2, configfile::Area1(), &error); });
                return SaveReport(saved, error);
            },
            [](const QByteArray &bytes) { return bytes.startsWith("[QV5SET]\nSETDATA0=7\nSETDATA1=0\n"); }}));
    }

    void extensionRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "/tmp/reader1" << "/tmp/reader1.QVX";
        QTest::newRow("other") << "/tmp/reader1.txt" << "/tmp/reader1.QVX";
        QTest::newRow("same") << "/tmp/reader1.QVX" << "/tmp/reader1.QVX";
        QTest::newRow("lower case") << "/tmp/reader1.qvx" << "/tmp/reader1.qvx";
        QTest::newRow("mixed case") << "/tmp/reader1.Qvx" << "/tmp/reader1.Qvx";
        QTest::newRow("dot in folder") << "/tmp/a.b/reader" << "/tmp/a.b/reader.QVX";
    }
    // Any extension other than qvx (in any case) is replaced by .QVX, and a name without one gets
    // .QVX. A dot in a folder name is not taken as an extension.
    void extensionRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(configfile::WithQvxExtension(chosen), written);
        // The dump always uses the fixed name QV5RWConf.QVX in the given folder.
        QCOMPARE(configfile::DumpFileName("/opt/qv5"), QString("/opt/qv5/QV5RWConf.QVX"));
    }
};

// No GUI is needed: the code under test only reads and writes files.
QTEST_GUILESS_MAIN(ConfigFileTest)
#include "tst_configfile.moc"
