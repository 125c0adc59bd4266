#include "LocalQueryParser.h"

#include "ParserRules.h"

#include "index/QueryStopWords.h"

#include "platform/BoundedCache.h"
#include "platform/Graphemes.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Every pattern compiled so far, by its exact text: the rules' patterns, a
// few hundred, well inside the bound. Matching runs on the shared compiled
// pattern, which Qt allows from several threads at once.
BoundedCache<QString, QRegularExpression>& regexCache()
{
    static BoundedCache<QString, QRegularExpression> cache(4096);
    return cache;
}

bool isASCII(char16_t c)
{
    return c < 0x80;
}

// Whether positions of one text fall between characters: a pattern that
// stops before a combining mark has not read the whole character. The
// boundaries of the text are worked out once, on the first position that
// needs them, so a pass over many matches stays linear.
class CharacterBoundaries {
public:
    explicit CharacterBoundaries(const QString& text) : text_(text) {}

    bool contains(qsizetype position)
    {
        if (position <= 0 || position >= text_.size())
            return true;
        const char16_t before = text_[position - 1].unicode();
        const char16_t after = text_[position].unicode();
        if (isASCII(before) && isASCII(after))
            return !(before == u'\r' && after == u'\n');
        if (!finder_)
            finder_.emplace(QTextBoundaryFinder::Grapheme, text_);
        finder_->setPosition(position);
        return finder_->isAtBoundary();
    }

private:
    const QString& text_;
    std::optional<QTextBoundaryFinder> finder_;
};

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

// The groups of a match (entry 0 the whole match, "" for a group that took
// no part), or none when the match would split a character.
std::optional<QStringList> groupsOf(const QRegularExpressionMatch& match, CharacterBoundaries& boundaries)
{
    const qsizetype start = match.capturedStart(0);
    const qsizetype end = match.capturedEnd(0);
    if (start < 0 || end < start || !boundaries.contains(start) || !boundaries.contains(end))
        return std::nullopt;
    QStringList groups;
    const int count = match.regularExpression().captureCount();
    groups.reserve(count + 1);
    for (int i = 0; i <= count; ++i)
        groups.append(match.captured(i));
    return groups;
}

std::optional<QStringList> firstGroups(const QRegularExpression& pattern, const QString& text,
                                       QRegularExpressionMatch* found)
{
    if (!pattern.isValid())
        return std::nullopt;
    QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    CharacterBoundaries boundaries(text);
    std::optional<QStringList> groups = groupsOf(match, boundaries);
    if (groups && found)
        *found = std::move(match);
    return groups;
}

// Appends as many spaces as `matched` has characters.
void appendBlank(QString& out, QStringView matched)
{
    out.append(QString(characterCount(matched), QLatin1Char(' ')));
}

// Full Unicode lower-casing, piece by piece: QString::toLower moves the rest
// of the text along for each letter that grows ("İ" becomes two units),
// which is quadratic on a text full of them. Case mapping looks at one code
// point at a time, so the pieces (never split inside a surrogate pair) give
// the same text.
QString lowerCased(const QString& text)
{
    constexpr qsizetype kPiece = 256;
    if (text.size() <= kPiece)
        return text.toLower();
    QString lowered;
    lowered.reserve(text.size() + text.size() / 8);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        if (text[at + length - 1].isHighSurrogate() && at + length < text.size())
            ++length;
        lowered.append(text.mid(at, length).toLower());
        at += length;
    }
    return lowered;
}

// The request as the rules read it: lower-case, typographic apostrophes and
// no-break spaces made plain. Lone surrogates become U+FFFD, since the
// expression engine refuses a subject that is not well-formed UTF-16.
QString workingText(const QString& request)
{
    QString text = lowerCased(request);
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
    // A request is a phrase or two; the rules read no more than its start, so
    // that a pasted page (or a tool call's argument) costs no more than that.
    reading.text = workingText(Graphemes::leadingUnits(text, readLimit));
    // The order matters: each group sees only what the ones before it left.
    readSizes(reading);
    readSources(reading);
    readDateField(reading);
    readDates(reading);
    readKinds(reading);
    reading.query.keywords = tokenize(reading.text);
    return reading.query;
}

const QSet<QString>& LocalQueryParser::stopWords() { return QueryStopWords::words(); }

QRegularExpression LocalQueryParser::compiled(const QString& pattern)
{
    return regexCache().get(pattern, [&pattern] {
        // Without Unicode properties \b, \w, \s and \d are ASCII-only, and
        // "\bpdf\b" would match inside "pdfé".
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    });
}

std::optional<QStringList> LocalQueryParser::firstMatch(const QRegularExpression& pattern,
                                                        const QString& text)
{
    return firstGroups(pattern, text, nullptr);
}

std::optional<QStringList> LocalQueryParser::consume(const QRegularExpression& pattern, QString& text)
{
    QRegularExpressionMatch match;
    std::optional<QStringList> groups = firstGroups(pattern, text, &match);
    if (!groups)
        return std::nullopt;
    const qsizetype start = match.capturedStart(0);
    const qsizetype end = match.capturedEnd(0);
    QString blanked;
    blanked.reserve(text.size());
    blanked.append(QStringView(text).left(start));
    appendBlank(blanked, QStringView(text).mid(start, end - start));
    blanked.append(QStringView(text).mid(end));
    text = std::move(blanked);
    return groups;
}

bool LocalQueryParser::consumeAll(const QRegularExpression& pattern, QString& text)
{
    if (!pattern.isValid())
        return false;
    // One left-to-right pass over the text as it was: blanking a mention
    // never makes a new one, so the rest need not be searched again from the
    // start. A match that would split a character ends the pass, as it would
    // end a search for the next mention.
    CharacterBoundaries boundaries(text);
    QString blanked;
    qsizetype copied = 0;
    bool found = false;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart(0);
        const qsizetype end = match.capturedEnd(0);
        if (start < copied || end < start || !boundaries.contains(start) || !boundaries.contains(end))
            break;
        if (!found)
            blanked.reserve(text.size());
        found = true;
        blanked.append(QStringView(text).mid(copied, start - copied));
        appendBlank(blanked, QStringView(text).mid(start, end - start));
        copied = end;
    }
    if (!found)
        return false;
    blanked.append(QStringView(text).mid(copied));
    text = std::move(blanked);
    return true;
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
        const bool keep = count > 1 || (count == 1 && QChar::isNumber(Graphemes::firstCodePoint(*first)));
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
        const char32_t c = Graphemes::firstCodePoint(character);
        if (character == u"-" || QChar::isLetter(c) || QChar::isNumber(c))
            run.push_back(character);
        else
            finishRun();
    });
    finishRun();
    return keywords;
}

namespace {
std::atomic<int64_t> warmUpCount{0};
} // namespace

int64_t LocalQueryParser::warmUps()
{
    return warmUpCount.load();
}

void LocalQueryParser::warmUp()
{
    warmUpCount.fetch_add(1);
    // Parsing compiles only the patterns a request may match; a search field
    // warms them all when it first takes the keys, so that no later keystroke
    // pays for one. The parse below builds the tables the patterns leave out.
    static const SearchCalendar calendar(QTimeZone::utc(), 1,
                                         QLocale(QLocale::English, QLocale::UnitedStates));
    (void)stopWords();
    (void)kindRules();
    ParserRules::compileSizeAndSourcePatterns();
    ParserRules::compileKindPatterns();
    ParserRules::compileDatePatterns();
    LocalQueryParser(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), calendar)
        .parse(QStringLiteral("big pdfs over 5 mb under 9 mb from gmail downloaded in march yesterday"));
}
