#pragma once
// Test helper: types a key script into a widget with QTest key events (press and release).
//
//   qv5test::Keys(edit, "{Home}12{BS}{CtrlV}");
//
// Plain characters are typed as they are (any Unicode character). Named keys in braces:
// {BS} {Del} {Ins} {Left} {Right} {Up} {Down} {Home} {End} {Enter} {Tab} {Esc}
// {CtrlA} {CtrlC} {CtrlV} {CtrlX} {CtrlZ} {ShiftIns} {ShiftDel}.
// An unknown name fails the current test.

#include <QString>

class QWidget;

namespace qv5test {

void Keys(QWidget *widget, const QString &script);

} // namespace qv5test
