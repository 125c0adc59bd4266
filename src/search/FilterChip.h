#pragma once

#include "index/QueryTypes.h"
#include "views/ThemeColor.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One removable constraint of a search reading, as the chip row shows it.
struct FilterChip {
    // The constraint the chip stands for; also its identity in the row.
    struct Facet {
        enum class Kind { FileKind, Ext, Date, MinSize, MaxSize, Source, Screenshots, Keyword };
        Kind kind = Kind::Keyword;
        // The kind's raw name, the extension, the source id or the keyword.
        QString value;
        bool operator==(const Facet&) const = default;
    };

    Facet facet;
    QString label;
    QString symbol;
    ThemeColor tint;

    bool operator==(const FilterChip&) const = default;

    // The chips of a reading: kinds, extensions, screenshots, date, sizes,
    // sources, keywords.
    static QList<FilterChip> of(const SearchQuery& query);
    // The reading without the chip's constraint (every copy of a keyword, in
    // the related terms too); unchanged when it no longer holds it.
    static SearchQuery removing(const Facet& facet, SearchQuery query);

    // {facet, value, label, symbol, light, dark} for QML.
    QVariantMap toVariant() const;
    static std::optional<Facet> facetOf(const QVariantMap& chip);
};
