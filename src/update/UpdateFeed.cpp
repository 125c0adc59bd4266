/*
 * Reads a release feed into releases and picks the newest one above a given version. `parse` walks
 * the XML once, filling one pending release per item and keeping it only when it names a version;
 * `newestAfter` ranks the kept releases with `compareVersions`, which compares the runs of digits
 * and letters that `tokens` cuts from each version.
 */
#include "UpdateFeed.h"

#include <QXmlStreamReader>

namespace {
struct Token {
    bool number = false;
    qulonglong value = 0;
    QString word;
};

// Each run of digits becomes a number and each run of letters a lower-cased word; any other
// character only separates them, so "1.2-Beta3" gives 1, 2, "beta", 3, and "1-2" reads like "1.2".
QList<Token> tokens(const QString& version)
{
    QList<Token> list;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version[i];
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < version.size() && version[j].isDigit())
                ++j;
            Token token;
            token.number = true;
            bool ok = false;
            token.value = version.mid(i, j - i).toULongLong(&ok);
            // A digit run too long for 64 bits counts as the largest number.
            if (!ok)
                token.value = ~0ULL;
            list.append(token);
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < version.size() && version[j].isLetter())
                ++j;
            Token token;
            token.word = version.mid(i, j - i).toLower();
            list.append(token);
            i = j;
        } else {
            ++i;
        }
    }
    return list;
}

// The trimmed value of the first attribute with this local name, or empty.
QString attribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name)
            return a.value().toString().trimmed();
    }
    return {};
}
} // namespace

namespace UpdateFeed {

QList<UpdateRelease> parse(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    QList<UpdateRelease> releases;
    bool sawRoot = false;
    std::optional<UpdateRelease> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            // Only the first element is checked and must be rss; items are then read at any depth.
            if (!sawRoot) {
                sawRoot = true;
                if (name != QLatin1String("rss"))
                    throw UpdateError(QStringLiteral("The update feed is not an RSS feed."));
                continue;
            }
            if (name == QLatin1String("item")) {
                item = UpdateRelease{};
            } else if (item && name == QLatin1String("enclosure")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString url = attribute(attributes, QLatin1String("url"));
                // Each enclosure with a url replaces the address, so the last one counts.
                if (!url.isEmpty())
                    item->downloadURL = QUrl(url);
                const QString version = attribute(attributes, QLatin1String("version"));
                // Enclosure attributes fill only what is still empty, while the version and
                // shortVersionString elements always overwrite, so an element wins over the
                // attribute in either order.
                if (!version.isEmpty() && item->version.isEmpty())
                    item->version = version;
                const QString shown = attribute(attributes, QLatin1String("shortVersionString"));
                if (!shown.isEmpty() && item->displayVersion.isEmpty())
                    item->displayVersion = shown;
            } else if (item && name == QLatin1String("version")) {
                item->version = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("shortVersionString")) {
                item->displayVersion = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("title")) {
                item->title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("link")) {
                const QString link = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (!link.isEmpty())
                    item->link = QUrl(link);
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            // An item without a version is dropped; otherwise the shown version falls back to the
            // version, and a missing or invalid download address falls back to the link.
            if (!item->version.isEmpty()) {
                if (item->displayVersion.isEmpty())
                    item->displayVersion = item->version;
                if (!item->downloadURL.isValid() || item->downloadURL.isEmpty())
                    item->downloadURL = item->link;
                releases.append(*item);
            }
            item.reset();
        }
    }
    // A read error anywhere throws and drops the releases gathered so far.
    if (reader.hasError())
        throw UpdateError(QStringLiteral("The update feed could not be read: ") + reader.errorString());
    if (!sawRoot)
        throw UpdateError(QStringLiteral("The update feed is empty."));
    return releases;
}

int compareVersions(const QString& a, const QString& b)
{
    // For example, "1.0" equals "1" (a missing part reads as 0); "1.2" is below "1.2.1"; "1.0" is
    // above "1.0beta", while "1.0b2" is below "1.0"; and "1.01" equals "1.1".
    const QList<Token> left = tokens(a);
    const QList<Token> right = tokens(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const bool hasLeft = i < left.size();
        const bool hasRight = i < right.size();
        // A missing part reads as 0 against a number, and as the release
        // (newer) against a word such as "beta".
        const Token l = hasLeft ? left[i] : Token{true, 0, {}};
        const Token r = hasRight ? right[i] : Token{true, 0, {}};
        if (!hasLeft && !r.number)
            return 1;
        if (!hasRight && !l.number)
            return -1;
        if (l.number && r.number) {
            if (l.value != r.value)
                return l.value < r.value ? -1 : 1;
        } else if (l.number != r.number) {
            // A number beats a word in the same place, so "1.1" is above "1.beta".
            return l.number ? 1 : -1;
        } else {
            // Both words are already lower-cased, so this orders them by letter regardless of
            // case: "alpha" < "beta" < "rc".
            const int order = l.word.compare(r.word);
            if (order != 0)
                return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateRelease> newestAfter(const QList<UpdateRelease>& releases, const QString& current)
{
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease& release : releases) {
        // Releases at or below the running version never count, and among equal newer versions the
        // first in feed order stays.
        if (compareVersions(release.version, current) <= 0)
            continue;
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}

} // namespace UpdateFeed
