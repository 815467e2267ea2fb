#include "FailingFileWriter.h"
#include "SaveTargets.h"
#include "TestFiles.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/SystemLocale.h"
#include "platform/TickCount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs swap before the bytes are written, as another program might meanwhile.
class SwappingFileWriter : public platform::FileWriter {
public:
    explicit SwappingFileWriter(std::function<void()> swap) : swap_(std::move(swap)) {}
    bool Write(QFileDevice &file, const QByteArray &bytes, QString &reason) const override
    {
        swap_();
        return FileWriter::Write(file, bytes, reason);
    }

private:
    std::function<void()> swap_;
};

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

    void updateKeepsTheEncodingItWasReadIn_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file yet
        QTest::addColumn<bool>("cp932");
        const QString old = QString::fromUtf8("[S]\nK=出口\n");
        QTest::newRow("Shift-JIS file") << platform::EncodeCp932(old) << true;
        QTest::newRow("UTF-8 file") << old.toUtf8() << false;
        QTest::newRow("new file") << QByteArray() << false;
    }
    void updateKeepsTheEncodingItWasReadIn()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, cp932);
        const QString path = content.isNull() ? dir.filePath(QString("enc_%1.ini").arg(QTest::currentDataTag()))
                                              : fileWith(QString("enc_%1.ini").arg(QTest::currentDataTag()), content);
        IniFile ini(path);
        ini.WriteString("S", "K", QString::fromUtf8("出口"));
        ini.WriteString("S", "New", QString::fromUtf8("入／出"));
        QVERIFY(ini.UpdateFile());
        // A file keeps its line ends; a new one gets CR LF.
        const QString end = content.isNull() ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const QString expected = QString::fromUtf8("[S]%1K=出口%1New=入／出%1").arg(end);
        QCOMPARE(readFile(path), cp932 ? platform::EncodeCp932(expected) : expected.toUtf8());
    }

    // Bytes of a Shift-JIS file that are no valid character (a stray byte, a lead byte
    // without its trail byte, one in a section name) are written back as they were.
    void shiftJisFileKeepsBytesThatAreNoCharacter_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("stray byte in a value") << QByteArray("K=\x82\xa0\xff");
        QTest::newRow("lead byte at the end of a value") << QByteArray("K=\x82\xa0\x85");
        QTest::newRow("comment") << QByteArray("; \xa0\xa0\x82\xa0");
        QTest::newRow("section name ending in a lead byte") << QByteArray("[T\x8d ]");
        // EE 5D is a character whose usual bytes are others; after the stray EE they stay.
        QTest::newRow("lead byte before a character of two spellings") << QByteArray("K=\xee\xee\x5d");
    }
    void shiftJisFileKeepsBytesThatAreNoCharacter()
    {
        QFETCH(QByteArray, line);
        const QByteArray tail = "\r\n[U]\r\nX=\x82\xa0\r\n";
        IniFile ini(fileWith("stray.ini", "[S]\r\n" + line + tail));
        ini.WriteInteger("U", "New", 1);
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(ini.FileName()), "[S]\r\n" + line + tail + "New=1\r\n");
        QCOMPARE(IniFile(ini.FileName()).ReadString("U", "X", ""), QString::fromUtf8("あ"));
    }

    void failedWriteKeepsTheOldFileAndSaysWhy_data()
    {
        addFailingStepRows();
    }
    void failedWriteKeepsTheOldFileAndSaysWhy()
    {
        QFETCH(int, step);
        QTemporaryDir folder;
        const QString path = folder.filePath("full.ini");
        const QByteArray original = "[Option]\r\nComPort=3\r\n[ComDebug]\r\nPort=1\r\n";
        ::writeFile(path, original);
        IniFile ini(path);
        ini.WriteInteger("Option", "ComPort", 9);
        QString error;
        QVERIFY(!ini.UpdateFile(&error, FailingFileWriter(FailingFileWriter::Step(step))));
        QCOMPARE(readFile(path), original);
        QVERIFY2(error.contains(path) && error.contains("No space left on device"), qPrintable(error));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"full.ini"}); // nothing left behind
    }

    void appendAddsToTheEnd()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("log.csv");
        QVERIFY(platform::AppendToFile(path, "a,b\r\n").isEmpty()); // made when missing
        QVERIFY(platform::AppendToFile(path, "1,2\r\n").isEmpty());
        QCOMPARE(readFile(path), QByteArray("a,b\r\n1,2\r\n"));
    }

    void failedAppendLeavesNoPartOfTheRow_data()
    {
        addFailingStepRows();
    }
    void failedAppendLeavesNoPartOfTheRow()
    {
        QFETCH(int, step);
        QTemporaryDir folder;
        const QString path = folder.filePath("log.csv");
        ::writeFile(path, "a,b\r\n");
        const QString error = platform::AppendToFile(path, "123,456\r\n", FailingFileWriter(FailingFileWriter::Step(step)));
        QVERIFY2(error.contains(path) && error.contains("No space left on device"), qPrintable(error));
        QCOMPARE(readFile(path), QByteArray("a,b\r\n"));
    }

    // A write cut short by a file size limit names its cause, for both ways of writing, and
    // leaves the file as it was.
    void shortWriteNamesTheCause_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("append a row") << true;
        QTest::newRow("replace the file") << false;
    }
    void shortWriteNamesTheCause()
    {
        QFETCH(bool, append);
        QTemporaryDir folder;
        const QString path = folder.filePath("log.csv");
        ::writeFile(path, "a,b\r\n");
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const QByteArray row(200, 'x');
        const QString error = append ? platform::AppendToFile(path, row) : platform::ReplaceFile(path, row);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY2(error.contains(path) && error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QCOMPARE(readFile(path), QByteArray("a,b\r\n"));
    }

    // On a real full file system a row cut short says so.
    void rowCutShortByAFullDisk()
    {
        SmallTmpfs disk;
        if (!disk.Mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = disk.FilePath("log.csv");
        ::writeFile(path, "a,b\r\n");
        QVERIFY(disk.Fill(4096)); // one page free: the row fits in part
        const QString error = platform::AppendToFile(path, QByteArray(3 * 4096, 'y'));
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(readFile(path), QByteArray("a,b\r\n"));
    }

    void appendToAnUnwritablePathSaysWhich()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("missing/log.csv");
        const QString error = platform::AppendToFile(path, "x");
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    // A real full file system.
    void fullDiskKeepsTheOldFile()
    {
        SmallTmpfs disk;
        if (!disk.Mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = disk.FilePath("full.ini");
        const QByteArray original = "[Option]\r\nComPort=3\r\n";
        ::writeFile(path, original);
        QVERIFY(disk.Fill());
        IniFile ini(path);
        ini.WriteString("Option", "TagDataStr", QString(8192, QChar('z')));
        QString error;
        QVERIFY(!ini.UpdateFile(&error));
        QCOMPARE(readFile(path), original);
        QVERIFY(!error.isEmpty());
    }

    void updateKeepsPermissionsAndLinks()
    {
        const QString target = fileWith("target.ini", "[S]\nK=1\n");
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QFile::setPermissions(target, perms);
        const QString link = dir.filePath("link.ini");
        QVERIFY(QFile::link(target, link));
        IniFile ini(link);
        ini.WriteInteger("S", "K", 2);
        QVERIFY(ini.UpdateFile());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), QByteArray("[S]\nK=2\n"));
        QCOMPARE(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
    }

    // A replace and an append on every kind of place: a device or a pipe (also behind a
    // link) is refused and left as it is, a file in a folder that may not be written is
    // written where it is, and a full disk fails and leaves the file as it was.
    void replaceOnEveryPlace_data() { addSaveTargetRows(); }
    void replaceOnEveryPlace()
    {
        const QByteArray bytes = "[Option]\nComPort=9\n";
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "x.ini", "[Option]\nComPort=3\n; " + QByteArray(100, 'x') + "\n", // longer than the new bytes
            [&](SaveTargetFolder &place, const QString &path) {
                return place.Restricted([&] { return platform::ReplaceFile(path, bytes); });
            },
            [&](const QByteArray &now) { return now == bytes; }}));
    }

    void appendOnEveryPlace_data() { addSaveTargetRows(); }
    void appendOnEveryPlace()
    {
        const QByteArray row = QByteArray(5000, '1') + "\r\n";
        VERIFY_SAVE_ON_PLACE((SaveTrial{
            "log.csv", "a,b\r\n",
            [&](SaveTargetFolder &place, const QString &path) {
                return place.Restricted([&] { return platform::AppendToFile(path, row); });
            },
            [&](const QByteArray &now) { return now == "a,b\r\n" + row; }}));
    }

    // The save of a settings file named by a device or a pipe (also behind a link) never
    // opens it, not even to read it first: a serial line would see its modem lines change,
    // a writer waiting on the pipe would be let through.
    void settingsSaveOpensNoDeviceOrPipe_data() { addNoFileTargetRows(); }
    void settingsSaveOpensNoDeviceOrPipe()
    {
        VERIFY_SAVE_ON_PLACE((SaveTrial{"x.ini", {}, [](SaveTargetFolder &place, const QString &path) {
            return place.Restricted(
                [&] { return WriteIniKeys(path, [](IniFile &ini) { ini.WriteInteger("Option", "ComPort", 9); }); });
        }}));
    }

    // A pipe, a link to one or another file put in the file's place while the new bytes are
    // written is not replaced: the save fails and leaves it there.
    void replaceLeavesANodePutInItsPlaceMeanwhile_data()
    {
        QTest::addColumn<int>("put"); // what takes the file's name
        QTest::newRow("named pipe") << int(S_IFIFO);
        QTest::newRow("link to a named pipe") << int(S_IFLNK);
        QTest::newRow("another file") << int(S_IFREG);
    }
    void replaceLeavesANodePutInItsPlaceMeanwhile()
    {
        QFETCH(int, put);
        const QTemporaryDir folder; // of its own: the pipe stays when the save is right
        const QString path = folder.filePath("swapped.ini");
        ::writeFile(path, "[S]\nK=1\n");
        const QString pipe = folder.filePath("swapped.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString other = folder.filePath("other.ini");
        ::writeFile(other, "[S]\nK=3\n");
        const SwappingFileWriter writer([&] {
            QVERIFY(QFile::remove(path));
            QVERIFY(put == S_IFLNK ? QFile::link(pipe, path) : QFile::rename(put == S_IFIFO ? pipe : other, path));
        });
        const QString error = platform::ReplaceFile(path, "[S]\nK=2\n", writer);
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY2(int(st.st_mode & S_IFMT) == put, qPrintable(QString::number(st.st_mode, 8)));
        if (put == S_IFREG)
            QCOMPARE(readFile(path), QByteArray("[S]\nK=3\n"));
        QVERIFY2(!error.isEmpty(), "reported as saved");
        QVERIFY2(error.contains(path), qPrintable(error));
        const QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(names.size(), put == S_IFLNK ? 3 : 2); // the new bytes' file is gone
    }

    // A file mounted over its name (as a container mounts a settings file) cannot be renamed
    // over, but it can be written: it is written where it is.
    void replaceOfAMountedFileWritesItInPlace()
    {
        const QString path = fileWith("mounted.ini", "[S]\nK=1\n");
        const QString source = fileWith("mounted-source.ini", "[S]\nK=1\n");
        const QByteArray point = QFile::encodeName(path);
        if (::mount(QFile::encodeName(source).constData(), point.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no file can be mounted here (needs root)");
        const auto unmount = qScopeGuard([&] { ::umount2(point.constData(), MNT_DETACH); });
        const QString error = platform::ReplaceFile(path, "[S]\nK=2\n");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readFile(source), QByteArray("[S]\nK=2\n"));
    }

    // A file whose name is as long as a name may be is still replaced by a new file beside
    // it, not written in place.
    void replaceOfALongNameMakesANewFile()
    {
        const QString path = fileWith(QString(251, QLatin1Char('n')) + ".ini", "[S]\nK=1\n");
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        const QString error = platform::ReplaceFile(path, "[S]\nK=2\n");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(readFile(path), QByteArray("[S]\nK=2\n"));
    }

    // Links that lead round to each other are named as such by a save, an append and a read,
    // and stay as they are.
    void linkLoopIsNamedAsSuch()
    {
        const QTemporaryDir folder;
        const QString a = folder.filePath("a.ini");
        const QString b = folder.filePath("b.ini");
        QVERIFY(QFile::link(b, a) && QFile::link(a, b));
        const QString loop = QStringLiteral("シンボリックリンクが循環しています: %1").arg(a);
        QCOMPARE(platform::ReplaceFile(a, "[S]\nK=2\n"), loop);
        QCOMPARE(platform::AppendToFile(a, "1,2\r\n"), loop);
        QCOMPARE(platform::ReadSettingsFile(a).message, loop);
        QCOMPARE(QFile::symLinkTarget(a), b);
        QCOMPARE(QFile::symLinkTarget(b), a);
    }

    // Written in place, a write or flush that fails puts the old bytes back, whether the new
    // content is shorter or longer.
    void inPlaceWriteThatFailsPutsTheOldBytesBack_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("newSize");
        QTest::newRow("write, shorter") << int(FailingFileWriter::Step::Write) << 10;
        QTest::newRow("write, longer") << int(FailingFileWriter::Step::Write) << 9000;
        QTest::newRow("flush, shorter") << int(FailingFileWriter::Step::Flush) << 10;
        QTest::newRow("flush, longer") << int(FailingFileWriter::Step::Flush) << 9000;
    }
    void inPlaceWriteThatFailsPutsTheOldBytesBack()
    {
        QFETCH(int, step);
        QFETCH(int, newSize);
        SaveTargetFolder place{SaveTarget::FolderNotWritable};
        const QByteArray old = "[Option]\nComPort=3\n" + QByteArray(200, ';') + "\n";
        QVERIFY(place.Make("x.ini", old).isEmpty());
        const QString error = place.Restricted([&] {
            return platform::ReplaceFile(place.FilePath("x.ini"), QByteArray(newSize, 'n'),
                                         FailingFileWriter(FailingFileWriter::Step(step)));
        });
        QVERIFY2(error.contains("No space left on device") && error.contains(place.FilePath("x.ini")), qPrintable(error));
        QCOMPARE(readFile(place.FilePath("x.ini")), old);
        const QString changed = place.Changed();
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    // In place on a full disk: the room is reserved before a byte is written, so the file
    // stays whole.
    void inPlaceWriteOnAFullDiskLeavesTheFile()
    {
        SmallTmpfs disk;
        if (!disk.Mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = disk.FilePath("x.ini");
        const QByteArray old = "[Option]\nComPort=3\n";
        ::writeFile(path, old);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
        QVERIFY(disk.Fill());
        QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::Permissions(0x5555)));
        ::setfsuid(65534); // root: its file accesses are checked as another user's
        const QString error = platform::ReplaceFile(path, QByteArray(3 * 4096, 'n'));
        ::setfsuid(0);
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
        QCOMPARE(readFile(path), old);
    }

    // A file with another name (a hard link) is written in place, so both names see the new
    // bytes; a file owned by another user keeps its owner.
    void replaceKeepsHardLinksAndOwner()
    {
        const QString path = fileWith("linked.ini", "[S]\nK=1\n");
        const QString other = dir.filePath("other-name.ini");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        QVERIFY(platform::ReplaceFile(path, "[S]\nK=2\n").isEmpty());
        QCOMPARE(readFile(other), QByteArray("[S]\nK=2\n"));
        if (::geteuid() != 0)
            return;
        const QString owned = fileWith("owned.ini", "[S]\nK=1\n");
        QVERIFY(QFile::setPermissions(owned, QFileDevice::Permissions(0x6666)));
        QVERIFY(::chown(QFile::encodeName(owned).constData(), 65534, 65534) == 0);
        QVERIFY(platform::ReplaceFile(owned, "[S]\nK=2\n").isEmpty());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(owned).constData(), &st) == 0);
        QCOMPARE(int(st.st_uid), 65534);
        QCOMPARE(int(st.st_gid), 65534);
        QCOMPARE(readFile(owned), QByteArray("[S]\nK=2\n"));
    }

    // A key changed in a Shift-JIS file with LF line ends, blanks around "=", characters of
    // two spellings (ED 40 and FA 5C are the same character) and a key whose text reads as
    // the integer written: only the changed value's bytes differ.
    void unchangedLinesStayByteForByte()
    {
        const QByteArray before = "; \xED\x40 note\n[Option]\nComPort = 3 \nTagDataStr = \xED\x40\x82\xA0 \n"
                                  "TCPPort=03335\nInOutTitle\t=\t\xED\x40\n[\xED\x40]\nK=1";
        IniFile ini(fileWith("bytes.ini", before));
        ini.WriteInteger("Option", "ComPort", 9);
        ini.WriteString("Option", "TagDataStr", ini.ReadString("Option", "TagDataStr", ""));
        ini.WriteInteger("Option", "TCPPort", 3335);
        ini.WriteString("Option", "InOutTitle", ini.ReadString("Option", "InOutTitle", ""));
        QVERIFY(ini.UpdateFile());
        QByteArray after = before;
        after.replace("ComPort = 3 ", "ComPort = 9 ");
        QCOMPARE(readFile(ini.FileName()).toHex(' '), after.toHex(' '));
        // A key added after a last line without a line end: that line gets one of the file's kind.
        ini.WriteInteger(QString(QChar(0x7E8A)), "New", 2); // the section [ED 40]
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(ini.FileName()).toHex(' '), QByteArray(after + "\nNew=2\n").toHex(' '));
    }

    void updateOfUnwritablePathFails()
    {
        IniFile ini(dir.filePath("no/such/folder/x.ini"));
        ini.WriteInteger("S", "K", 1);
        QVERIFY(!ini.UpdateFile());
    }

    // A byte-order mark is one only at the start of the file; a save then a load gives back
    // the same keys and values.
    void byteOrderMarkOnlyAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("keys"); // of section "S"; the first line is before any section
        QTest::addColumn<QString>("firstLine");
        const QString mark(QChar(0xFEFF));
        QTest::newRow("mark at the start") << QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\n") << QStringList{"A"} << "[S]";
        QTest::newRow("CR, then a mark") << QByteArray("\r\xEF\xBB\xBF=") << QStringList{} << QString("\r" + mark + "=");
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFK=2\r\n[S]\r\nA=1\r\n") << QStringList{"A"}
                                   << QString(mark + "K=2");
    }
    void byteOrderMarkOnlyAtTheStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, keys);
        QFETCH(QString, firstLine);
        IniFile ini(fileWith(QStringLiteral("bom_%1.ini").arg(QTest::currentDataTag()), content));
        QCOMPARE(ini.SectionKeys("S"), keys);
        QVERIFY(ini.UpdateFile());
        const IniFile again(ini.FileName());
        QCOMPARE(again.ToText(), ini.ToText());
        QCOMPARE(again.SectionKeys("S"), keys);
        QString text = again.ToText();
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QCOMPARE(text.left(firstLine.size()), firstLine);
    }

    // A file far larger than any settings file is not read and not written over.
    void hugeFileIsRefusedBeforeReading()
    {
        const QByteArray original = "[Option]\r\nComPort=3\r\n" + QByteArray(10 * 1024 * 1024, ';');
        const QString path = fileWith("huge.ini", original);
        const IniFile ini(path);
        QVERIFY2(ini.LoadError().startsWith(QStringLiteral("ファイルが大きすぎます")), qPrintable(ini.LoadError()));
        QVERIFY(ini.LoadError().endsWith(path));
        QCOMPARE(ini.ReadInteger("Option", "ComPort", 1), 1);
        const QString error = WriteIniKeys(path, [](IniFile &i) { i.WriteInteger("Option", "ComPort", 5); });
        QCOMPARE(error, ini.LoadError());
        QCOMPARE(readFile(path), original);
    }

    // A read-only settings file is left alone by a save, also for root.
    void readOnlyFileIsNotReplaced()
    {
        const QByteArray original = "[Option]\r\nComPort=3\r\n";
        const QString path = fileWith("readonly.ini", original);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        IniFile ini(path);
        ini.WriteInteger("Option", "ComPort", 5);
        QString error;
        QVERIFY(!ini.UpdateFile(&error));
        QCOMPARE(error, QStringLiteral("%1 に書き込めません (書き込みが許可されていません)").arg(path));
        QCOMPARE(readFile(path), original);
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
