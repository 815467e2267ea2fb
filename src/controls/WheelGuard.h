#pragma once
#include <QObject>

class QCoreApplication;
class QWidget;

// The mouse wheel changes only the value control that has the keyboard focus. Over a spin
// edit, combo box or slider without the focus the wheel changes nothing and goes on to the
// control's parent (a scroll area around it scrolls); no widget takes the focus by the wheel.
// One guard serves every window of the application.
class TWheelGuard : public QObject {
    Q_OBJECT
public:
    // Puts a guard on app unless it has one.
    static void Install(QCoreApplication &app);
    // A control whose value the wheel steps (spin edits, combo boxes, sliders; not scroll bars).
    static bool StepsByWheel(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TWheelGuard(QObject *parent) : QObject(parent) {}
};
