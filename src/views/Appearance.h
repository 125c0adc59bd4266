#pragma once

#include "platform/BackgroundTask.h"

#include <QObject>

#include <thread>

class QDBusPendingCall;
class QDBusVariant;

// Whether the desktop is in its dark or light appearance. Read, in this
// order, from the environment variable ONDREL_APPEARANCE ("dark" or "light",
// for tests and checks), from the desktop portal's colour scheme
// (org.freedesktop.appearance color-scheme, followed while it changes), else
// from the lightness of the application palette's window colour. Main thread;
// the session bus is reached from a thread of its own (see `askPortal`).
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    enum class Source { Override, Portal, Palette };

    // `watchDesktop` false reads only the override and the palette (no D-Bus).
    explicit Appearance(QObject* parent = nullptr, bool watchDesktop = true);
    // Waits for the thread reaching the session bus, when it is still at it.
    ~Appearance() override;
    Appearance(const Appearance&) = delete;
    Appearance& operator=(const Appearance&) = delete;

    bool dark() const { return dark_; }
    Source source() const { return source_; }

    // A portal colour-scheme value: 1 prefers dark, 2 prefers light, 0 (or
    // anything else) states no preference, which leaves it to the palette.
    void applyColorScheme(uint value);

signals:
    void darkChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void setDark(bool dark);
    void readPalette();
    void askPortal();
    void readReply(const QDBusPendingCall& call);

    bool dark_ = false;
    Source source_ = Source::Palette;
    PostChannel posts_{this};
    std::thread portal_;
};
