/*
 * Scans FTS5 match expressions one character at a time, tracking whether each is inside a
 * double-quoted string, so that stars, parentheses and OR inside a phrase are ignored. formOf()
 * drops the unquoted stars, alternativesOf() splits a top-level OR into its parts, and isPhrase()
 * checks for one quoted phrase.
 */
#include "MatchExpression.h"

#include <QRegularExpression>

namespace MatchExpression {

Form formOf(const QString& match)
{
    Form form;
    bool quoted = false;
    for (const QChar c : match) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted; // a doubled quote inside a string turns it off and on again
        } else if (!quoted && c == QLatin1Char('*')) {
            form.prefixes = true;
            continue;
        }
        form.whole += c;
    }
    return form;
}

std::optional<QStringList> alternativesOf(QString match)
{
    match = match.trimmed();
    if (match.startsWith(QLatin1Char('(')) && match.endsWith(QLatin1Char(')')))
        match = match.mid(1, match.size() - 2);
    QStringList parts;
    QString part;
    QString word;
    bool quoted = false;
    int depth = 0;
    // The letters of OR are already in `part`, so they are chopped before the part is closed. An
    // OR inside parentheses stays in its part.
    const auto endWord = [&] {
        if (word == QLatin1String("OR") && depth == 0) {
            part.chop(word.size());
            parts.append(part.trimmed());
            part.clear();
        }
        word.clear();
    };
    for (const QChar c : match) {
        if (c == QLatin1Char('"')) {
            word.clear();
            quoted = !quoted;
        } else if (quoted) {
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            word += c;
        } else {
            endWord();
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth < 0)
                return std::nullopt;
        }
        part += c;
    }
    endWord();
    parts.append(part.trimmed());
    // Unbalanced quotes or parentheses, a lone term, or an empty part are refused. For example,
    // `"a" OR OR "b"` leaves an empty part between the two ORs.
    if (quoted || depth != 0 || parts.size() < 2 || parts.contains(QString()))
        return std::nullopt;
    return parts;
}

bool isPhrase(const QString& text)
{
    static const QRegularExpression phrase(QStringLiteral("^\"(?:[^\"]|\"\")*\"\\*?$"));
    return phrase.match(text).hasMatch();
}

} // namespace MatchExpression
