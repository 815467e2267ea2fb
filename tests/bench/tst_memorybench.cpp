// The memory bench runs each case in a process of its own; a case that fails ends the bench
// with a failure that names the case and gives its message.
#include <QProcess>
#include <QtTest>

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

    // A flood case whose peer cannot start (the bench called under a name that is no program,
    // so that starting itself as the peer fails) fails with a message instead of waiting for
    // a connection that never comes or reporting a flood that never ran.
    void floodCaseWithoutItsPeerFails()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess bench;
        bench.setProcessEnvironment(environment);
        bench.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(R"(exec -a no-such-program "$0" log)"),
                                             QStringLiteral(MEMORY_BENCH_PATH)});
        const bool finished = bench.waitForFinished(60000);
        if (!finished) {
            bench.kill();
            bench.waitForFinished();
        }
        const QString errors = QString::fromLocal8Bit(bench.readAllStandardError());
        QVERIFY2(finished, "still waiting for its peer after a minute");
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), 1);
        QVERIFY2(!errors.trimmed().isEmpty(), "no message");
    }
};

QTEST_MAIN(MemoryBenchTest)
#include "tst_memorybench.moc"
