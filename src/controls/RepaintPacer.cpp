#include "controls/RepaintPacer.h"

#include <algorithm>
#include <utility>

RepaintPacer::RepaintPacer(std::function<void()> show, QObject *parent) : QObject(parent), show_(std::move(show))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RepaintPacer::show);
}

void RepaintPacer::Request()
{
    if (timer_.isActive())
        return;
    const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : FrameMs;
    timer_.start(static_cast<int>(std::max<qint64>(0, FrameMs - since)));
}

void RepaintPacer::ShowNow()
{
    if (timer_.isActive())
        show();
}

void RepaintPacer::show()
{
    timer_.stop();
    lastShown_.start();
    show_();
}
