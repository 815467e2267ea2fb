#pragma once
#include "main/MainWindow.h"

// While it lives: the main window disabled and/or its logging off (LogOff). Its end puts
// back what it changed, on every path out of the scope, exceptions included; what was
// already off when it began stays off.
class SilentRun {
public:
    enum What { Nothing = 0, LogOnly = 1, WindowOnly = 2, LogAndWindow = 3 };

    explicit SilentRun(TQV5AppForm &window, What what = LogAndWindow)
        : window_(window)
        , disabled_((what & WindowOnly) && window.isEnabled())
        , silenced_((what & LogOnly) && window.fLogOn)
    {
        if (disabled_)
            window_.setEnabled(false);
        if (silenced_)
            window_.LogOff();
    }
    ~SilentRun()
    {
        if (silenced_)
            window_.LogOn();
        if (disabled_)
            window_.setEnabled(true);
    }
    SilentRun(const SilentRun &) = delete;
    SilentRun &operator=(const SilentRun &) = delete;

private:
    TQV5AppForm &window_;
    const bool disabled_;
    const bool silenced_;
};
