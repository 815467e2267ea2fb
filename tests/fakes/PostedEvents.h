#pragma once
// Counts the queued calls an object runs on its thread (what other threads posted to it).
#include <QEvent>
#include <QObject>

class PostedEvents : public QObject {
public:
    explicit PostedEvents(QObject *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};
