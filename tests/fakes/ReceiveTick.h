#pragma once
#include "link/ComXDlg.h"

#include <QTimer>

// The main window's 100 ms receive tick, for tests without a main window.
class ReceiveTick {
public:
    explicit ReceiveTick(TTComXDlg &link)
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, &link, &TTComXDlg::ReceiveFrame);
        timer_.start();
    }

private:
    QTimer timer_;
};
