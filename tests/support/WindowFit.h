#pragma once
// Test helper: whether a window as sized fits the smallest screen the program is made for,
// 1366×768, with what a window manager adds (title bar and frame), and is wide enough for
// its whole title in the title bar.
//
//   QCOMPARE(qv5test::WindowMisfit(dialog), QString());

#include "dialogs/ValueDialog.h"

#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QWidget>

namespace qv5test {

constexpr QSize kSmallScreen(1366, 768);
constexpr int kTitleBarHeight = 32;
constexpr int kWindowFrame = 8;

// "" when the window fits; else what is wrong.
inline QString WindowMisfit(QWidget *w)
{
    const QSize size = w->size().expandedTo(w->minimumSizeHint());
    if (size.width() + kWindowFrame > kSmallScreen.width()
        || size.height() + kTitleBarHeight + kWindowFrame > kSmallScreen.height())
        return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
    const int titleWidth = TitleBarWidth(*w);
    if (size.width() < titleWidth && !qobject_cast<QMessageBox *>(w)) // a message box is sized by Qt
        return QStringLiteral("title needs %1 px, window %2").arg(titleWidth).arg(size.width());
    return {};
}

} // namespace qv5test
