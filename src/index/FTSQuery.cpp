/*
 * Turns typed text into FTS5 MATCH expressions that cannot carry operators or quotes. The
 * tokenizer lower-cases the text, walks it by grapheme cluster and gathers runs of letters and
 * numbers. The builders quote each token, join phrases with OR and words with AND, and can turn
 * the last term into a prefix term with whole-word alternatives. prefixToken applies the same
 * last-token rule so callers can tell which token became a prefix. completions produces candidate
 * full words for a prefix from a fixed list of English endings.
 */
#include "FTSQuery.h"

#include "platform/Graphemes.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace {

bool isLetterOrNumber(char32_t codePoint)
{
    // Only the first code point of a cluster is passed in, so a letter followed by combining marks
    // stays inside its run.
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
        // toNextBoundary() returns -1 once past the end, which is not greater than `start`, so the
        // loop stops after the last cluster.
        const qsizetype end = finder.toNextBoundary();
        if (end <= start)
            break;
        visit(QStringView(text).mid(start, end - start));
        start = end;
    }
}

// Clusters rather than UTF-16 units are counted here, so the three-character prefix rule treats an
// accented letter as one character.
qsizetype clusterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCluster(text, [&](QStringView) { ++count; });
    return count;
}

QString quoted(const QString& body)
{
    // Tokens hold only letters and numbers, so the body has no inner double quote that would need
    // doubling.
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
        // For "a 7 ok", "7" and "ok" are kept, while "a" is dropped because it is a single
        // character that is not a number.
        if (runClusters >= 2 || (runClusters == 1 && QChar::isNumber(runFirst)))
            tokens.append(run);
        run.clear();
        runClusters = 0;
    };

    forEachCluster(lowered, [&](QStringView cluster) {
        const char32_t codePoint = Graphemes::firstCodePoint(cluster);
        if (!isLetterOrNumber(codePoint)) {
            finishRun();
            return;
        }
        if (runClusters == 0)
            runFirst = codePoint;
        run.append(cluster);
        ++runClusters;
    });
    // Flushes a run that reaches the end of the text, since no separator follows it.
    finishRun();
    return tokens;
}

// For the phrases ["New York", "new-york!", "x"], both of the first two become "new york", so it
// is kept once; "x" has no token and is skipped, and the lone result is returned without
// parentheses.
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

// Each word can give several tokens, which are flattened in order. For example, words ["hyphenat"]
// with prefixLast and lastForms ["hyphenation"] give ("hyphenat"* OR "hyphenation"); with
// lastWhole the first alternative has no star.
QStringList FTSQuery::terms(const QStringList& words, bool prefixLast, const QStringList& lastForms,
                            bool lastWhole)
{
    QStringList tokens;
    for (const QString& word : words)
        tokens.append(tokenize(word));
    QStringList terms;
    terms.reserve(tokens.size());
    for (const QString& token : tokens)
        terms.append(quoted(token));
    // Last tokens shorter than three clusters stay exact terms, and so do their forms.
    if (!terms.isEmpty() && prefixLast && clusterCount(tokens.back()) >= 3) {
        if (!lastWhole)
            terms.back().append(QLatin1Char('*'));
        QStringList alternatives{terms.back()};
        for (const QString& form : lastForms) {
            const QStringList formTokens = tokenize(form);
            // A form is one whole word; anything else would widen the match.
            if (formTokens.size() != 1)
                continue;
            const QString term = quoted(formTokens.front());
            // A form that quotes to the same term as the last term, or as an earlier form, is
            // skipped; when nothing is left to add, the term stays bare and gets no parentheses.
            if (!alternatives.contains(term))
                alternatives.append(term);
        }
        if (alternatives.size() > 1)
            terms.back() = QLatin1Char('(') + alternatives.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }
    return terms;
}

std::optional<QString> FTSQuery::allTerms(const QStringList& words, bool prefixLast, const QStringList& lastForms,
                                          bool lastWhole)
{
    const QStringList all = terms(words, prefixLast, lastForms, lastWhole);
    if (all.isEmpty())
        return std::nullopt;
    return all.join(QLatin1String(" AND "));
}

