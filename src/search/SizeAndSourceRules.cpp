// The size and download-source rules of LocalQueryParser.
#include "ParserRules.h"

#include "index/DownloadSource.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using ParserRules::GuardedPattern;

// Each with the words one of which its every match holds: the comparison
// that opens it, or the size word.
struct SizePatterns {
    GuardedPattern lower;
    GuardedPattern upper;
    GuardedPattern word;
};

QStringList latin1List(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromLatin1(item));
    return list;
}

const SizePatterns& sizePatterns()
{
    static const SizePatterns patterns{
        {QStringLiteral(
             R"((?:\b(?:over|above|more than|larger than|bigger than|greater than|at least|exceeding)\s*)"
             R"(|>=?\s*)(\d+(?:[.,]\d+)?)\s*(tb|gb|mb|kb|g|m|k|bytes?)\b)"),
         latin1List({"over", "above", "more than", "larger than", "bigger than", "greater than", "at least",
                     "exceeding", ">"})},
        {QStringLiteral(R"((?:\b(?:under|below|less than|smaller than|at most|up to)\s*|<=?\s*))"
                        R"((\d+(?:[.,]\d+)?)\s*(tb|gb|mb|kb|g|m|k|bytes?)\b)"),
         latin1List({"under", "below", "less than", "smaller than", "at most", "up to", "<"})},
        // "largest" holds "large" and "biggest" holds "big".
        {QStringLiteral(
             R"(\b(huge|large|big|largest|biggest|massive)\b(?=\s+(?:files?|videos?|movies?|)"
             R"(images?|photos?|pdfs?|documents?|downloads?|apps?|archives?|zips?|recordings?)\b))"),
         latin1List({"huge", "large", "big", "massive"})},
    };
    return patterns;
}

// Aliases too common as plain words to name a source without a preposition.
bool bareAliasAllowed(const QString& alias)
{
    static const QSet<QString> exceptions{
        QStringLiteral("drive"),    QStringLiteral("mail"), QStringLiteral("email"), QStringLiteral("x"),
        QStringLiteral("messages"), QStringLiteral("zoom"), QStringLiteral("claude")};
    return !exceptions.contains(alias);
}

struct SourceAlias {
    QString id;
    ParserRules::GuardedPattern preposition;
    std::optional<ParserRules::GuardedPattern> bare;
};

// Every alias of the known-source table, longest first (the table's order
// among equally long ones), so that "google drive" is tried before "drive".
// Both of an alias's patterns spell its first word as it is, so a request
// without that word is passed over without compiling either.
const std::vector<SourceAlias>& sourceAliases()
{
    static const std::vector<SourceAlias> aliases = [] {
        struct Pair {
            QString alias;
            QString id;
        };
        std::vector<Pair> pairs;
        for (const KnownSource& source : KnownSource::all())
            for (const QString& alias : source.aliases)
                pairs.push_back({alias, source.id});
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) { return a.alias.size() > b.alias.size(); });
        std::vector<SourceAlias> list;
        for (const Pair& pair : pairs) {
            const QString alias = ParserRules::aliasPattern(pair.alias);
            const QStringList needles = ParserRules::firstWords({pair.alias});
            SourceAlias entry{
                pair.id,
                {QStringLiteral(R"(\b(?:from|via|through|on|in|off)\s+)") + alias + QStringLiteral(R"(\b)"),
                 needles},
                std::nullopt};
            if (bareAliasAllowed(pair.alias))
                entry.bare = ParserRules::GuardedPattern{
                    QStringLiteral(R"(\b)") + alias +
                        QStringLiteral(
                            R"(\b(?=\s+(?:files?|downloads?|attachments?|images?|photos?|pictures?|pdfs?|)"
                            R"(documents?|docs?|videos?|stuff)\b))"),
                    needles};
            list.push_back(std::move(entry));
        }
        return list;
    }();
    return aliases;
}

const GuardedPattern& attachmentsPattern()
{
    static const GuardedPattern pattern{QStringLiteral(R"(\b(?:email\s+)?attachments?\b)"),
                                        latin1List({"attachment"})};
    return pattern;
}

int64_t unitMultiplier(const QString& unit)
{
    if (unit == QLatin1String("tb"))
        return 1'000'000'000'000;
    if (unit == QLatin1String("gb") || unit == QLatin1String("g"))
        return 1'000'000'000;
    if (unit == QLatin1String("mb") || unit == QLatin1String("m"))
        return 1'000'000;
    if (unit == QLatin1String("kb") || unit == QLatin1String("k"))
        return 1'000;
    return 1;
}

// Digit values of the characters of `text` (digits of any script), or none
// when one is not a decimal digit.
std::optional<std::vector<int>> digitValues(QStringView text)
{
    std::vector<int> digits;
    digits.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int value = QChar::digitValue(c);
        if (value < 0 || value > 9)
            return std::nullopt;
        digits.push_back(value);
    }
    return digits;
}

} // namespace

QString ParserRules::aliasPattern(const QString& alias)
{
    QStringList words = alias.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word = QRegularExpression::escape(word);
    return words.join(QStringLiteral(R"(\s+)"));
}

bool ParserRules::GuardedPattern::mayMatch(const QString& text) const
{
    return needles.isEmpty() || std::any_of(needles.cbegin(), needles.cend(),
                                            [&](const QString& needle) { return text.contains(needle); });
}

