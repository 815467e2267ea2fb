/*
 * Drives modal widgets and pop-up menus from a test. ModalDriver keeps a queue of steps and a
 * timer whose Poll waits for the front step's widget to show and hold the focus window. Run then
 * calls the step with a ModalDialog wrapper or the QMenu. ModalDialog finds fields by objectName
 * and prefers a declared property over known widget types; it presses buttons with real mouse
 * clicks and reports problems through QTest::qFail. Once the queue is empty, CheckLeftOpen fails a
 * widget still open after the last step's time-out.
 */
#include "ModalDriver.h"

#include "KeyScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

namespace qv5test {
namespace {

constexpr int kPollMs = 5;

bool Fail(const QString &message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return false;
}

bool HasProperty(const QWidget *widget, const char *name)
{
    // Only properties declared in the meta-object count; dynamic properties are not found.
    return widget->metaObject()->indexOfProperty(name) >= 0;
}

// Where a click presses the button: a check box or radio button on its box (its row may be
// wider than its label, and only the box and the label take a click), another in its middle.
QPoint ClickPoint(const QAbstractButton *button)
{
    const bool radio = qobject_cast<const QRadioButton *>(button);
    if (!radio && !qobject_cast<const QCheckBox *>(button))
        return button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()
        ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button)
        .center();
}

bool Click(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return Fail(QStringLiteral("no visible, enabled button to press"));
    QTest::mouseClick(button, Qt::LeftButton, {}, ClickPoint(button));
    return true;
}

QAbstractButton *MessageBoxButton(QWidget *widget, bool accept)
{
    auto *box = qobject_cast<QMessageBox *>(widget);
    if (!box)
        return nullptr;
    // The first button in buttons() order with an accepting role (Accept, Yes) or a rejecting role
    // (Reject, No) wins. With none, the default or escape button is used, and it may be null.
    for (QAbstractButton *button : box->buttons()) {
        const QMessageBox::ButtonRole role = box->buttonRole(button);
        const bool wanted = accept ? (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole)
                                   : (role == QMessageBox::RejectRole || role == QMessageBox::NoRole);
        if (wanted)
            return button;
    }
    return accept ? box->defaultButton() : box->escapeButton();
}

QAbstractButton *ButtonBoxButton(QWidget *widget, bool accept)
{
    // Every QDialogButtonBox below the widget is searched, and only AcceptRole or RejectRole match
    // here.
    for (QDialogButtonBox *box : widget->findChildren<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons()) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
            if (role == (accept ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole))
                return button;
        }
    }
    return nullptr;
}

// widget when it is on screen and the window system has made it the focus window, as a user
// finds it. Its activation is queued when it shows; a step run before it arrives would act on
// a widget without keyboard focus, and closing the widget then leaves that activation to come
// late, taking the focus from the window the widget came from.
QWidget *ShownAndActive(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->windowHandle())
        return nullptr;
    return QGuiApplication::focusWindow() == widget->windowHandle() ? widget : nullptr;
}

QString PlainText(QString text)
{
    // Keeps the text before the first tab, where a shortcut follows, then drops each '&':
    // "&Paste\tCtrl+V" becomes "Paste".
    text = text.section(u'\t', 0, 0);
    return text.remove(u'&');
}

} // namespace

// ---- ModalDialog ---------------------------------------------------------------------------

QWidget *ModalDialog::Field(const QString &name) const
{
    QWidget *field = widget_->findChild<QWidget *>(name);
    if (!field)
        Fail(QStringLiteral("no field '%1' in %2").arg(name, widget_->objectName()));
    return field;
}

bool ModalDialog::SetText(const QString &name, const QString &text)
{
    QWidget *field = Field(name);
    if (!field)
        return false;
    // A declared "Text" property wins over the widget type, and setProperty's result is returned.
    if (HasProperty(field, "Text"))
        return field->setProperty("Text", text);
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setText(text);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        combo->setCurrentText(text);
        return true;
    }
    return Fail(QStringLiteral("field '%1' takes no text").arg(name));
}

