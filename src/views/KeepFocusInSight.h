#pragma once

#include <QObject>

class QQuickItem;
class QQuickWindow;

// A control reached with the keyboard inside a scrolled view comes into
// sight: Tab onto a tile below the fold, or onto a copy at the far end of a
// row that scrolls sideways, scrolls every view around it as far as needed,
// so the focus ring is never drawn out of view. The pointer moves nothing:
// what a person clicks is in sight already (WindowInput tells them apart).
class KeepFocusInSight : public QObject {
    Q_OBJECT

public:
    // Watches `window` for as long as it lives (it is the parent).
    explicit KeepFocusInSight(QQuickWindow* window);

    // Scrolls each flickable view that holds `item` so that the item, with
    // room for its focus ring, lies within it; a view scrolls only as far as
    // its content reaches. Nothing moves when the item is in sight already.
    static void bringIntoSight(QQuickItem* item);

private:
    void focusMoved();
};
