#include "controls/PageControl.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// The tab bar's own key and wheel steps would land on hidden tabs: these go to the next
// reachable page instead.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(TPageControl *pages) : QTabBar(pages), pages_(pages) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool vertical = shape() == RoundedWest || shape() == RoundedEast || shape() == TriangularWest
            || shape() == TriangularEast;
        const int back = vertical ? Qt::Key_Up : Qt::Key_Left;
        const int forward = vertical ? Qt::Key_Down : Qt::Key_Right;
        if (event->key() != back && event->key() != forward) {
            event->ignore();
            return;
        }
        const int step = (event->key() == forward) == (layoutDirection() == Qt::LeftToRight || vertical) ? 1 : -1;
        moveBy(step);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (delta != 0)
            moveBy(delta > 0 ? -1 : 1);
        event->accept();
    }

private:
    void moveBy(int step)
    {
        const int next = pages_->NextReachablePage(currentIndex(), step, false);
        if (next >= 0)
            setCurrentIndex(next);
    }

    TPageControl *pages_;
};

} // namespace

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    setUsesScrollButtons(false);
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
