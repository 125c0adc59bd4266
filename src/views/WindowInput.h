#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// Whether the keys or the pointer worked a window last. The focus ring marks
// where the keys are for someone using them; after a click it would only
// circle what was just clicked, so it waits for the next key. And a control
// the keys reach is scrolled into sight, while one clicked is in sight
// already. The last press in the window decides: a key, or a button of the
// mouse, a touch or a pen. The wheel only scrolls, and changes neither.
//
// In QML every item reads its own window's through the attached property
// `WindowInput.byPointer`.
class WindowInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through its attached property, WindowInput.byPointer")
    QML_ATTACHED(WindowInput)
    Q_PROPERTY(bool byPointer READ byPointer NOTIFY changed)
    Q_PROPERTY(bool byKeys READ byKeys NOTIFY changed)

public:
    enum class Last { Nothing, Keys, Pointer };

    // The window's one, made when first asked for; it lives as long as the window.
    static WindowInput* of(QQuickWindow* window);

    Last last() const;
    // The last press was a key's.
    bool byKeys() const { return last() == Last::Keys; }
    // The last press was the pointer's.
    bool byPointer() const { return last() == Last::Pointer; }

    // For an item: follows the window the item is shown in, from one window to the next.
    static WindowInput* qmlAttachedProperties(QObject* object);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowInput(QQuickWindow* window);
    explicit WindowInput(QQuickItem* item);
    void follow(QQuickWindow* window);

    Last last_ = Last::Nothing;
    // An item's: the window's own, while the item is shown in one.
    QPointer<WindowInput> window_;
};
