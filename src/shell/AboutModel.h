#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the About window shows besides fixed text: the version, the links
// and the maker's other applications (from CorvathSuite), and the third-party
// notices shipped with the application. It reads no library or model.
// Main thread.
class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString webDomain READ webDomain CONSTANT)
    Q_PROPERTY(QVariantList links READ links CONSTANT)
    Q_PROPERTY(QVariantList products READ products CONSTANT)
    Q_PROPERTY(QVariant noticesText READ noticesValue CONSTANT)

public:
    explicit AboutModel(QObject* parent = nullptr);

    // Read afresh when the window's content is made.
    QString version() const { return version_; }
    static QString webDomain();
    // The link rows: maps with the keys symbol, title and url.
    static QVariantList links();
    // The product rows: maps with the keys name, platforms, tagline, badge, symbol and url.
    static QVariantList products();
    // The notices as text, or undefined when the application has none.
    QVariant noticesValue() const;

    // The application's notices resource.
    static inline const QString noticesResource = QStringLiteral(":/ondrel/THIRD_PARTY_NOTICES.txt");
    // The notices of the process: the resource read once, on first use.
    static const std::optional<QString>& noticesText();
    // The whole file as text; none when it is missing, unreadable or not UTF-8.
    static std::optional<QString> readNotices(const QString& path);

private:
    QString version_;
};
