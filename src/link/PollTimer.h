#pragma once
#include <QObject>
#include <QTimer>

class TTComXDlg;

// A repeating timer for polls of the reader: a tick that comes while an exchange of the
// link runs is skipped, so a poll never resets the state a waiting handler judges.
class GuardedPollTimer : public QObject {
    Q_OBJECT
public:
    GuardedPollTimer(const TTComXDlg &link, int intervalMs, QObject *parent = nullptr);

    void Start() { timer_.start(); }
    // One tick on the next turn of the event loop, skipped as any tick while an exchange runs.
    void PollSoon();
    void Stop() { timer_.stop(); }
    void SetInterval(int ms) { timer_.setInterval(ms); }
    int Interval() const { return timer_.interval(); }
    bool IsActive() const { return timer_.isActive(); }
    int SkippedTicks() const { return skipped_; }

Q_SIGNALS:
    void Poll();

private:
    void tick();

    const TTComXDlg &link_;
    QTimer timer_;
    int skipped_ = 0;
};
