/*
 * Maps each citation kind to and from its lowercase name, hashes citations, reads a file's row id
 * out of the owner id, and converts citations to and from the stored JSON object. The kind's name
 * ties these together: toJSON writes it, fromString finds a kind by comparing a name with toString
 * of each kind, and a kind's hash is its name's hash.
 */
#include "Citation.h"

#include "StoredJSON.h"

#include <QHashFunctions>
#include <QRegularExpression>

QString CitationKinds::toString(Citation::Kind kind)
{
    switch (kind) {
    case Citation::Kind::File:
        return QStringLiteral("file");
    case Citation::Kind::Note:
        return QStringLiteral("note");
    case Citation::Kind::Transcript:
        return QStringLiteral("transcript");
    }
    // Reached only for a value outside the three enumerators; the empty name it returns matches no
    // kind in fromString.
    return {};
}

std::optional<Citation::Kind> CitationKinds::fromString(const QString& name)
{
    // A name is recognized only by comparison with toString, so a new enumerator must be added
    // both to the switch above and to this list. Case matters: "File" gives none.
    for (Citation::Kind kind : {Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript}) {
        if (toString(kind) == name)
            return kind;
    }
    return std::nullopt;
}

size_t qHash(Citation::Kind kind, size_t seed)
{
    return qHash(CitationKinds::toString(kind), seed);
}

size_t qHash(const Citation& citation, size_t seed)
{
    return qHashMulti(seed, citation.kind, citation.ownerID, citation.title, citation.detail,
                      citation.excerpt);
}

std::optional<int64_t> Citation::fileID() const
{
    if (kind != Kind::File)
        return std::nullopt;
    // Static so the pattern is compiled once. It allows only an optional sign and ASCII digits:
    // "+42" and "-7" pass, "42 " and "4a" do not.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(ownerID).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = ownerID.toLongLong(&ok);
    // Text that fits the pattern but is out of the 64-bit range, such as twenty nines, fails here
    // and gives none.
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

JSONValue Citation::toJSON() const
{
    return JSONValue::object({{QStringLiteral("kind"), CitationKinds::toString(kind)},
                              {QStringLiteral("ownerID"), ownerID},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("detail"), detail},
                              {QStringLiteral("excerpt"), excerpt}});
}

Citation Citation::fromJSON(const JSONReader& json)
{
    Citation citation;
    const QString kind = json.field<QString>(QStringLiteral("kind"));
    const std::optional<Kind> known = CitationKinds::fromString(kind);
    // An unknown or missing kind name is reported through json.fail, which is what makes this
    // decode throw JSONDecodeError before *known is read.
    if (!known)
        json.fail(QStringLiteral("unknown kind \"%1\"").arg(kind));
    citation.kind = *known;
    citation.ownerID = json.field<QString>(QStringLiteral("ownerID"));
    citation.title = json.field<QString>(QStringLiteral("title"));
    citation.detail = json.field<QString>(QStringLiteral("detail"));
    citation.excerpt = json.field<QString>(QStringLiteral("excerpt"));
    return citation;
}

QByteArray Citation::listJSONData(const QList<Citation>& citations)
{
    JSONValue::Array elements;
    // The array ends with exactly one element per citation, so its size is known ahead.
    elements.reserve(size_t(citations.size()));
    for (const Citation& citation : citations)
        elements.push_back(citation.toJSON());
    return JSONValue(std::move(elements)).jsonData();
}

QList<Citation> Citation::listFromJSONData(const QByteArray& utf8)
{
    return StoredJSON::decode<QList<Citation>>(utf8);
}
