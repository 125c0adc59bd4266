/*
 * Tracks whether the last press in a window came from the keys or a pointer. Each window has one
 * instance that filters the window's events. That instance is found by object name among the
 * window's direct children. An item's attached instance keeps no state of its own. It follows
 * whichever window its item is in, forwards that window's changed signal, and reads last() through
 * it.
 */
#include "WindowInput.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

WindowInput::WindowInput(QQuickWindow* window)
    : QObject(window)
{
    // of() looks the window's instance up by this name, so the two must match.
    setObjectName(QStringLiteral("windowInput"));
    window->installEventFilter(this);
}

WindowInput::WindowInput(QQuickItem* item)
    : QObject(item)
{
    connect(item, &QQuickItem::windowChanged, this, &WindowInput::follow);
    follow(item->window());
}

WindowInput* WindowInput::of(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    // Only the window's own, not one attached to an item of it.
    if (auto* input = window->findChild<WindowInput*>(QStringLiteral("windowInput"), Qt::FindDirectChildrenOnly))
        return input;
    return new WindowInput(window);
}

WindowInput* WindowInput::qmlAttachedProperties(QObject* object)
{
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return new WindowInput(item);
    // Not an item: it has no window, and the keys are nobody's.
    return nullptr;
}

WindowInput::Last WindowInput::last() const
{
    // A window's own instance is the one parented to the window; an item's instance reads through
    // window_, or gets Nothing while the item is in no window.
    if (parent() && parent()->isWindowType())
        return last_;
    return window_ ? window_->last() : Last::Nothing;
}

void WindowInput::follow(QQuickWindow* window)
{
    // Comparing before and after means a move between windows still notifies, e.g. from a window
    // at Keys to one at Nothing.
    const Last before = last();
    // Stop forwarding the old window's changes before following the new one.
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = of(window);
    if (window_)
        connect(window_, &WindowInput::changed, this, &WindowInput::changed);
    if (last() != before)
        emit changed();
}

bool WindowInput::eventFilter(QObject* watched, QEvent* event)
{
    Last now = last_;
    switch (event->type()) {
    case QEvent::KeyPress:
        now = Last::Keys;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        now = Last::Pointer;
        break;
    default:
        break;
    }
    if (now != last_) {
        last_ = now;
        emit changed();
    }
    // Only observes: the base filter lets every event through.
    return QObject::eventFilter(watched, event);
}
