#include "Appearance.h"

#include "platform/SetIfChanged.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <pthread.h>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

Appearance::Appearance(QObject* parent, bool watchDesktop) : QObject(parent)
{
    const QByteArray forced = qgetenv("ONDREL_APPEARANCE").trimmed().toLower();
    if (forced == "dark" || forced == "light") {
        source_ = Source::Override;
        dark_ = forced == "dark";
        return;
    }
    readPalette();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    if (watchDesktop)
        askPortal();
}

Appearance::~Appearance()
{
    if (portal_.joinable())
        portal_.join();
    posts_.close();
}

void Appearance::askPortal()
{
    // Reaching the session bus the first time connects to it (and where the
    // desktop runs none, starts one), which the window would otherwise wait
    // for before its first frame: that is done on a thread of its own. The
    // question goes from there without waiting; its answer is read here, as
    // the bus's signals are.
    portal_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "Appearance");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                           QStringLiteral("Read"));
        call << kAppearanceGroup << kColorScheme;
        // A slow or missing portal must not hold anything up.
        const QDBusPendingCall pending = bus.asyncCall(call, 3000);
        posts_.post([this, pending] { readReply(pending); });
    });
}

void Appearance::readReply(const QDBusPendingCall& call)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariant> reply = *w;
        if (reply.isError())
            return;
        const QVariant value = unwrap(reply.value());
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        if (ok)
            applyColorScheme(scheme);
    });
}

void Appearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kAppearanceGroup || key != kColorScheme)
        return;
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    if (ok)
        applyColorScheme(scheme);
}

void Appearance::applyColorScheme(uint value)
{
    if (source_ == Source::Override)
        return;
    if (value == 1 || value == 2) {
        source_ = Source::Portal;
        setDark(value == 1);
    } else {
        source_ = Source::Palette;
        readPalette();
    }
}

void Appearance::readPalette()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    setDark(window.lightnessF() < 0.5);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        source_ == Source::Palette)
        readPalette();
    return QObject::eventFilter(watched, event);
}

void Appearance::setDark(bool dark)
{
    setIfChanged(this, dark_, dark, &Appearance::darkChanged);
}
