#pragma once
#include <QString>
#include <functional>

// One handler bound to the menu-table entries that name it. A handler that sends to the
// reader is skipped while an exchange of the link runs.
struct HandlerBinding {
    const char *handler;
    std::function<void(const QString &sender)> run;
    bool sends = true;
};

template <class Group>
HandlerBinding BindHandler(const char *name, Group *group, void (Group::*method)(), bool sends = true)
{
    return {name, [group, method](const QString &) { (group->*method)(); }, sends};
}

template <class Group>
HandlerBinding BindHandler(const char *name, Group *group, void (Group::*method)(const QString &), bool sends = true)
{
    return {name, [group, method](const QString &sender) { (group->*method)(sender); }, sends};
}

// Binds a member by its own name, so the bound name cannot differ from the handler's.
#define QV5_BIND(Group, method) BindHandler(#method, this, &Group::method)
#define QV5_BIND_LOCAL(Group, method) BindHandler(#method, this, &Group::method, false)
