#pragma once
// Test helper: pictures of widgets for a look as a user has them, written only when asked.
//
//   QVERIFY(qv5test::Screenshot(dialog, "TInputIntDlg"));
//
// The widget is grabbed every time (an empty picture fails); with QV5_SCREENSHOT_DIR set,
// the picture is saved there as <name>.png and its path printed.

#include <QString>

class QWidget;

namespace qv5test {

bool Screenshot(QWidget *widget, const QString &name);

// What the screen shows of the widget equals a fresh paint of all of it: no change was
// left unpainted.
bool ScreenShowsAllOf(QWidget *widget);

} // namespace qv5test