bool FTSQuery::isServedPrefix(const QString& token)
{
    // This counts code points, not grapheme clusters, so a three-cluster token that contains a
    // combining mark has more than three code points and is not served.
    return token.toUcs4().size() == 3;
}

std::optional<QString> FTSQuery::prefixToken(const QStringList& words)
{
    // The search runs back to the last word that has any token, because that word's last token is
    // the one terms() puts last. If that token is shorter than three clusters, the result is none
    // without looking at earlier words.
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const QStringList tokens = tokenize(words[i]);
        if (tokens.isEmpty())
            continue;
        if (clusterCount(tokens.back()) >= 3)
            return tokens.back();
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList FTSQuery::completions(const QString& prefix)
{
    // Endings whose removal the Porter stemmer may carry back into the
    // letters typed, with their plural and verb forms.
    static const QStringList endings{
        QStringLiteral("s"),        QStringLiteral("es"),       QStringLiteral("ed"),
        QStringLiteral("ing"),      QStringLiteral("e"),        QStringLiteral("er"),
        QStringLiteral("ers"),      QStringLiteral("ly"),       QStringLiteral("y"),
        QStringLiteral("ies"),      QStringLiteral("ied"),      QStringLiteral("ion"),
        QStringLiteral("ions"),     QStringLiteral("ation"),    QStringLiteral("ations"),
        QStringLiteral("ational"),  QStringLiteral("ate"),      QStringLiteral("ates"),
        QStringLiteral("ated"),     QStringLiteral("ating"),    QStringLiteral("ator"),
        QStringLiteral("ators"),    QStringLiteral("ative"),    QStringLiteral("al"),
        QStringLiteral("ally"),     QStringLiteral("ality"),    QStringLiteral("alism"),
        QStringLiteral("alize"),    QStringLiteral("ance"),     QStringLiteral("ence"),
        QStringLiteral("ancy"),     QStringLiteral("ency"),     QStringLiteral("ant"),
        QStringLiteral("ent"),      QStringLiteral("ement"),    QStringLiteral("ment"),
        QStringLiteral("ments"),    QStringLiteral("ness"),     QStringLiteral("ful"),
        QStringLiteral("fulness"),  QStringLiteral("ism"),      QStringLiteral("ist"),
        QStringLiteral("ity"),      QStringLiteral("ities"),    QStringLiteral("ive"),
        QStringLiteral("iveness"),  QStringLiteral("ize"),      QStringLiteral("izes"),
        QStringLiteral("ized"),     QStringLiteral("izing"),    QStringLiteral("izer"),
        QStringLiteral("ization"),  QStringLiteral("able"),     QStringLiteral("ible"),
        QStringLiteral("ability"),  QStringLiteral("ibility"),  QStringLiteral("ic"),
        QStringLiteral("ical"),     QStringLiteral("icate"),    QStringLiteral("icity"),
        QStringLiteral("ous"),      QStringLiteral("ousness"),  QStringLiteral("ously"),
        QStringLiteral("logy"),     QStringLiteral("ently"),    QStringLiteral("ingly"),
    };
    QStringList words;
    if (prefix.isEmpty())
        return words;
    for (const QString& ending : endings) {
        // `shared` runs from 0 to one less than the ending's length, so a non-empty tail is always
        // added. For the prefix "hyphenat" and the ending "ation", 0 gives hyphenatation and 2
        // ("at") gives hyphenation, while 1 and 3 do not match the prefix's end.
        for (qsizetype shared = 0; shared < ending.size(); ++shared) {
            if (!prefix.endsWith(QStringView(ending).left(shared)))
                continue;
            const QString word = prefix + ending.mid(shared);
            // Different endings can give the same word, such as "s" after an "e" and "es", so
            // repeats are dropped.
            if (!words.contains(word))
                words.append(word);
        }
    }
    return words;
}
