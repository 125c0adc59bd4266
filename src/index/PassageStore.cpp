#include "PassageStore.h"

#include "StoreSQL.h"
#include "TextChunker.h"
#include "platform/NativePath.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

using StoreSQL::fileOwner;
using StoreSQL::stateValue;
using StoreSQL::versionBinds;
using StoreSQL::versionTest;

namespace {
using Cached = SQLiteDatabase::Cached;

// The first `count` user-perceived characters of a text.
QString leadingCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return finder.position() < 0 ? text : text.left(finder.position());
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}
bool isNumber(char32_t c)
{
    return QChar::isNumber(c);
}

QString spacedName(const QString& base)
{
    const QList<uint> codes = base.toUcs4();
    QString out;
    out.reserve(base.size() + 8);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            const char32_t a = codes[i - 1];
            const char32_t b = codes[i];
            if ((QChar::isLower(a) && QChar::isUpper(b)) || (isLetter(a) && isNumber(b)))
                out += QLatin1Char(' ');
        }
        const char32_t c = codes[i];
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString baseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name whose only dot is its first character has no extension.
    if (dot <= 0)
        return name;
    return name.left(dot);
}
} // namespace

void PassageStore::deletePassages(const QString& ownerType, const QString& ownerID)
{
    const InUse inUse(connection_);
    deletePassages(ownerType, QStringList{ownerID});
}

void PassageStore::deletePassages(const QString& ownerType, const QStringList& ownerIDs)
{
    const InUse inUse(connection_);
    // Through the owner index of the content table: a plain WHERE on the
    // unindexed owner columns would scan every passage.
    static const Cached lookup(QStringLiteral("SELECT id FROM passages_content WHERE c2 = ? AND c3 = ?"));
    static const Cached removeTitle(QStringLiteral("DELETE FROM passage_titles WHERE rowid = ?"));
    static const Cached remove(QStringLiteral("DELETE FROM passages WHERE rowid = ?"));
    QList<int64_t> ids;
    for (const QString& ownerID : ownerIDs)
        for (const SQLRow& row : db().query(lookup, {SQLValue::text(ownerType), SQLValue::text(ownerID)}))
            if (const auto id = row.integer(QStringLiteral("id")))
                ids.append(*id);
    // The full-text tables gather a transaction's changes in memory and write
    // them out as one new segment at its end, unless a change comes for a
    // rowid below one already gathered: then they write out what they have
    // first. Deletes in rowid order, before any insert, keep a batch one
    // segment, and the commit that writes it (and the merges it sets off) short.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const int64_t id : ids) {
        db().run(removeTitle, {SQLValue::integer(id)});
        db().run(remove, {SQLValue::integer(id)});
    }
}

void PassageStore::insertPassages(const QString& ownerType, const QString& ownerID, const QString& title,
                                  const QStringList& bodies)
{
    static const Cached insert(
        QStringLiteral("INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES(?, ?, ?, ?, ?)"));
    static const Cached insertTitle(QStringLiteral("INSERT INTO passage_titles(rowid, title) VALUES(?, ?)"));
    const QStringList rows = bodies.isEmpty() ? QStringList{QString()} : bodies;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        db().run(insert, {SQLValue::text(i == 0 ? title : QString()), SQLValue::text(rows[i]),
                          SQLValue::text(ownerType), SQLValue::text(ownerID), SQLValue::integer(i)});
        if (i == 0 && !title.isEmpty())
            db().run(insertTitle, {SQLValue::integer(db().lastInsertRowID()), SQLValue::text(title)});
    }
}

void PassageStore::replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                                   const QStringList& bodies)
{
    const InUse inUse(connection_);
    const bool ownTransaction = db().unbroken([&] { return !db().inTransaction(); });
    db().asUnit([&] {
        deletePassages(ownerType, ownerID);
        insertPassages(ownerType, ownerID, title, bodies);
    });
    // Made on the GUI thread (a meeting's passages): one step at most, the
    // rest of what is owed left to the indexer's next write.
    if (ownTransaction)
        connection_.merger().mergeOwed(1);
}

void PassageStore::mergeSegments(int maxSteps)
{
    const InUse inUse(connection_);
    connection_.merger().mergeOwed(maxSteps);
}

