#include "ReturnPressesButtons.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
bool isReturn(const QKeyEvent* event)
{
    // Enter on the keypad carries the keypad modifier; nothing else may.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isButton(const QQuickItem* item)
{
    return item && item->inherits("QQuickAbstractButton") && item->isEnabled() && item->isVisible();
}

// Space, as the button itself takes it.
void sendSpace(QQuickItem* button, QEvent::Type type)
{
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &space);
}
} // namespace

ReturnPressesButtons::ReturnPressesButtons(QQuickWindow* window)
    : QObject(window)
{
    window->installEventFilter(this);
}

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    // Keys first: a window on its way out still hears other events, and is
    // no longer a Quick window then.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isReturn(key))
        return false;
    if (event->type() == QEvent::KeyPress) {
        QQuickItem* focused = window->activeFocusItem();
        if (!isButton(focused))
            return false;
        // Held down, the key repeats; the button was pressed by the first.
        if (!key->isAutoRepeat()) {
            held_ = focused;
            sendSpace(focused, QEvent::KeyPress);
        }
        return true;
    }
    if (!held_)
        return false;
    if (key->isAutoRepeat())
        return true;
    QPointer<QQuickItem> button = held_;
    held_.clear();
    sendSpace(button, QEvent::KeyRelease);
    return true;
}
