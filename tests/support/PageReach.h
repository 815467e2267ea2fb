#pragma once
// Test helper: which pages of a page control a user reaches, and how. Every shown page must
// be reachable by the mouse (its tab, or the tab bar's arrows first), by the arrow keys on the
// tab bar, by Ctrl+Tab and by the wheel; no hidden page may ever become the current one,
// whatever the user or the program does.
//
//   QVERIFY2(qv5test::PageReachProblems(dialog.PageControl1).isEmpty(), ...);

#include "controls/PageControl.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace qv5test {

inline QStringList PageReachProblems(TPageControl *pages)
{
    QStringList problems;
    QWidget *window = pages->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window))
        return {QStringLiteral("window not shown")};
    QTabBar *bar = pages->tabBar();
    QList<int> shown;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            shown.append(i);
    const auto name = [pages](int i) { return pages->tabText(i); };
    QSignalSpy changes(pages, &QTabWidget::currentChanged);
    const auto hiddenVisits = [&] {
        for (const QList<QVariant> &change : changes)
            if (!pages->isTabVisible(change.value(0).toInt()))
                problems.append(QStringLiteral("hidden page %1 became current").arg(name(change.value(0).toInt())));
        changes.clear();
    };

    // The mouse: each shown tab is clicked once it is in view, the tab bar's arrows clicked
    // until it is; the tab bar lies inside the window.
    const QRect barInWindow(bar->mapTo(window, QPoint(0, 0)), bar->size());
    if (!QRect(QPoint(0, 0), window->size()).contains(barInWindow))
        problems.append(QStringLiteral("the tab bar reaches beyond the window"));
    QToolButton *arrowBack = nullptr;
    QToolButton *arrowForward = nullptr;
    QRect inView = bar->rect();
    for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
        if (!arrow->isVisible())
            continue;
        (arrow->arrowType() == Qt::LeftArrow ? arrowBack : arrowForward) = arrow;
        if (arrow->geometry().center().x() > bar->width() / 2)
            inView.setRight(std::min(inView.right(), arrow->geometry().left() - 1));
        else
            inView.setLeft(std::max(inView.left(), arrow->geometry().right() + 1));
    }
    for (int i : shown) {
        for (int tries = 0; tries <= pages->count() && !inView.contains(bar->tabRect(i)); ++tries) {
            QToolButton *arrow = bar->tabRect(i).left() < inView.left() ? arrowBack : arrowForward;
            if (!arrow || !arrow->isEnabled())
                break;
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
        if (!inView.contains(bar->tabRect(i))) {
            problems.append(QStringLiteral("tab %1 cannot be brought into view").arg(name(i)));
            continue;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        if (pages->currentIndex() != i)
            problems.append(QStringLiteral("a click does not reach %1").arg(name(i)));
    }
    hiddenVisits();

    // The arrow keys on the tab bar, to the end and back; Ctrl+Tab round; the wheel.
    const auto walk = [&](const QString &how, const std::function<void()> &step, const QList<int> &expected) {
        QList<int> visited{pages->currentIndex()};
        for (int n = 0; n < pages->count() + 1; ++n) {
            step();
            visited.append(pages->currentIndex());
        }
        QList<int> distinct;
        for (int i : visited)
            if (distinct.isEmpty() || distinct.last() != i)
                distinct.append(i);
        if (distinct.mid(0, expected.size()) != expected) {
            QStringList names;
            for (int i : distinct)
                names.append(name(i));
            problems.append(QStringLiteral("%1 visits %2").arg(how, names.join(QLatin1Char(','))));
        }
        hiddenVisits();
    };
    QList<int> backwards(shown.rbegin(), shown.rend());
    pages->setCurrentIndex(shown.first());
    bar->setFocus();
    walk(QStringLiteral("Right"), [bar] { QTest::keyClick(bar, Qt::Key_Right); }, shown);
    walk(QStringLiteral("Left"), [bar] { QTest::keyClick(bar, Qt::Key_Left); }, backwards);
    QList<int> round = shown;
    round.append(shown.first());
    walk(QStringLiteral("Ctrl+Tab"), [pages] { QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier); }, round);
    pages->setCurrentIndex(shown.first());
    const auto wheelDown = [bar] {
        const QPointF at = bar->rect().center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
    };
    walk(QStringLiteral("the wheel"), wheelDown, shown);

    // The program: a hidden page asked for directly does not stay current.
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        if (!pages->isTabVisible(pages->currentIndex()))
            problems.append(QStringLiteral("hidden page %1 shown by the program").arg(name(i)));
    }
    changes.clear();
    return problems;
}

} // namespace qv5test
