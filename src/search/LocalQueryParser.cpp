#include "LocalQueryParser.h"

#include "ParserRules.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <mutex>
#include <vector>

namespace {

// Every pattern compiled so far, by its exact text. Compiling (and storing)
// happens under the lock; matching runs outside it on the shared compiled
// pattern, which Qt allows from several threads at once.
class RegexCache {
public:
    QRegularExpression get(const QString& pattern)
    {
        std::lock_guard guard(lock_);
        const auto found = compiled_.constFind(pattern);
        if (found != compiled_.constEnd())
            return *found;
        // Without Unicode properties \b, \w, \s and \d are ASCII-only, and
        // "\bpdf\b" would match inside "pdfé".
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!expression.isValid())
            return expression; // not kept: tried again on its next use
        expression.optimize();
        compiled_.insert(pattern, expression);
        return expression;
    }

private:
    std::mutex lock_;
    QHash<QString, QRegularExpression> compiled_;
};

RegexCache& regexCache()
{
    static RegexCache cache;
    return cache;
}

bool isASCII(char16_t c)
{
    return c < 0x80;
}

// A match must begin and end between characters: a pattern that stops before
// a combining mark has not read the whole character.
bool onCharacterBoundary(const QString& text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const char16_t before = text[position - 1].unicode();
    const char16_t after = text[position].unicode();
    if (isASCII(before) && isASCII(after))
        return !(before == u'\r' && after == u'\n');
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

// Grapheme clusters of `text`, as views into it.
template <typename Visit> void forEachCharacter(QStringView text, Visit&& visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end <= start)
            break;
        visit(text.mid(start, end - start));
        start = end;
    }
}

qsizetype characterCount(QStringView text)
{
    bool plain = true;
    for (qsizetype i = 0; i < text.size() && plain; ++i)
        plain = isASCII(text[i].unicode()) && text[i] != u'\r';
    if (plain)
        return text.size();
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView) { ++count; });
    return count;
}

// The first code point of a character decides what it is: a base letter with
// combining marks is a letter, an emoji sequence is neither letter nor number.
char32_t firstCodePoint(QStringView character)
{
    const QChar first = character.front();
    if (first.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, character[1]);
    if (first.isSurrogate())
        return 0xFFFD;
    return first.unicode();
}

std::optional<QStringList> groupsOf(const QRegularExpression& pattern, const QString& text, qsizetype* start,
                                    qsizetype* end)
{
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    *start = match.capturedStart(0);
    *end = match.capturedEnd(0);
    if (*start < 0 || *end < *start || !onCharacterBoundary(text, *start) || !onCharacterBoundary(text, *end))
        return std::nullopt;
    QStringList groups;
    const int count = pattern.captureCount();
    groups.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        groups.append(match.captured(i)); // empty when the group took no part
    }
    return groups;
}

// The request as the rules read it: lower-case, typographic apostrophes and
// no-break spaces made plain. Lone surrogates become U+FFFD, since the
// expression engine refuses a subject that is not well-formed UTF-16.
QString workingText(const QString& request)
{
    QString text = request.toLower();
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar& c = text[i];
        if (c == QChar(0x2019)) {
            c = QLatin1Char('\'');
        } else if (c == QChar(0x00A0)) {
            c = QLatin1Char(' ');
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}

} // namespace

LocalQueryParser::LocalQueryParser(QDateTime now, SearchCalendar calendar)
    : now_(std::move(now)), calendar_(std::move(calendar))
{}

SearchQuery LocalQueryParser::parse(const QString& text) const
{
    Reading reading;
    reading.query.raw = text;
    reading.text = workingText(text);
    // The order matters: each group sees only what the ones before it left.
    readSizes(reading);
    readSources(reading);
    readDateField(reading);
    readDates(reading);
    readKinds(reading);
    reading.query.keywords = tokenize(reading.text);
    return reading.query;
}