bool ModalDialog::SetValue(const QString &name, qint64 value)
{
    QWidget *field = Field(name);
    if (!field)
        return false;
    // "Value" is tried before "ItemIndex", and the value is cast to int for each setter.
    for (const char *property : {"Value", "ItemIndex"}) {
        if (HasProperty(field, property))
            return field->setProperty(property, int(value));
    }
    if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        spin->setValue(int(value));
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(field); button && button->isCheckable()) {
        button->setChecked(value != 0);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        combo->setCurrentIndex(int(value));
        return true;
    }
    return Fail(QStringLiteral("field '%1' takes no value").arg(name));
}

bool ModalDialog::Type(const QString &name, const QString &keys)
{
    QWidget *field = Field(name);
    if (!field || !FocusIn(widget_, field))
        return Fail(QStringLiteral("field '%1' takes no focus").arg(name));
    // selectAll is invoked by name, so where the field has that slot, the typed keys replace its
    // whole text.
    QMetaObject::invokeMethod(field, "selectAll");
    Keys(field, keys);
    return true;
}

QString ModalDialog::Text(const QString &name) const
{
    QWidget *field = Field(name);
    if (!field)
        return {};
    if (HasProperty(field, "Text"))
        return field->property("Text").toString();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(field))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(field))
        return button->text();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    Fail(QStringLiteral("field '%1' has no text").arg(name));
    return {};
}

bool ModalDialog::Press(const QString &name)
{
    auto *button = widget_->findChild<QAbstractButton *>(name);
    if (!button)
        return Fail(QStringLiteral("no button '%1'").arg(name));
    return Click(button);
}

bool ModalDialog::PressOk()
{
    QAbstractButton *button = widget_->findChild<QAbstractButton *>(QStringLiteral("OKBtn"));
    if (!button)
        button = MessageBoxButton(widget_, true);
    if (!button)
        button = ButtonBoxButton(widget_, true);
    return Click(button);
}

bool ModalDialog::PressCancel()
{
    QAbstractButton *button = widget_->findChild<QAbstractButton *>(QStringLiteral("CancelBtn"));
    if (!button)
        button = MessageBoxButton(widget_, false);
    if (!button)
        button = ButtonBoxButton(widget_, false);
    // With no cancel button found, Escape is sent and true is returned, whatever the widget does
    // with the key.
    if (button)
        return Click(button);
    QTest::keyClick(widget_, Qt::Key_Escape);
    return true;
}

QString ModalDialog::MessageText() const
{
    auto *box = qobject_cast<QMessageBox *>(widget_);
    if (!box) {
        Fail(QStringLiteral("the modal widget is no message box"));
        return {};
    }
    return box->text();
}

// ---- ModalDriver ---------------------------------------------------------------------------

ModalDriver::ModalDriver(QObject *parent)
    : QObject(parent)
    , timer_(new QTimer(this))
{
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &ModalDriver::Poll);
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::Next(Step step, int timeoutMs)
{
    // Each push restarts the timer, since polling stops once nothing is queued or left open.
    pending_.push_back(Pending{std::move(step), {}, timeoutMs, {}});
    timer_->start();
}

void ModalDriver::NextMessage(QString *text, bool accept, int timeoutMs)
{
    Next(
        [text, accept](ModalDialog &d) {
            *text = d.MessageText();
            accept ? d.PressOk() : d.PressCancel();
        },
        timeoutMs);
}

void ModalDriver::NextMenu(MenuStep step, int timeoutMs)
{
    pending_.push_back(Pending{{}, std::move(step), timeoutMs, {}});
    timer_->start();
}

bool ModalDriver::WaitDone(int timeoutMs)
{
    // The wait spins the event loop so Poll keeps firing, and a failure ends it at once.
    const bool finished = QTest::qWaitFor([this] { return pending_.empty() || !failure_.isEmpty(); }, timeoutMs);
    if (!finished && failure_.isEmpty())
        failure_ = QStringLiteral("%1 step(s) did not run").arg(pending_.size());
    return failure_.isEmpty();
}

