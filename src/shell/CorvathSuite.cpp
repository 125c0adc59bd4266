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

QUrl homeURL()
{
    return QUrl(QStringLiteral("https://corvath.com"));
}
QUrl productURL()
{
    return homeURL().resolved(QUrl(QStringLiteral("/ondrel")));
}
QUrl supportURL()
{
    return homeURL().resolved(QUrl(QStringLiteral("/support")));
}
QUrl privacyURL()
{
    return homeURL().resolved(QUrl(QStringLiteral("/privacy")));
}
QUrl termsURL()
{
    return homeURL().resolved(QUrl(QStringLiteral("/terms")));
}

QString webDomain() { return QStringLiteral("corvath.com"); }

const QList<Product>& products()
{
    static const QList<Product> list{
        {QStringLiteral("Corvath Ledger"), QStringLiteral("Linux \u00b7 Windows"),
         QStringLiteral("Receipts and bills, read and filed for you."), QStringLiteral("Free"),
         QStringLiteral("doc.text"), QUrl(QStringLiteral("https://corvath.com/ledger"))},
        {QStringLiteral("Corvath Shutter"), QStringLiteral("Linux"),
         QStringLiteral("Your photo library, sorted by what is in the pictures."), QStringLiteral("Beta"),
         QStringLiteral("photo"), QUrl(QStringLiteral("https://corvath.com/shutter"))},
    };
    return list;
}
} // namespace CorvathSuite