std::optional<QStringList> ParserRules::consume(const GuardedPattern& pattern, QString& text)
{
    if (!pattern.mayMatch(text))
        return std::nullopt;
    return LocalQueryParser::consume(LocalQueryParser::compiled(pattern.pattern), text);
}

std::optional<QStringList> ParserRules::firstMatch(const GuardedPattern& pattern, const QString& text)
{
    if (!pattern.mayMatch(text))
        return std::nullopt;
    return LocalQueryParser::firstMatch(LocalQueryParser::compiled(pattern.pattern), text);
}

bool ParserRules::consumeAll(const GuardedPattern& pattern, QString& text)
{
    if (!pattern.mayMatch(text))
        return false;
    return LocalQueryParser::consumeAll(LocalQueryParser::compiled(pattern.pattern), text);
}

void ParserRules::compile(const GuardedPattern& pattern)
{
    (void)LocalQueryParser::compiled(pattern.pattern);
}

QStringList ParserRules::firstWords(const QStringList& aliases)
{
    QStringList words;
    for (const QString& alias : aliases) {
        const QStringList split = alias.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (split.isEmpty())
            return {}; // an empty alias has no literal to look for: always try the pattern
        words.append(split.first());
    }
    QStringList needles;
    for (const QString& word : words) {
        const bool redundant = std::any_of(words.cbegin(), words.cend(), [&](const QString& other) {
            return other.size() < word.size() && word.contains(other);
        });
        if (!redundant && !needles.contains(word))
            needles.append(word);
    }
    return needles;
}

void ParserRules::compileSizeAndSourcePatterns()
{
    const SizePatterns& sizes = sizePatterns();
    for (const GuardedPattern* pattern : {&sizes.lower, &sizes.upper, &sizes.word, &attachmentsPattern()})
        compile(*pattern);
    for (const SourceAlias& alias : sourceAliases()) {
        compile(alias.preposition);
        if (alias.bare)
            compile(*alias.bare);
    }
}

std::optional<int64_t> ParserRules::wholeNumber(const QString& text)
{
    const std::optional<std::vector<int>> digits = digitValues(text);
    if (!digits || digits->empty())
        return std::nullopt;
    int64_t value = 0;
    for (int digit : *digits) {
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int64_t> ParserRules::bytes(const QString& number, const QString& unit)
{
    QString text = number;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const std::optional<std::vector<int>> whole =
        digitValues(QStringView(text).left(point < 0 ? text.size() : point));
    const std::optional<std::vector<int>> fraction =
        point < 0 ? std::vector<int>() : digitValues(QStringView(text).mid(point + 1));
    if (!whole || !fraction)
        return 0; // not a number: the patterns admit only digits, so this does not arise

    const int64_t multiplier = unitMultiplier(unit);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Whole part times the unit, checked before each step so nothing wraps.
    int64_t count = 0;
    for (int digit : *whole) {
        if (count > (kMax - digit) / 10)
            return std::nullopt;
        count = count * 10 + digit;
    }
    if (count > kMax / multiplier)
        return std::nullopt;
    count *= multiplier;
    // The fraction's bytes: as many of its digits as the unit has zeros; the
    // rest is less than a byte and truncated away.
    int64_t fractionBytes = 0;
    size_t index = 0;
    for (int64_t scale = multiplier / 10; scale > 0; scale /= 10, ++index)
        fractionBytes += int64_t(index < fraction->size() ? (*fraction)[index] : 0) * scale;
    if (count > kMax - fractionBytes)
        return std::nullopt;
    return count + fractionBytes;
}

void LocalQueryParser::readSizes(Reading& reading) const
{
    const SizePatterns& patterns = sizePatterns();
    FileFilter& filter = reading.query.filter;
    // A size too large to count is never a wrapped number. As a lower bound
    // it still asks for more than any file holds, so it keeps a bound that
    // nothing meets; as an upper bound every file meets it, so it sets none.
    if (const auto groups = ParserRules::consume(patterns.lower, reading.text))
        filter.minSize =
            ParserRules::bytes(groups->at(1), groups->at(2)).value_or(std::numeric_limits<int64_t>::max());
    if (const auto groups = ParserRules::consume(patterns.upper, reading.text))
        filter.maxSize = ParserRules::bytes(groups->at(1), groups->at(2));
    if (!filter.minSize) {
        if (const auto groups = ParserRules::consume(patterns.word, reading.text)) {
            const QString& word = groups->at(1);
            const bool huge = word == QLatin1String("huge") || word == QLatin1String("massive");
            filter.minSize = huge ? 1'000'000'000 : 100'000'000;
        }
    }
}

void LocalQueryParser::readSources(Reading& reading) const
{
    QSet<QString>& sources = reading.query.filter.sources;
    for (const SourceAlias& alias : sourceAliases()) {
        if (ParserRules::consume(alias.preposition, reading.text)) {
            sources.insert(alias.id);
            continue;
        }
        // The file noun after a bare alias stays for the kind rules.
        if (alias.bare && ParserRules::consume(*alias.bare, reading.text))
            sources.insert(alias.id);
    }
    if (ParserRules::consume(attachmentsPattern(), reading.text)) {
        sources.insert(QStringLiteral("mail"));
        sources.insert(QStringLiteral("gmail"));
        sources.insert(QStringLiteral("outlook"));
    }
}