QString PassageStore::searchableTitle(const FileRecord& record)
{
    QStringList parts{record.name, spacedName(baseName(record.name))};
    const QString path = NativePath::displayed(record.path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash >= 0 ? path.left(slash) : QString();
    QStringList folders = parent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (folders.size() > 2)
        folders.removeFirst();
    parts += folders;
    return parts.join(QLatin1Char(' '));
}

bool PassageStore::storeText(int64_t fileID, const FileRecord& record, const QString& text,
                             std::optional<int64_t> pages)
{
    const InUse inUse(connection_);
    const FileText item{fileID, record, TextChunker::chunks(text), pages};
    const bool stored = db().transaction([&] { return storeTextUnits({item}) == 1; });
    connection_.merger().mergeOwed();
    return stored;
}

void PassageStore::storeTexts(const QList<FileText>& texts, const std::function<bool()>& mergeMore)
{
    const InUse inUse(connection_);
    if (texts.isEmpty())
        return;
    db().transaction([&] { storeTextUnits(texts); });
    connection_.merger().mergeOwed(std::numeric_limits<int>::max(), mergeMore);
}

qsizetype PassageStore::storeTextUnits(const QList<FileText>& texts)
{
    static const QString set =
        QStringLiteral("UPDATE files SET text_state = ?, text_excerpt = ?, pages = COALESCE(?, pages)");
    // The walk leaves a picture's size to the reader of its text.
    static const QString read = QStringLiteral(", width = COALESCE(?, width), height = COALESCE(?, height)");
    static const QString told = QStringLiteral(", kind = ?, uti = ?, width = ?, height = ?, duration = ?");
    static const QString byID = QStringLiteral(" WHERE id = ?");
    static const Cached update(set + read + byID);
    static const Cached updateVersion(set + read + byID + versionTest());
    // A file judged by its first bytes takes the kind and type they told with its text.
    static const Cached updateTold(set + told + byID);
    static const Cached updateToldVersion(set + told + byID + versionTest());
    QList<const FileText*> kept;
    QStringList owners;
    for (const FileText& text : texts) {
        const std::optional<QString> excerpt =
            text.passages.isEmpty() ? std::nullopt
                                    : std::optional(leadingCharacters(text.passages.first(), 600));
        QList<SQLValue> binds{stateValue(text.passages.isEmpty() ? TextState::None : TextState::Stored),
                              SQLValue::optionalText(excerpt), SQLValue::optionalInteger(text.pages)};
        if (text.typeToldByContent)
            binds << SQLValue::text(FileKinds::toString(text.record.kind))
                  << SQLValue::optionalText(text.record.uti) << SQLValue::optionalInteger(text.headers.width)
                  << SQLValue::optionalInteger(text.headers.height)
                  << SQLValue::optionalReal(text.headers.duration);
        else
            binds << SQLValue::optionalInteger(text.headers.width) << SQLValue::optionalInteger(text.headers.height);
        binds << SQLValue::integer(text.fileID);
        if (text.onlyOverReadVersion)
            binds += versionBinds(text.record);
        const Cached& statement = text.typeToldByContent
                                      ? (text.onlyOverReadVersion ? updateToldVersion : updateTold)
                                      : (text.onlyOverReadVersion ? updateVersion : update);
        const int64_t changed = db().run(statement, binds);
        // The row went away while the text was being read: passages without a
        // file would be found by searches and never removed. Or the file
        // changed meanwhile: its new version waits to be read.
        if (changed == 0)
            continue;
        kept.append(&text);
        owners.append(QString::number(text.fileID));
    }
    // Every old passage goes before any new one is written (see deletePassages()).
    deletePassages(fileOwner, owners);
    for (qsizetype i = 0; i < kept.size(); ++i)
        insertPassages(fileOwner, owners[i], searchableTitle(kept[i]->record), kept[i]->passages);
    return kept.size();
}

QStringList PassageStore::filePassages(int64_t fileID) const
{
    const InUse inUse(connection_);
    // Read from the full-text table's content table through its owner index:
    // the owner columns of the full-text table itself are not indexed.
    static const Cached bodies(
        QStringLiteral("SELECT c1 AS body FROM passages_content WHERE c2 = ? AND c3 = ? ORDER BY c4"));
    QStringList passages;
    for (const SQLRow& row :
         db().query(bodies, {SQLValue::text(fileOwner), SQLValue::text(QString::number(fileID))}))
        if (const std::optional<QString> body = row.string(QStringLiteral("body")))
            passages.append(*body);
    return passages;
}
