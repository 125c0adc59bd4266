#include "KeepFocusInSight.h"

#include "WindowInput.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {
// Room kept between the item and the view's edge: the focus ring stands out
// of the item's own bounds, and a sliver of what follows shows there is more.
constexpr double kRoom = 8;

// The new position of one axis: `start` and `end` are the item's edges in
// the view's own coordinates, `extent` the view's length along that axis.
double scrolledTo(double position, double start, double end, double extent, double lowest, double highest)
{
    double next = position;
    if (end - start + 2 * kRoom > extent || start - kRoom < 0)
        next = position + start - kRoom; // Its leading edge first when it does not fit.
    else if (end + kRoom > extent)
        next = position + end + kRoom - extent;
    return std::clamp(next, lowest, std::max(lowest, highest));
}
} // namespace

KeepFocusInSight::KeepFocusInSight(QQuickWindow* window)
    : QObject(window)
{
    // Made now, so that it hears the first key.
    WindowInput::of(window);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeepFocusInSight::focusMoved);
}

void KeepFocusInSight::focusMoved()
{
    // A window on its way out is no longer a Quick window.
    auto* window = qobject_cast<QQuickWindow*>(parent());
    if (!window || !WindowInput::of(window)->byKeys())
        return;
    if (QQuickItem* item = window->activeFocusItem())
        bringIntoSight(item);
}

void KeepFocusInSight::bringIntoSight(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return;
    // Innermost view first: what it scrolls moves the item within the outer ones.
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const QRectF at = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        const auto axis = [&](const char* position, const char* origin, const char* content, const char* before,
                              const char* after, double start, double end, double extent) {
            const double now = view->property(position).toDouble();
            const double lowest = view->property(origin).toDouble() - view->property(before).toDouble();
            const double highest = view->property(origin).toDouble() + view->property(content).toDouble() +
                                   view->property(after).toDouble() - extent;
            const double next = scrolledTo(now, start, end, extent, lowest, highest);
            if (std::abs(next - now) >= 0.5)
                view->setProperty(position, next);
        };
        axis("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", at.top(), at.bottom(),
             view->height());
        axis("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", at.left(), at.right(),
             view->width());
    }
}
