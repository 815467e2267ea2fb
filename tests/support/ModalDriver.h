#pragma once
// Test helper: drives modal dialogs, message boxes and pop-up menus.
//
// A dialog shown with exec() (or a QMessageBox, or a menu's exec()) blocks the test until it
// closes, so the test queues steps first. Each step waits, up to its time-out, for the next
// modal widget (or pop-up menu) it has not handled yet to show and become the active window,
// and runs on it from inside that widget's event loop. Steps run in the order they were
// queued; a step may queue more.
//
//   qv5test::ModalDriver driver;
//   driver.Next([](qv5test::ModalDialog &d) {
//       d.SetValue("IntEd", 42); // a field by objectName
//       d.PressOk();             // clicks "OKBtn" like a user (the focus moves first)
//   });
//   QCOMPARE(dialog.exec(), 1);
//   QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
//
// ModalDialog, the handle a step gets:
//   Widget()                   the modal widget
//   Find<T>(name)              a child by objectName (nullptr when missing)
//   SetText(name, text)        "Text" property (TIntEdit, TFmtEdit), QLineEdit, QComboBox
//   SetValue(name, value)      "Value" / "ItemIndex" property, QSpinBox, check box, combo index
//   Type(name, keys)           focuses the field, selects its text and types a key script
//                              (see KeyScript.h)
//   Text(name)                 "Text" property, QLineEdit, QLabel, button, combo text
//   Press(name)                clicks a button by objectName
//   PressOk(), PressCancel()   "OKBtn" / "CancelBtn", else the accept / reject button of a
//                              QMessageBox or QDialogButtonBox (PressCancel falls back to Escape)
//   MessageText()              the text of a QMessageBox
// Each of them records a test failure (and returns false) when the widget is missing.
// A step that fails the test hides its widget, so exec() returns and the test can end; so
// does a widget still open a time-out after the last step (that fails the test too).
//
// Menus: driver.NextMenu([](QMenu &menu) { qv5test::Choose(menu, "edit-paste"); });
// A widget's context menu: qv5test::WithContextMenu(edit, [](QMenu &menu) { ... });
// Controls: qv5test::FocusIn(window, field) shows the window, activates it and focuses field.

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

class QAction;
class QMenu;
class QTimer;

namespace qv5test {

class ModalDialog {
public:
    explicit ModalDialog(QWidget *widget)
        : widget_(widget)
    {
    }

    QWidget *Widget() const { return widget_; }
    template <typename T = QWidget>
    T *Find(const QString &name) const
    {
        return widget_->findChild<T *>(name);
    }

    bool SetText(const QString &name, const QString &text);
    bool SetValue(const QString &name, qint64 value);
    bool Type(const QString &name, const QString &keys);
    QString Text(const QString &name) const;
    bool Press(const QString &name);
    bool PressOk();
    bool PressCancel();
    QString MessageText() const;

private:
    QWidget *Field(const QString &name) const;

    QWidget *widget_;
};

class ModalDriver : public QObject {
    Q_OBJECT

public:
    using Step = std::function<void(ModalDialog &)>;
    using MenuStep = std::function<void(QMenu &)>;

    explicit ModalDriver(QObject *parent = nullptr);
    ~ModalDriver() override;

    // Runs step on the next modal widget that shows and is active within timeoutMs.
    void Next(Step step, int timeoutMs = 5000);
    // Runs on the next message box: keeps its text in *text and presses its OK or Yes button
    // (its No or Cancel button when accept is false).
    void NextMessage(QString *text, bool accept = true, int timeoutMs = 5000);
    // Runs step on the next pop-up menu that shows and is active within timeoutMs.
    void NextMenu(MenuStep step, int timeoutMs = 5000);
    // Waits until every queued step ran; false on a time-out (see Failure()).
    bool WaitDone(int timeoutMs = 5000);
    QString Failure() const { return failure_; }

private:
    struct Pending {
        Step dialogStep;
        MenuStep menuStep;
        int timeoutMs;
        QDeadlineTimer deadline;
        bool started = false;
    };

    void Poll();
    void Run(Pending pending, QWidget *widget);
    void CheckLeftOpen();

    std::deque<Pending> pending_;
    QPointer<QWidget> handled_;
    QDeadlineTimer leftOpen_;
    QString failure_;
    QTimer *timer_;
};

// The action of menu whose objectName (or text without '&' and shortcut) is name.
QAction *FindAction(QMenu &menu, const QString &name);
// Chooses that action as a user does (highlight, Enter); false when missing or disabled.
bool Choose(QMenu &menu, const QString &name);

// Opens widget's context menu as the Menu key does and runs step on it; false on a time-out.
bool WithContextMenu(QWidget *widget, const ModalDriver::MenuStep &step);

// Shows window, waits until it is active and gives field the focus as Tab does.
bool FocusIn(QWidget *window, QWidget *field);

} // namespace qv5test
