// The memory bench runs each case in a process of its own; a case that fails ends the bench
// with a failure that names the case and gives its message.
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class MemoryBenchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No case can start on a platform that does not exist: the first case ends the bench.
    void failingCaseFailsTheBench()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        QProcess bench;
        bench.setProcessEnvironment(environment);
        bench.start(QStringLiteral(MEMORY_BENCH_PATH), {});
        QVERIFY(bench.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(bench.readAllStandardError());
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), 1);
        QVERIFY2(errors.contains(QStringLiteral("case \"log\"")) && errors.contains(QStringLiteral("no-such-platform")),
                 qPrintable(errors));
    }

    // A flood case whose peer cannot start fails with a message instead of waiting for a
    // connection that never comes or reporting a flood that never ran. The bench runs from a
    // program file removed once started (as a rebuild replaces it), so that it cannot start
    // itself again as the peer.
    void floodCaseWithoutItsPeerFails()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("memory_bench"));
        QVERIFY(QFile::copy(QStringLiteral(MEMORY_BENCH_PATH), copy));
        const int program = ::open(QFile::encodeName(copy).constData(), O_RDONLY); // the bench inherits it
        QVERIFY(program >= 0);
        const auto closeProgram = qScopeGuard([program] { ::close(program); });
        QVERIFY(QFile::remove(copy));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess bench;
        bench.setProcessEnvironment(environment);
        bench.start(QStringLiteral("/proc/self/fd/%1").arg(program), {QStringLiteral("log")});
        QVERIFY2(bench.waitForStarted(), qPrintable(bench.errorString()));
        const bool finished = bench.waitForFinished(60000);
        if (!finished) {
            bench.kill();
            bench.waitForFinished();
        }
        const QString errors = QString::fromLocal8Bit(bench.readAllStandardError());
        QVERIFY2(finished, "still waiting for its peer after a minute");
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), 1);
        QVERIFY2(errors.contains(QStringLiteral("peer")), qPrintable(errors));
    }
};

QTEST_MAIN(MemoryBenchTest)
#include "tst_memorybench.moc"
