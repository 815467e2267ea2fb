#pragma once
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "commands/HandlerBinding.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's menus, pop-up menu and tool buttons, built from one table. Every
// entry is a QAction whose objectName is the entry's name; sub-menus are QMenus of the
// same name.
class MenuSet {
public:
    MenuSet(QMainWindow *window, QToolBar *toolBar);

    QAction *Action(const QString &name) const;
    QMenu *Menu(const QString &name) const { return menus_.value(name); }
    QMenu *PopupMenu1() const { return popup_; }

    // Connects each binding to the entries that name its handler. A handler that sends
    // runs only while the guard allows a new exchange (a link exists and no wait runs).
    void Bind(const std::vector<HandlerBinding> &bindings);
    void SetExchangeGuard(std::function<bool()> mayExchange) { mayExchange_ = std::move(mayExchange); }
    // Handler names bound more than once, and bound names no entry carries.
    QStringList BoundTwice() const;
    QStringList BoundUnknown() const;
    // Handler names of the table that nothing is bound to, in table order.
    QStringList Unbound() const;
    // The names of the entries bound to a handler name, in table order.
    QStringList Names(const char *handlerName) const;

    void SetVisible(const QString &name, bool visible);
    void SetEnabled(const QString &name, bool enabled);

private:
    QHash<QString, QAction *> actions_;
    QHash<QString, QMenu *> menus_;
    QMenu *popup_;
    std::function<bool()> mayExchange_;
    QStringList bound_;      // every bound handler name, in binding order
    QStringList boundTwice_;
    QStringList unknown_;
};
