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

// Made once, on first use; C++ guarantees a function's static is made by one thread.
QUrl productURL()
{
    static const QUrl url(QStringLiteral("https://corvath.com/ondrel"));
    return url;
}
QUrl supportURL()
{
    static const QUrl url(QStringLiteral("https://corvath.com/support"));
    return url;
}
QUrl privacyURL()
{
    static const QUrl url(QStringLiteral("https://corvath.com/privacy"));
    return url;
}
QUrl termsURL()
{
    static const QUrl url(QStringLiteral("https://corvath.com/terms"));
    return url;
}
QUrl homeURL()
{
    static const QUrl url(QStringLiteral("https://corvath.com"));
    return url;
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
