#pragma once
#include <QTabWidget>

// Pages with tabs, any of which can be hidden. A hidden page is out of reach by every means
// (mouse, arrow keys on the tab bar, Ctrl+Tab, the wheel, setCurrentIndex). The control is
// as wide as its tabs' texts need up to a limit; beyond it the tab bar's arrows step from
// page to page.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);

    // Shows or hides the tab of page index; hiding the current page moves to a shown one.
    void SetPageVisible(int index, bool visible);
    // A page the user can reach: its tab is shown and enabled.
    bool IsPageReachable(int index) const;
    // The next reachable page from index in direction step (+1 or -1), or -1; wrap goes
    // round the ends.
    int NextReachablePage(int index, int step, bool wrap) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void keepOffHiddenPage(int index);
};
