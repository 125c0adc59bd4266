/*
 * Turns a search reading into the chips of the chip row, and turns a chip back into the constraint
 * it names. `of` builds the chips in a fixed order and sorts the contents of the sets, so the row
 * does not depend on hash order. `removing` drops one facet from a copy of the query. `toVariant`
 * and `facetOf` carry chips to and from QML, naming a facet by its position in `facetNames`.
 */
#include "FilterChip.h"

#include "index/DownloadSource.h"
#include "platform/DisplayLocale.h"
#include "views/Formatters.h"
#include "views/Theme.h"

#include <algorithm>

namespace {
ThemeColor both(const char* light, const char* dark)
{
    return ThemeColor{QColor(QLatin1String(light)), QColor(QLatin1String(dark))};
}

// Kept in the order of `Facet::Kind`'s enumerators. `toVariant` indexes this list by the enum
// value, and `facetOf` casts an index back to it.
const QStringList& facetNames()
{
    static const QStringList names = {QStringLiteral("kind"),    QStringLiteral("ext"),     QStringLiteral("date"),
                                      QStringLiteral("minSize"), QStringLiteral("maxSize"), QStringLiteral("source"),
                                      QStringLiteral("screenshots"), QStringLiteral("keyword")};
    return names;
}

// The chip's label and symbol name for a kind; `Other` falls through to the default.
std::pair<QString, QString> kindLabel(FileKind kind)
{
    switch (kind) {
    case FileKind::Image: return {QStringLiteral("Images"), QStringLiteral("photo.fill")};
    case FileKind::Video: return {QStringLiteral("Videos"), QStringLiteral("play.rectangle.fill")};
    case FileKind::Audio: return {QStringLiteral("Music"), QStringLiteral("music.note")};
    case FileKind::Document: return {QStringLiteral("Documents"), QStringLiteral("doc.text.fill")};
    case FileKind::Archive: return {QStringLiteral("Archives"), QStringLiteral("archivebox.fill")};
    case FileKind::App: return {QStringLiteral("Apps"), QStringLiteral("app.badge.fill")};
    case FileKind::Other: break;
    }
    return {QStringLiteral("Other"), QStringLiteral("doc.fill")};
}

// Sorted so that chip order does not follow the set's hash order.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

FilterChip chip(FilterChip::Facet::Kind kind, QString value, QString label, QString symbol, ThemeColor tint)
{
    return FilterChip{{kind, std::move(value)}, std::move(label), std::move(symbol), std::move(tint)};
}
} // namespace

QList<FilterChip> FilterChip::of(const SearchQuery& query)
{
    using K = Facet::Kind;
    const FileFilter& filter = query.filter;
    QList<FilterChip> chips;

    // Kinds are ordered by their string names. The dereference on the next line relies on
    // `fromString` accepting every name that `toString` gives.
    QStringList kinds;
    for (const FileKind kind : filter.kinds)
        kinds.append(FileKinds::toString(kind));
    std::sort(kinds.begin(), kinds.end());
    for (const QString& name : kinds) {
        const FileKind kind = *FileKinds::fromString(name);
        const auto [label, symbol] = kindLabel(kind);
        chips.append(chip(K::FileKind, name, label, symbol, Theme::kindColor(kind)));
    }
    for (const QString& ext : sorted(filter.extensions))
        chips.append(chip(K::Ext, ext, ext.toUpper(), QStringLiteral("doc"), both("#2F74E0", "#6AA2FF")));
    if (filter.screenshotsOnly)
        chips.append(chip(K::Screenshots, {}, QStringLiteral("Screenshots"), QStringLiteral("camera.viewfinder"),
                          both("#0E9AA7", "#45C9D4")));
    // The chip is shown only when the range has a bound. Modified adds no prefix, so Added with
    // "Yesterday" reads "Downloaded · Yesterday". Modified with no label reads just "Date".
    if (filter.dateFrom || filter.dateTo) {
        QStringList parts;
        switch (filter.dateField) {
        case DateField::Modified: break;
        case DateField::Added: parts.append(QStringLiteral("Downloaded")); break;
        case DateField::Opened: parts.append(QStringLiteral("Opened")); break;
        case DateField::Created: parts.append(QStringLiteral("Created")); break;
        }
        if (query.dateLabel)
            parts.append(*query.dateLabel);
        const QString label = parts.isEmpty() ? QStringLiteral("Date") : parts.join(QStringLiteral(" \u00B7 "));
        chips.append(chip(K::Date, {}, label, QStringLiteral("calendar"), both("#8A6A4F", "#C9A88A")));
    }
    // One tint shared by both size chips.
    const ThemeColor slate = both("#5B6B8C", "#9DB0D6");
    if (filter.minSize)
        chips.append(chip(K::MinSize, {}, QStringLiteral("Over ") + Formatters::fileSize(*filter.minSize),
                          QStringLiteral("arrow.up.right"), slate));
    if (filter.maxSize)
        chips.append(chip(K::MaxSize, {}, QStringLiteral("Under ") + Formatters::fileSize(*filter.maxSize),
                          QStringLiteral("arrow.down.right"), slate));
    for (const QString& id : sorted(filter.sources)) {
        const DownloadSource source{id};
        chips.append(chip(K::Source, id, QStringLiteral("From ") + source.title(), source.symbol(), Theme::sourceColor(id)));
    }
    // Keywords keep the query's order. A repeated keyword yields repeated chips, which the list
    // model keeps apart.
    for (const QString& word : query.keywords)
        chips.append(chip(K::Keyword, word, QStringLiteral("\u201C") + word + QStringLiteral("\u201D"),
                          QStringLiteral("text.magnifyingglass"), Theme::secondaryInk()));
    return chips;
}

// Works on the copy it was given and returns it. A kind value that does not parse leaves the kinds
// untouched. The date case clears both bounds and the label but keeps `dateField`.
SearchQuery FilterChip::removing(const Facet& facet, SearchQuery query)
{
    FileFilter& filter = query.filter;
    switch (facet.kind) {
    case Facet::Kind::FileKind:
        if (const std::optional<FileKind> kind = FileKinds::fromString(facet.value))
            filter.kinds.remove(*kind);
        break;
    case Facet::Kind::Ext: filter.extensions.remove(facet.value); break;
    case Facet::Kind::Source: filter.sources.remove(facet.value); break;
    case Facet::Kind::Keyword:
        query.keywords.removeAll(facet.value);
        query.relatedTerms.removeAll(facet.value);
        break;
    case Facet::Kind::Date:
        filter.dateFrom = std::nullopt;
        filter.dateTo = std::nullopt;
        query.dateLabel = std::nullopt;
        break;
    case Facet::Kind::MinSize: filter.minSize = std::nullopt; break;
    case Facet::Kind::MaxSize: filter.maxSize = std::nullopt; break;
    case Facet::Kind::Screenshots: filter.screenshotsOnly = false; break;
    }
    return query;
}

QVariantMap FilterChip::toVariant() const
{
    return {{QStringLiteral("facet"), facetNames().at(int(facet.kind))},
            {QStringLiteral("value"), facet.value},
            {QStringLiteral("label"), label},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("light"), tint.light},
            {QStringLiteral("dark"), tint.dark}};
}

std::optional<FilterChip::Facet> FilterChip::facetOf(const QVariantMap& chip)
{
    // An unknown facet name gives no facet. A missing value reads as an empty string.
    const qsizetype index = facetNames().indexOf(chip.value(QStringLiteral("facet")).toString());
    if (index < 0)
        return std::nullopt;
    return Facet{Facet::Kind(index), chip.value(QStringLiteral("value")).toString()};
}
