#include "FTSQuery.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace {

// The first code point of a cluster decides what the cluster is: a base letter
// with combining marks is a letter, an emoji sequence is not. A lone surrogate
// is neither.
char32_t firstCodePoint(QStringView cluster)
{
    const QChar first = cluster.front();
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, cluster[1]);
    if (first.isSurrogate())
        return 0xFFFD;
    return first.unicode();
}

bool isLetterOrNumber(char32_t codePoint)
{
    return QChar::isLetter(codePoint) || QChar::isNumber(codePoint);
}

// Grapheme clusters of `text`, as views into it.
template <typename Visit> void forEachCluster(const QString& text, Visit&& visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end <= start)
            break;
        visit(QStringView(text).mid(start, end - start));
        start = end;
    }
}

qsizetype clusterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCluster(text, [&](QStringView) { ++count; });
    return count;
}

QString quoted(const QString& body)
{
    return QLatin1Char('"') + body + QLatin1Char('"');
}

} // namespace

QStringList FTSQuery::tokenize(const QString& text)
{
    const QString lowered = text.toLower();
    QStringList tokens;
    QString run;
    qsizetype runClusters = 0;
    char32_t runFirst = 0;

    const auto finishRun = [&] {
        if (runClusters >= 2 || (runClusters == 1 && QChar::isNumber(runFirst)))
            tokens.append(run);
        run.clear();
        runClusters = 0;
    };

    forEachCluster(lowered, [&](QStringView cluster) {
        const char32_t codePoint = firstCodePoint(cluster);
        if (!isLetterOrNumber(codePoint)) {
            finishRun();
            return;
        }
        if (runClusters == 0)
            runFirst = codePoint;
        run.append(cluster);
        ++runClusters;
    });
    finishRun();
    return tokens;
}

std::optional<QString> FTSQuery::anyPhrase(const QStringList& phrases)
{
    QStringList strings;
    for (const QString& phrase : phrases) {
        const QStringList tokens = tokenize(phrase);
        if (tokens.isEmpty())
            continue;
        const QString string = quoted(tokens.join(QLatin1Char(' ')));
        if (!strings.contains(string))
            strings.append(string);
    }
    if (strings.isEmpty())
        return std::nullopt;
    if (strings.size() == 1)
        return strings.front();
    return QLatin1Char('(') + strings.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

std::optional<QString> FTSQuery::allTerms(const QStringList& words, bool prefixLast)
{
    QStringList tokens;
    for (const QString& word : words)
        tokens.append(tokenize(word));
    if (tokens.isEmpty())
        return std::nullopt;

    QStringList terms;
    terms.reserve(tokens.size());
    for (const QString& token : tokens)
        terms.append(quoted(token));
    if (prefixLast && clusterCount(tokens.back()) >= 3)
        terms.back().append(QLatin1Char('*'));
    return terms.join(QLatin1String(" AND "));
}
