#pragma once
#include <QHash>
#include <QString>
#include <functional>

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

    // Runs handler when any entry bound to the handler name is triggered.
    void Connect(const char *handlerName, const std::function<void()> &handler);
    // The same, handing the handler the name of the entry that was triggered.
    void ConnectSender(const char *handlerName, const std::function<void(const QString &sender)> &handler);
    // The names of the entries bound to a handler name, in table order.
    QStringList Names(const char *handlerName) const;

    void SetVisible(const QString &name, bool visible);
    void SetEnabled(const QString &name, bool enabled);

private:
    QHash<QString, QAction *> actions_;
    QHash<QString, QMenu *> menus_;
    QMenu *popup_;
};
