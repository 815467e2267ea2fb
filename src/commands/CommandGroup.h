#pragma once
#include "commands/CommandContext.h"
#include "commands/HandlerBinding.h"
#include "commands/OptionSettings.h"
#include "commands/RequestFlags.h"
#include "commands/SilentRun.h"

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

// A family of menu handlers with the narrow view of the program they need.
class CommandGroup : public QObject {
    Q_OBJECT
public:
    explicit CommandGroup(const CommandContext &context, QObject *parent = nullptr)
        : QObject(parent), Option(*context.Option), MainFields(*context.Fields), Prompts(*context.Prompts),
          context_(context)
    {
    }

    // The group's handlers and the menu-table names they serve.
    virtual std::vector<HandlerBinding> Bindings() = 0;

    TTComXDlg *Link() const { return context_.Link ? context_.Link() : nullptr; }
    QWidget *Owner() const { return context_.Owner; }
    const QString &IniPath() const { return context_.IniPath; }

    OptionSettings &Option;
    MainFormFields &MainFields;
    PromptMemory &Prompts;
    // Start and end of the last timed tag command.
    QDateTime CmdStartTime;
    QDateTime CmdEndTime;

protected:
    // One tag command of a menu item: send(flags) builds the request and returns the
    // builder's result; then the answer is awaited (wait) and, with fTimeOut on, "実行時間: "
    // logged (timed). True on an ACK. A request the builder refused ends it at once: the
    // refusal is all that is logged.
    struct TagExchange {
        bool wait = true;
        bool timed = true;
    };
    bool RunTagCommand(std::uint8_t flags, TagExchange how, const std::function<int(std::uint8_t)> &send);

    MenuSet &Menus() const { return *context_.Menus; }
    IMainLog &MainLog() const { return *context_.Log; }
    void AddLog(const QString &text) const { context_.Log->AddLog(text); }
    // A request refused before it was sent: told through the link's log, which shows it
    // also while the main log is off, as the waits' lines.
    void LogRefusal(const QString &text) const;
    // The main window disabled and/or the log off until the returned guard ends.
    SilentRun Silently(SilentRun::What what = SilentRun::LogAndWindow) const
    {
        return SilentRun(*context_.Owner, *context_.Log, what);
    }

private:
    const CommandContext context_;
};
