#include "controls/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

void TWheelGuard::Install(QCoreApplication &app)
{
    if (!app.findChild<TWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new TWheelGuard(&app));
}

bool TWheelGuard::StepsByWheel(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

bool TWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Polish) {
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    // The value control the wheel is over: the widget or one of its parents in its window
    // (a spin edit's text field passes the wheel on to the spin edit).
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!StepsByWheel(w))
            continue;
        if (w->hasFocus())
            return false;
        event->ignore(); // on to the parent, not into the control
        return true;
    }
    return false;
}
