#pragma once

#include "SearchCalendar.h"
#include "index/FileKind.h"
#include "index/QueryTypes.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QRegularExpression;

// Reads a plain-English file request ("large pdfs from gmail last week about
// the lease") into a SearchQuery with fixed rules: sizes, download sources,
// the date field, a date range and file kinds are read in that order, each
// piece a rule understood is blanked out of a lower-cased working copy, and
// what is left becomes the keywords. Pure and thread-safe: the same text,
// instant and calendar always give the same query; the only shared state is
// the process-wide cache of compiled patterns.
class LocalQueryParser {
public:
    // One row of the table of kind words.
    struct KindRule {
        QStringList aliases; // tried in this order
        QSet<FileKind> kinds;
        QSet<QString> extensions;
        bool screenshots = false;
    };

    // The most of a request the rules read, in UTF-16 units, cut after the
    // last whole character that fits; `raw` keeps the whole request.
    static constexpr qsizetype readLimit = 4000;

    LocalQueryParser(QDateTime now, SearchCalendar calendar);

    // Never fails: any text, the empty one included, gives a query whose `raw`
    // is exactly `text`.
    SearchQuery parse(const QString& text) const;

    // The 102 words dropped from keywords, QueryStopWords::words().
    static const QSet<QString>& stopWords();
    // The 20 rows of kind words, in the order they are tried.
    static const QList<KindRule>& kindRules();

    // Compiles every rule's pattern now, so that the first keystroke does not
    // pay for it. Safe to call from any thread, any number of times.
    static void warmUp();
    // How many times warmUp() has begun in this process.
    static int64_t warmUps();

    // The group texts of the first match of `pattern` in `text` (entry 0 the
    // whole match; a group that took no part gives ""), after replacing the
    // match in `text` by as many spaces as it has characters. None, with
    // `text` unchanged, when nothing matches, when the match would split a
    // character, or when the pattern does not compile.
    static std::optional<QStringList> consume(const QString& pattern, QString& text);
    // The same lookup without changing the text.
    static std::optional<QStringList> firstMatch(const QString& pattern, const QString& text);
    // The keywords left in a working text: runs of letters, numbers and
    // hyphens, trimmed of hyphens, without one-letter words, stop words and
    // repeats.
    static QStringList tokenize(const QString& text);

    // The same two operations on a pattern already taken from the cache.
    static std::optional<QStringList> consume(const QRegularExpression& pattern, QString& text);
    static std::optional<QStringList> firstMatch(const QRegularExpression& pattern, const QString& text);
    // Blanks every match of `pattern` in `text` as `consume` blanks one, in
    // one pass; stops at a match that would split a character. Whether
    // anything was blanked.
    static bool consumeAll(const QRegularExpression& pattern, QString& text);
    // The compiled pattern from the process-wide cache (compiled on first use).
    // An invalid expression when the text does not compile.
    static QRegularExpression compiled(const QString& pattern);

private:
    struct Reading;
    void readSizes(Reading& reading) const;
    void readSources(Reading& reading) const;
    void readDateField(Reading& reading) const;
    void readDates(Reading& reading) const;
    void readDateRange(Reading& reading) const;
    void readKinds(Reading& reading) const;

    QDateTime now_;
    SearchCalendar calendar_;
};
