// The page control: hidden pages out of reach by every means, every shown page reachable
// by mouse and keyboard, and the tabs in one row up to a limit, the arrows beyond it.
#include "controls/PageControl.h"
#include "PageReach.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

class PageControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyShownPagesAreReached_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<int>("current");
        QTest::newRow("last hidden") << 7 << QList<int>{6} << 0;
        QTest::newRow("middle hidden") << 7 << QList<int>{2} << 0;
        QTest::newRow("first two hidden") << 7 << QList<int>{0, 1} << 3;
        QTest::newRow("current page hidden") << 7 << QList<int>{4, 6} << 4;
        QTest::newRow("none hidden") << 7 << QList<int>{} << 0;
        // More tabs than a row holds: the arrows step through the pages.
        QTest::newRow("arrows, last three hidden") << 16 << QList<int>{13, 14, 15} << 0;
        QTest::newRow("arrows, none hidden") << 16 << QList<int>{} << 0;
    }
    void onlyShownPagesAreReached()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, hidden);
        QFETCH(int, current);
        QWidget window;
        auto *pages = new TPageControl(&window);
        (new QVBoxLayout(&window))->addWidget(pages);
        for (int i = 1; i <= count; ++i)
            pages->addTab(new QLabel(QStringLiteral("page %1").arg(i)), QStringLiteral("メモリースイッチ%1").arg(i));
        pages->setCurrentIndex(current);
        for (int i : hidden)
            pages->SetPageVisible(i, false);
        QVERIFY(pages->isTabVisible(pages->currentIndex()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int tabsWidth = pages->tabBar()->sizeHint().width();
        QCOMPARE(pages->tabBar()->width() >= tabsWidth, tabsWidth <= 1000); // all tabs in a row, up to a limit
        const QStringList problems = qv5test::PageReachProblems(pages);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void aPageShownAgainIsReached()
    {
        QWidget window;
        auto *pages = new TPageControl(&window);
        (new QVBoxLayout(&window))->addWidget(pages);
        for (const char *caption : {"ブザー／ＬＥＤ制御", "パネルＬＥＤ／リレー制御", "汎用I/O"})
            pages->addTab(new QLabel(QString::fromUtf8(caption)), QString::fromUtf8(caption));
        pages->SetPageVisible(2, false);
        pages->SetPageVisible(2, true);
        QVERIFY(pages->IsPageReachable(2));
        const QStringList problems = qv5test::PageReachProblems(pages);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

QTEST_MAIN(PageControlTest)
#include "tst_pagecontrol.moc"