const QSet<QString>& LocalQueryParser::stopWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "a",         "an",      "the",    "find",     "show",       "me",        "my",      "mine",
            "all",       "any",     "some",   "file",     "files",      "that",      "which",   "with",
            "has",       "have",    "had",    "contains", "containing", "contain",   "about",   "for",
            "of",        "in",      "on",     "to",       "from",       "is",        "are",     "was",
            "were",      "where",   "i",      "get",      "give",       "look",      "looking", "search",
            "searching", "open",    "please", "can",      "you",        "what",      "whats",   "saved",
            "got",       "called",  "named",  "it",       "its",        "those",     "these",   "there",
            "one",       "ones",    "stuff",  "thing",    "things",     "our",       "we",      "do",
            "did",       "does",    "and",    "or",       "at",         "by",        "this",    "be",
            "been",      "need",    "want",   "wanted",   "where's",    "something", "items",   "item",
            "copy",      "version", "kind",   "type",     "related",    "regarding", "around",  "like",
            "just",      "also",    "out",    "up",       "could",      "would",     "should",  "know",
            "remember",  "think",   "maybe",  "list",     "see",        "into",
        };
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QRegularExpression LocalQueryParser::compiled(const QString& pattern)
{
    return regexCache().get(pattern);
}

std::optional<QStringList> LocalQueryParser::firstMatch(const QRegularExpression& pattern,
                                                        const QString& text)
{
    qsizetype start = 0;
    qsizetype end = 0;
    return groupsOf(pattern, text, &start, &end);
}

std::optional<QStringList> LocalQueryParser::consume(const QRegularExpression& pattern, QString& text)
{
    qsizetype start = 0;
    qsizetype end = 0;
    std::optional<QStringList> groups = groupsOf(pattern, text, &start, &end);
    if (!groups)
        return std::nullopt;
    const qsizetype width = characterCount(QStringView(text).mid(start, end - start));
    text.replace(start, end - start, QString(width, QLatin1Char(' ')));
    return groups;
}

std::optional<QStringList> LocalQueryParser::firstMatch(const QString& pattern, const QString& text)
{
    return firstMatch(compiled(pattern), text);
}

std::optional<QStringList> LocalQueryParser::consume(const QString& pattern, QString& text)
{
    return consume(compiled(pattern), text);
}

QStringList LocalQueryParser::tokenize(const QString& text)
{
    const QSet<QString>& stop = stopWords();
    QStringList keywords;
    QSet<QString> seen;
    std::vector<QStringView> run;

    const auto finishRun = [&] {
        auto first = run.begin();
        auto last = run.end();
        while (first != last && *first == u"-")
            ++first;
        while (last != first && *(last - 1) == u"-")
            --last;
        const qsizetype count = last - first;
        const bool keep = count > 1 || (count == 1 && QChar::isNumber(firstCodePoint(*first)));
        if (keep) {
            QString token;
            for (auto it = first; it != last; ++it)
                token.append(*it);
            if (!stop.contains(token) && !seen.contains(token)) {
                seen.insert(token);
                keywords.append(token);
            }
        }
        run.clear();
    };

    forEachCharacter(text, [&](QStringView character) {
        const char32_t c = firstCodePoint(character);
        if (character == u"-" || QChar::isLetter(c) || QChar::isNumber(c))
            run.push_back(character);
        else
            finishRun();
    });
    finishRun();
    return keywords;
}

void LocalQueryParser::warmUp()
{
    // Parsing a request that names something of every group builds every
    // group's table, and with it compiles each pattern once.
    static const SearchCalendar calendar(QTimeZone::utc(), 1,
                                         QLocale(QLocale::English, QLocale::UnitedStates));
    (void)stopWords();
    (void)kindRules();
    LocalQueryParser(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), calendar)
        .parse(QStringLiteral("big pdfs over 5 mb under 9 mb from gmail downloaded in march yesterday"));
}
