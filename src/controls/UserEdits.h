#pragma once
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Calls touched each time the user picks, clicks or types in control (radio group, combo box,
// check box, spin edit or line edit), also when the value stays what it was. Programmatic
// changes do not count. The connection ends with context.
void WatchUserEdits(QWidget *control, QObject *context, std::function<void()> touched);

// What control shows, as text: item index, check state or edit text.
QString ShownState(const QWidget *control);
