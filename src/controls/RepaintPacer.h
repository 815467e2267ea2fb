#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// Brings a view up to date at most once per frame while changes keep coming: the first
// change after a quiet spell is shown on the next turn of the event loop, later ones wait
// for the end of the frame, all of them together.
class RepaintPacer : public QObject {
public:
    static constexpr int FrameMs = 40; // 25 screen updates a second at most

    RepaintPacer(std::function<void()> show, QObject *parent, int frameMs = FrameMs);

    // A change to show.
    void Request();
    // Shows a change requested and not yet shown now instead of at its frame.
    void ShowNow();
    bool Pending() const { return timer_.isActive(); }

private:
    void show();

    std::function<void()> show_;
    int frameMs_;
    QTimer timer_;
    QElapsedTimer lastShown_;
};
