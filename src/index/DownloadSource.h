#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One row of the fixed table of download sources the library recognises.
struct KnownSource {
    // Stable lower-case id, stored as a file's source.
    QString id;
    // The name shown to the user.
    QString title;
    // The name of the symbol drawn for the source.
    QString symbol;
    // Web hosts of the service, lower-case, without a leading "www.".
    QStringList hosts;
    // Names of downloading applications that identify the service (any case).
    QStringList agents;
    // Lower-case words and phrases by which a search request names the source.
    QStringList aliases;

    bool operator==(const KnownSource& other) const = default;

    // The 21 rows in table order (the order breaks ties in matching). Built
    // once, then read-only from any thread.
    static const QList<KnownSource>& all();
    // The rows by id.
    static const QHash<QString, KnownSource>& byID();
    // The source a web host belongs to: the row of the longest table host that
    // the host equals or is a subdomain of (after lower-casing and dropping one
    // leading "www."); the first row visited among equally long ones.
    static std::optional<KnownSource> match(const QString& host);
};

// The id of a download source: a known source's id, or "web:" followed by a
// lower-case host without its leading "www.". Plain value, identified by `id`.
struct DownloadSource {
    QString id;

    bool operator==(const DownloadSource& other) const = default;

    // The known row of this id, or none.
    std::optional<KnownSource> known() const;
    // The known row's title; else the host of a "web:" id; else the id itself.
    QString title() const;
    // The known row's symbol; else "globe".
    QString symbol() const;

    // The host of an http or https URL, or none for another scheme or no host.
    static std::optional<QString> webHost(const QUrl& url);

    // The where-from strings that are http or https addresses, unchanged and
    // in order; only these count as a file's source and its link.
    static QStringList webAddresses(const QStringList& whereFroms);

    // The source id of a downloaded file from its where-from addresses (in the
    // order they were recorded; those that are not http or https are passed
    // over) and the name of the application that downloaded it; none when
    // nothing identifies a source.
    static std::optional<QString> classify(const QStringList& whereFroms,
                                           const std::optional<QString>& agent);
};

inline size_t qHash(const DownloadSource& source, size_t seed = 0)
{
    return qHash(source.id, seed);
}
