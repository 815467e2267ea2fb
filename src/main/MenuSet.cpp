/*
 * Builds the window's menu bar, tool bar buttons and pop-up menu from the kMainMenu table, in
 * table order, and keeps every action under its entry name. An entry's parent decides where it
 * goes: the tool bar, the pop-up, the menu bar, or a sub-menu made by an earlier entry. Each
 * action stores its handler name as a property. Connect and ConnectSender tie a callback to every
 * entry whose handler name matches.
 */
#include "main/MenuSet.h"

#include "main/MenuTable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// Tool buttons show icons; these stand in for the program's own.
QIcon toolIcon(QStyle *style, const QString &name)
{
    // Names missing from this table get SP_CustomBase.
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
            // On the tool bar, an entry with neither caption nor handler is a separator.
            if (caption.isEmpty() && !*e.handler) {
                action = toolBar->addSeparator();
            } else {
                action = toolBar->addAction(toolIcon(window->style(), name), caption);
                action->setToolTip(caption);
            }
        } else {
            // menus_ only holds sub-menus already built, so a sub-menu's entry must come before
            // its items in the table.
            QMenu *into = parent.isEmpty() ? nullptr : (parent == QLatin1String("PopupMenu1") ? popup_ : menus_.value(parent));
            // Separators are checked first, because they have no handler either.
            const bool isMenu = !*e.handler; // entries without a handler open a sub-menu
            if (isSeparator(e)) {
                action = into->addSeparator();
            } else if (isMenu) {
                QMenu *menu = parent.isEmpty() ? bar->addMenu(caption) : into->addMenu(caption);
                menu->setObjectName(name);
                menus_.insert(name, menu);
                action = menu->menuAction();
            } else {
                action = into->addAction(caption);
                if (*e.shortcut)
                    action->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
            }
        }
        action->setObjectName(name);
        action->setProperty("handler", QString::fromLatin1(e.handler));
        // Actions that no menu or tool bar owns get the window as parent, so they are deleted with
        // it.
        if (!action->parent())
            action->setParent(window);
        // QHash::insert replaces, so if two entries share a name, the later action is the one
        // Action and Connect find.
        actions_.insert(name, action);
    }
    // Shortcuts of the pop-up menu work in the whole window.
    window->addActions(popup_->actions());
}

QAction *MenuSet::Action(const QString &name) const
{
    QAction *a = actions_.value(name);
    // In debug builds, an unknown name stops here with the name as the message.
    Q_ASSERT_X(a, "MenuSet::Action", qPrintable(name));
    return a;
}

void MenuSet::Connect(const char *handlerName, const std::function<void()> &handler)
{
    // Each connection uses the action as its context, so it ends when the action is deleted.
    for (const QString &name : Names(handlerName))
        QObject::connect(actions_.value(name), &QAction::triggered, actions_.value(name), [handler] { handler(); });
}

void MenuSet::ConnectSender(const char *handlerName, const std::function<void(const QString &sender)> &handler)
{
    for (const QString &name : Names(handlerName))
        QObject::connect(actions_.value(name), &QAction::triggered, actions_.value(name), [handler, name] { handler(name); });
}

QStringList MenuSet::Names(const char *handlerName) const
{
    QStringList names;
    // Each call scans the whole table.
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
    Action(name)->setEnabled(enabled);
}
