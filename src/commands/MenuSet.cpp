/*
 * Builds the window's menus, pop-up menu and tool buttons from kMainMenu in one pass, storing each
 * action and sub-menu by its row name. Bind then finds rows by handler name in the same table and
 * connects their actions to the binding's run behind the exchange guard, while recording duplicate
 * and unknown handler names for checks.
 */
#include "commands/MenuSet.h"

#include "commands/MenuTable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// The icons of the tool buttons.
QIcon toolIcon(QStyle *style, const QString &name)
{
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("TBtModeSet"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("TBtSetConf"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("TBtDataWrite"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("ToolButton2"), QStyle::SP_ComputerIcon},
        {QStringLiteral("TBtSetCmdMode"), QStyle::SP_MediaStop},
        {QStringLiteral("TBtSetATRMD"), QStyle::SP_MediaPlay},
        {QStringLiteral("TBtSetTest1Mode"), QStyle::SP_MediaSeekForward},
    };
    return style->standardIcon(icons.value(name, QStyle::SP_CustomBase));
}

bool isSeparator(const MenuEntry &e)
{
    return QLatin1String(e.caption) == QLatin1String("-");
}

} // namespace

MenuSet::MenuSet(QMainWindow *window, QToolBar *toolBar) : popup_(new QMenu(window))
{
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QMenuBar *bar = window->menuBar();
    for (const MenuEntry &e : kMainMenu) {
        const QString parent = QString::fromLatin1(e.parent);
        const QString name = QString::fromLatin1(e.name);
        const QString caption = QString::fromUtf8(e.caption);
        QAction *action = nullptr;
        if (parent == QLatin1String("ToolBar1")) {
            // A tool-bar row with neither caption nor handler becomes a separator, so ToolButton3
            // does; ToolButton2, which has a handler, becomes a button with an empty caption.
            if (caption.isEmpty() && !*e.handler) {
                action = toolBar->addSeparator();
            } else {
                action = toolBar->addAction(toolIcon(window->style(), name), caption);
                action->setToolTip(caption);
            }
        } else {
            // The parent must already be in menus_, so a sub-menu row comes before its items;
            // top-level rows all lack a handler and take the menu-bar branch, never using into.
            QMenu *into = parent.isEmpty() ? nullptr : (parent == QLatin1String("PopupMenu1") ? popup_ : menus_.value(parent));
            const bool isMenu = !*e.handler; // entries without a handler open a sub-menu
            // Tested before isMenu because separator rows also have no handler and would otherwise
            // become sub-menus captioned "-".
            if (isSeparator(e)) {
                action = into->addSeparator();
            } else if (isMenu) {
                QMenu *menu = parent.isEmpty() ? bar->addMenu(caption) : into->addMenu(caption);
                menu->setObjectName(name);
                menu->setToolTipsVisible(true);
                menus_.insert(name, menu);
                action = menu->menuAction();
            } else {
                action = into->addAction(caption);
                if (*e.shortcut)
                    action->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
            }
        }
        if (*e.hint) {
            action->setToolTip(QString::fromUtf8(e.hint));
            action->setStatusTip(QString::fromUtf8(e.hint));
        }
        action->setObjectName(name);
        action->setProperty("handler", QString::fromLatin1(e.handler));
        // Gives any action still without a parent the window as owner, so it is deleted with the
        // window.
        if (!action->parent())
            action->setParent(window);
        actions_.insert(name, action);
    }
    // Shortcuts of the pop-up menu work in the whole window.
    window->addActions(popup_->actions());
}

QAction *MenuSet::Action(const QString &name) const
{
    QAction *a = actions_.value(name);
    // In release builds the assert is compiled out and an unknown name yields null.
    Q_ASSERT_X(a, "MenuSet::Action", qPrintable(name));
    return a;
}

void MenuSet::Bind(const std::vector<HandlerBinding> &bindings)
{
    for (const HandlerBinding &b : bindings) {
        const QString handler = QString::fromLatin1(b.handler);
        // Each repeat adds one entry, so a handler bound three times is listed twice.
        if (bound_.contains(handler))
            boundTwice_.append(handler);
        bound_.append(handler);
        const QStringList names = Names(b.handler);
        if (names.isEmpty())
            unknown_.append(handler);
        for (const QString &name : names) {
            QAction *action = actions_.value(name);
            // run, sends and name are copied into the lambda, so the bindings may go away after
            // Bind; the guard is read at trigger time, and with none set every handler runs.
            QObject::connect(action, &QAction::triggered, action, [this, run = b.run, sends = b.sends, name] {
                if (sends && mayExchange_ && !mayExchange_())
                    return; // no link yet, or one exchange at a time
                // The row name lets a shared handler tell its rows apart, e.g. MnTxONClick serves
                // MnTxON, MnTXOFF and MnTXOFFON1.
                run(name);
            });
        }
    }
}

QStringList MenuSet::BoundTwice() const
{
    return boundTwice_;
}

QStringList MenuSet::BoundUnknown() const
{
    return unknown_;
}

QStringList MenuSet::Unbound() const
{
    QStringList names;
    for (const MenuEntry &e : kMainMenu) {
        const QString handler = QString::fromLatin1(e.handler);
        // A handler carried by several rows is listed once, at its first row.
        if (!handler.isEmpty() && !bound_.contains(handler) && !names.contains(handler))
            names.append(handler);
    }
    return names;
}

QStringList MenuSet::Names(const char *handlerName) const
{
    QStringList names;
    for (const MenuEntry &e : kMainMenu)
        if (QLatin1String(e.handler) == QLatin1String(handlerName))
            names.append(QString::fromLatin1(e.name));
    return names;
}

void MenuSet::SetVisible(const QString &name, bool visible)
{
    Action(name)->setVisible(visible);
}

void MenuSet::SetEnabled(const QString &name, bool enabled)
{
    // A menu's own widget is greyed too: a menu widget re-enabled with its window (after a
    // silent run) would otherwise enable its menu-bar entry again.
    if (QMenu *menu = menus_.value(name))
        menu->setEnabled(enabled);
    Action(name)->setEnabled(enabled);
}
