#pragma once
#include "commands/CommandContext.h"

#include <QWidget>

// While it lives: the main window disabled and/or its logging off (LogOff). Its end puts
// back what it changed, on every path out of the scope, exceptions included; what was
// already off when it began stays off.
class SilentRun {
public:
    enum What { Nothing = 0, LogOnly = 1, WindowOnly = 2, LogAndWindow = 3 };

    SilentRun(QWidget &window, IMainLog &log, What what = LogAndWindow)
        : window_(window)
        , log_(log)
        , disabled_((what & WindowOnly) && window.isEnabled())
        , silenced_((what & LogOnly) && log.IsLogOn())
    {
        if (disabled_)
            window_.setEnabled(false);
        if (silenced_)
            log_.LogOff();
    }
    ~SilentRun()
    {
        if (silenced_)
            log_.LogOn();
        if (disabled_)
            window_.setEnabled(true);
    }
    SilentRun(const SilentRun &) = delete;
    SilentRun &operator=(const SilentRun &) = delete;

private:
    QWidget &window_;
    IMainLog &log_;
    const bool disabled_;
    const bool silenced_;
};
