#pragma once
#include <Qt>

// Tells real focus moves from the focus going to a pop-up menu or another window for a
// while: a box left that way has not been left, and getting the focus back is no entry.
class TFocusTracker {
public:
    // True when a focus-out leaves the box.
    bool Leaves(Qt::FocusReason reason)
    {
        away_ = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        return !away_;
    }
    // True when a focus-in enters the box.
    bool Enters(Qt::FocusReason reason)
    {
        const bool back = away_ && (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason);
        away_ = false;
        return !back;
    }

private:
    bool away_ = false;
};
