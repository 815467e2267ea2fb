#include "controls/PageControl.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Widest row of tabs before the scroll arrows take over.
constexpr int kMaxTabRowWidth = 1000;

// The tab bar's own key, wheel and arrow steps would land on hidden tabs, and its arrows
// grey out when the last tab is hidden: these go to the next reachable page instead.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(TPageControl *pages) : QTabBar(pages), pages_(pages)
    {
        connect(this, &QTabBar::currentChanged, this, &PageTabBar::updateArrows);
    }

    // As wide as every tab needs, up to the widest row; then the arrows show.
    QSize minimumSizeHint() const override
    {
        const QSize all = sizeHint();
        return {std::min(all.width(), kMaxTabRowWidth), all.height()};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
            event->ignore();
            return;
        }
        const bool forward = (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
        moveBy(forward ? 1 : -1);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (delta != 0)
            moveBy(delta > 0 ? -1 : 1);
        event->accept();
    }

    void tabLayoutChange() override
    {
        QTabBar::tabLayoutChange();
        takeArrows();
        updateArrows();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QTabBar::resizeEvent(event);
        updateArrows();
    }

private:
    void moveBy(int step)
    {
        const int next = pages_->NextReachablePage(currentIndex(), step, false);
        if (next >= 0)
            setCurrentIndex(next);
    }

    // The arrows step to the previous or next reachable page, which scrolls its tab into view.
    void takeArrows()
    {
        for (QToolButton *arrow : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (arrow->property("pageStep").isValid())
                continue;
            const int step = arrow->arrowType() == Qt::LeftArrow || arrow->arrowType() == Qt::UpArrow ? -1 : 1;
            arrow->setProperty("pageStep", step);
            disconnect(arrow, nullptr, this, nullptr);
            connect(arrow, &QToolButton::clicked, this, [this, step] { moveBy(step); });
        }
    }

    void updateArrows()
    {
        for (QToolButton *arrow : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (const QVariant step = arrow->property("pageStep"); step.isValid())
                arrow->setEnabled(pages_->NextReachablePage(currentIndex(), step.toInt(), false) >= 0);
    }

    TPageControl *pages_;
};

} // namespace

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    setElideMode(Qt::ElideNone);
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::keepOffHiddenPage);
}

void TPageControl::SetPageVisible(int index, bool visible)
{
    setTabVisible(index, visible);
    keepOffHiddenPage(currentIndex());
}

bool TPageControl::IsPageReachable(int index) const
{
    return index >= 0 && index < count() && isTabVisible(index) && isTabEnabled(index);
}

int TPageControl::NextReachablePage(int index, int step, bool wrap) const
{
    const int n = count();
    for (int i = 1; i < n; ++i) {
        int page = index + step * i;
        if (wrap)
            page = (page % n + n) % n;
        else if (page < 0 || page >= n)
            return -1;
        if (IsPageReachable(page))
            return page;
    }
    return -1;
}

void TPageControl::keyPressEvent(QKeyEvent *event)
{
    const bool ctrlTab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier);
    if (!ctrlTab) {
        QTabWidget::keyPressEvent(event);
        return;
    }
    const int step = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    const int next = NextReachablePage(currentIndex(), step, true);
    if (next >= 0)
        setCurrentIndex(next);
}

// A hidden page never stays current: the nearest shown page after it, else before it.
void TPageControl::keepOffHiddenPage(int index)
{
    if (index < 0 || isTabVisible(index))
        return;
    int next = NextReachablePage(index, 1, false);
    if (next < 0)
        next = NextReachablePage(index, -1, false);
    if (next >= 0)
        setCurrentIndex(next);
}
