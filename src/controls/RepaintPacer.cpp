/*
 * Paces show with one single-shot timer whose delay is what remains of the frame since the last
 * show.
 */
#include "controls/RepaintPacer.h"

#include <algorithm>
#include <utility>

RepaintPacer::RepaintPacer(std::function<void()> show, QObject *parent, int frameMs)
    : QObject(parent), show_(std::move(show)), frameMs_(frameMs)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RepaintPacer::show);
}

void RepaintPacer::Request()
{
    if (timer_.isActive())
        return;
    const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : frameMs_;
    // Shown 15 ms ago with a 40 ms frame: a 25 ms wait; never shown, or shown long ago: no wait.
    timer_.start(static_cast<int>(std::max<qint64>(0, frameMs_ - since)));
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
