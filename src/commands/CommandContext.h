#pragma once
#include "link/LinkHost.h"

#include <QString>
#include <cstdint>
#include <functional>

class MenuSet;
class QWidget;
class TTComXDlg;
struct OptionSettings;

// The main log: AddLog and the silent mode that switches it off.
class IMainLog {
public:
    virtual ~IMainLog() = default;
    virtual void AddLog(const QString &text) = 0;
    virtual void LogOff() = 0;
    virtual void LogOn() = 0;
    virtual bool IsLogOn() const = 0;
};

// Values last entered in prompts, shared by the menu families while the program runs.
struct PromptMemory {
    std::uint8_t LastBlockNo = 0;
    std::uint8_t LastMBlockNo = 0;
    std::uint8_t LastMBlockCount = 0;
    std::uint16_t LastAfiDsfid = 0;
    QString LastDataText;
};

// What a command group reaches of the program. The main window fills it and outlives
// every group; the link exists only once the start-up has created it.
struct CommandContext {
    QWidget *Owner = nullptr; // owner of the groups' dialogs, disabled by silent runs
    OptionSettings *Option = nullptr;
    MainFormFields *Fields = nullptr;
    PromptMemory *Prompts = nullptr;
    MenuSet *Menus = nullptr;
    IMainLog *Log = nullptr;
    QString IniPath;
    std::function<TTComXDlg *()> Link;
};
