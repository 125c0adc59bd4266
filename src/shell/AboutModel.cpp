/*
 * Provides the About window's data to QML. The link and product rows are built from CorvathSuite
 * as variant maps with fixed keys. The version is captured when the model is made. The third-party
 * notices are read from a resource only once per process and cached in a function-local static.
 */
#include "AboutModel.h"

#include "CorvathSuite.h"
#include "platform/Utf8.h"

#include <QFile>
#include <QVariantMap>

AboutModel::AboutModel(QObject* parent) : QObject(parent), version_(CorvathSuite::appVersion()) {}

QString AboutModel::webDomain()
{
    return CorvathSuite::webDomain();
}

QVariantList AboutModel::links()
{
    // Each row is a map with the keys symbol, title and url, which the QML reads by name.
    auto row = [](const char* symbol, const char* title, const QUrl& url) {
        return QVariantMap{{QStringLiteral("symbol"), QString::fromUtf8(symbol)},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("url"), url}};
    };
    return {row("globe", "Corvath Ondrel website", CorvathSuite::productURL()),
            row("questionmark.circle", "Support", CorvathSuite::supportURL()),
            row("envelope", "Send feedback", CorvathSuite::feedbackURL()),
            row("hand.raised", "Privacy policy", CorvathSuite::privacyURL()),
            row("doc.text", "Terms of use", CorvathSuite::termsURL())};
}

QVariantList AboutModel::products()
{
    QVariantList rows;
    for (const CorvathSuite::Product& product : CorvathSuite::products())
        rows.append(QVariantMap{{QStringLiteral("name"), product.name},
                                {QStringLiteral("platforms"), product.platforms},
                                {QStringLiteral("tagline"), product.tagline},
                                {QStringLiteral("badge"), product.badge},
                                {QStringLiteral("symbol"), product.symbol},
                                {QStringLiteral("url"), product.url}});
    return rows;
}

QVariant AboutModel::noticesValue() const
{
    // A missing text becomes an invalid QVariant, which QML sees as undefined.
    const std::optional<QString>& text = noticesText();
    return text ? QVariant(*text) : QVariant();
}

const std::optional<QString>& AboutModel::noticesText()
{
    // The static caches a failed read too, so a missing resource is not tried again.
    static const std::optional<QString> text = readNotices(noticesResource);
    return text;
}

std::optional<QString> AboutModel::readNotices(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error after a successful open, for example a partial read, also gives none.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return Utf8::decode(bytes);
}
