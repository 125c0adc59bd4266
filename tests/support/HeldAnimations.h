#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <algorithm>

// The clock of every animation of the GUI thread (QML transitions, behaviours,
// springs, popups' fades), held by the test while the object lives: nothing
// animated moves but when `advanceBy` says, so a test looks at an animation
// halfway through by how far it has run, never by how long a loaded machine
// took to draw it. Make it before the animation starts, in a scope as short
// as the look it serves; once it goes, animations run on the real clock again.
class HeldAnimations : public QAnimationDriver {
public:
    HeldAnimations() { install(); }
    ~HeldAnimations() override { uninstall(); }
    HeldAnimations(const HeldAnimations&) = delete;
    HeldAnimations& operator=(const HeldAnimations&) = delete;

    qint64 elapsed() const override { return now_; }

    // Moves every running animation on by `milliseconds`, in frame-sized
    // steps as the real clock does, and handles what they posted.
    void advanceBy(int milliseconds)
    {
        while (milliseconds > 0) {
            const int step = std::min(milliseconds, kFrame);
            now_ += step;
            milliseconds -= step;
            QAnimationDriver::advance();
            QCoreApplication::processEvents();
        }
    }

private:
    // The frames the animations are stepped in, as at 60 frames a second.
    static constexpr int kFrame = 16;
    qint64 now_ = 0;
};