void ModalDriver::Poll()
{
    // handled_ is cleared once its widget hides, so a widget shown again can take a new step.
    // While it stays visible, no further step runs on it.
    if (handled_ && !handled_->isVisible())
        handled_ = nullptr;
    if (pending_.empty()) {
        CheckLeftOpen();
        return;
    }
    Pending &head = pending_.front();
    if (!head.started) {
        // The deadline starts when a step reaches the front, so the steps before it do not use up
        // its time-out.
        head.deadline = QDeadlineTimer(head.timeoutMs);
        head.started = true;
    }
    QWidget *widget = ShownAndActive(head.menuStep ? QApplication::activePopupWidget() : QApplication::activeModalWidget());
    if (widget && widget != handled_) {
        // The step leaves the queue before it runs, so steps it queues go behind the remaining
        // ones.
        Pending step = std::move(head);
        pending_.pop_front();
        Run(std::move(step), widget);
    } else if (head.deadline.hasExpired()) {
        failure_ = QStringLiteral("no %1 showed within %2 ms")
                       .arg(head.menuStep ? QStringLiteral("pop-up menu") : QStringLiteral("modal widget"))
                       .arg(head.timeoutMs);
        // On a time-out every remaining step is dropped and polling stops, which WaitDone then
        // reports.
        pending_.clear();
        timer_->stop();
    }
}

void ModalDriver::CheckLeftOpen()
{
    // A widget that outlives its last step would block the test for good.
    if (!handled_ || !leftOpen_.hasExpired()) {
        // Polling continues while a handled widget is visible and leftOpen_ has not expired.
        if (!handled_)
            timer_->stop();
        return;
    }
    failure_ = QStringLiteral("'%1' stayed open after the last step").arg(handled_->objectName());
    QTest::qFail(qPrintable(failure_), __FILE__, __LINE__);
    // Hiding the widget ends its exec(), so the test can go on.
    handled_->hide();
    handled_ = nullptr;
    timer_->stop();
}

void ModalDriver::Run(Pending pending, QWidget *widget)
{
    handled_ = widget;
    // The step's own time-out becomes how long its widget may stay open once the queue is empty.
    leftOpen_ = QDeadlineTimer(pending.timeoutMs);
    QPointer<QWidget> guard(widget);
    // guard turns null if the step deletes the widget; owner is the window the widget was opened
    // over.
    QPointer<QWidget> owner = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
    if (pending.menuStep) {
        pending.menuStep(*qobject_cast<QMenu *>(widget));
    } else {
        ModalDialog dialog(widget);
        pending.dialogStep(dialog);
    }
    // Dropping the remaining steps keeps them from running on whatever shows next.
    if (QTest::currentTestFailed() && guard && guard->isVisible()) {
        pending_.clear();
        guard->hide();
    }
    // As a window manager does, the owner is active again once the modal widget is gone.
    if (owner && owner->isVisible() && !(guard && guard->isVisible()) && !pending.menuStep)
        owner->activateWindow();
}

// ---- Menus and focus -----------------------------------------------------------------------

QAction *FindAction(QMenu &menu, const QString &name)
{
    for (QAction *action : menu.actions()) {
        // An objectName or plain-text match counts, and the first matching action in menu order
        // wins.
        if (action->objectName() == name || PlainText(action->text()) == name)
            return action;
    }
    return nullptr;
}

bool Choose(QMenu &menu, const QString &name)
{
    QAction *action = FindAction(menu, name);
    // The menu is hidden before failing, so its exec() returns rather than waiting for the
    // open-widget time-out.
    if (!action || !action->isEnabled()) {
        menu.hide();
        return Fail(QStringLiteral("no enabled menu item '%1'").arg(name));
    }
    menu.setActiveAction(action);
    // Highlighting the action and pressing Return goes through the menu's own key handling, which
    // triggers the action.
    QTest::keyClick(&menu, Qt::Key_Return);
    return true;
}

bool WithContextMenu(QWidget *widget, const ModalDriver::MenuStep &step)
{
    ModalDriver driver;
    driver.NextMenu(step);
    const QPoint pos = widget->rect().center();
    // sendEvent delivers synchronously, so a handler that calls QMenu::exec() runs the step inside
    // this call.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    if (driver.WaitDone())
        return true;
    return Fail(driver.Failure());
}

bool FocusIn(QWidget *window, QWidget *field)
{
    QWidget *top = window->window();
    if (!top->isVisible())
        top->show();
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top))
        return false;
    field->setFocus(Qt::TabFocusReason);
    // Waits up to 2000 ms; false when the field never receives focus.
    return QTest::qWaitFor([field] { return field->hasFocus(); }, 2000);
}

} // namespace qv5test
