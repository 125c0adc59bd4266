#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

// Return and Enter press the button that has the keys, as Space does: the
// toolkit's buttons answer Space alone, and a person who reached a button
// with Tab presses Return. Keys on anything else go on as they came (a text
// field's Return submits it, a sheet's Return presses its default button).
class ReturnPressesButtons : public QObject {
    Q_OBJECT

public:
    // Watches `window` for as long as it lives (it is the parent).
    explicit ReturnPressesButtons(QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button a Return went down on, which its release lets go.
    QPointer<QQuickItem> held_;
};
