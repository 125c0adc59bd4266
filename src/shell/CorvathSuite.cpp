#include "CorvathSuite.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <QVariant>

namespace {
QString part(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return QStringLiteral("?");
    return value.toString();
}
} // namespace

namespace CorvathSuite {
QString appVersion()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QVariant version = app ? QVariant(QCoreApplication::applicationVersion()) : QVariant();
    const QVariant build = app ? app->property("build") : QVariant();
    return part(version) + QStringLiteral(" (") + part(build) + QLatin1Char(')');
}

QUrl feedbackURL()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QStringLiteral("feedback@corvath.com"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Corvath Ondrel ") + appVersion() + QStringLiteral(" feedback"));
    url.setQuery(query);
    return url;
}

QUrl productURL() { return QUrl(QStringLiteral("https://corvath.com/ondrel")); }
QUrl supportURL() { return QUrl(QStringLiteral("https://corvath.com/support")); }
QUrl privacyURL() { return QUrl(QStringLiteral("https://corvath.com/privacy")); }
QUrl termsURL() { return QUrl(QStringLiteral("https://corvath.com/terms")); }
QUrl homeURL() { return QUrl(QStringLiteral("https://corvath.com")); }
} // namespace CorvathSuite
