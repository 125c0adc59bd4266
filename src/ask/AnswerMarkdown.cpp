/*
 * Turns an answer's Markdown into Qt rich text, inline syntax only, and finds the source citations
 * it contains. An InlineWriter scans left to right, trying escapes, code spans, "[S n]" citations,
 * links, autolinks and emphasis at their opening characters. It copies everything else escaped,
 * and writes link labels and emphasis contents by calling write again. Citations become
 * superscript links in a private scheme that citationNumber reads back. citedNumbers runs the same
 * writer only to collect those numbers, so exactly what is drawn as a citation is counted.
 */
#include "AnswerMarkdown.h"

#include <QUrl>

namespace {
// The scheme of citation links; citation writes it and citationNumber matches it without regard to
// case.
const QString kCiteScheme = QStringLiteral("ondrel-cite");

// Escapes the HTML-special characters and keeps blank widths: the first space of a run stays a
// space and each later one becomes a non-breaking space, so three spaces give " &nbsp;&nbsp;".
QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case ' ':
            // Rich text folds runs of blanks; the answer's spacing stays as written.
            out += (i > 0 && text[i - 1] == QLatin1Char(' ')) ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            break;
        case '\t':
            // A tab is four non-breaking spaces.
            out += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool isASCIIPunctuation(QChar c)
{
    // Only ASCII punctuation and symbols may be escaped with a backslash; a backslash before
    // anything else, or at the end, falls through and is copied as written.
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

// The characters that may begin inline markup.
bool isSpecial(QChar c)
{
    switch (c.unicode()) {
    case '\\':
    case '`':
    case '[':
    case '<':
    case '*':
    case '_':
    case '~':
    case '\n':
        return true;
    default:
        return false;
    }
}

class InlineWriter {
public:
    explicit InlineWriter(const AnswerMarkdown::Style& style, QList<int>* cited = nullptr)
        : style_(style), cited_(cited)
    {
    }

    QString write(QStringView text, bool allowLinks) const
    {
        QString out;
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\\') && i + 1 < n && isASCIIPunctuation(text[i + 1])) {
                out += escaped(text.mid(i + 1, 1));
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                i = codeSpan(text, i, out);
                continue;
            }
            if (c == QLatin1Char('[')) {
                if (const qsizetype next = citation(text, i, out); next > i) {
                    i = next;
                    continue;
                }
                // Inside a link label allowLinks is false, so links and autolinks there stay text
                // while citations still count.
                if (allowLinks) {
                    if (const qsizetype next = link(text, i, out); next > i) {
                        i = next;
                        continue;
                    }
                }
            }
            if (c == QLatin1Char('<') && allowLinks) {
                if (const qsizetype next = autolink(text, i, out); next > i) {
                    i = next;
                    continue;
                }
            }
            if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) {
                if (const qsizetype next = emphasis(text, i, allowLinks, out); next > i) {
                    i = next;
                    continue;
                }
                // An unmatched run of markers stays as written.
                qsizetype end = i;
                while (end < n && text[end] == c)
                    ++end;
                out += escaped(text.mid(i, end - i));
                i = end;
                continue;
            }
            if (c == QLatin1Char('\n')) {
                out += QLatin1String("<br>");
                ++i;
                // A line's leading blanks keep their width too.
                while (i < n && text[i] == QLatin1Char(' ')) {
                    out += QLatin1String("&nbsp;");
                    ++i;
                }
                continue;
            }
            // Runs of blanks are escaped together so they keep their width.
            qsizetype end = i + 1;
            while (end < n && !isSpecial(text[end]))
                ++end;
            out += escaped(text.mid(i, end - i));
            i = end;
        }
        return out;
    }

private:
    qsizetype codeSpan(QStringView text, qsizetype at, QString& out) const
    {
        // The closer must be a run of exactly as many backticks as the opener: in "``a`b``" the
        // single tick is part of the code.
        qsizetype run = at;
        while (run < text.size() && text[run] == QLatin1Char('`'))
            ++run;
        const qsizetype ticks = run - at;
        for (qsizetype j = run; j < text.size();) {
            if (text[j] != QLatin1Char('`')) {
                ++j;
                continue;
            }
            qsizetype close = j;
            while (close < text.size() && text[close] == QLatin1Char('`'))
                ++close;
            if (close - j == ticks) {
                // A code span's line breaks are spaces.
                QString code = text.mid(run, j - run).toString();
                code.replace(QLatin1Char('\n'), QLatin1Char(' '));
                // One space is stripped from each end only when both ends are spaces, so "` a `"
                // shows "a".
                if (code.size() >= 2 && code.front() == QLatin1Char(' ') && code.back() == QLatin1Char(' '))
                    code = code.mid(1, code.size() - 2);
                out += QLatin1String("<code>") + escaped(code) + QLatin1String("</code>");
                return close;
            }
            j = close;
        }
        // With no matching closer the opening ticks are copied as text, and scanning resumes after
        // them.
        out += escaped(text.mid(at, ticks));
        return run;
    }

    qsizetype citation(QStringView text, qsizetype at, QString& out) const
    {
        // "[S" digits "]"
        if (at + 3 >= text.size() || text[at + 1] != QLatin1Char('S'))
            return at;
        qsizetype end = at + 2;
        while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
            ++end;
        // No digits, or no "]" right after them, means this is not a citation.
        if (end == at + 2 || end >= text.size() || text[end] != QLatin1Char(']'))
            return at;
        const QString digits = text.mid(at + 2, end - at - 2).toString();
        if (cited_) {
            bool ok = false;
            // Digits too long for an int fail toInt and are not recorded, though the chip is still
            // written.
            const int number = digits.toInt(&ok);
            if (ok && !cited_->contains(number))
                cited_->append(number);
        }
        // A hair space keeps neighbouring numbers ("[S2][S5]") apart.
        out += QStringLiteral("&#8202;<a href=\"%1://%2\" style=\"color:%3; text-decoration:none\">"
                              "<span style=\"color:%3; font-weight:700; font-size:%4px; vertical-align:super; "
                              "text-decoration:none\">%2</span></a>")
                   .arg(kCiteScheme, digits, style_.citationColor)
                   .arg(style_.citationPixelSize);
        return end + 1;
    }

    // "[label](target)": a link when the target may be opened, else the label alone.
    qsizetype link(QStringView text, qsizetype at, QString& out) const
    {
        // depth tracks nested brackets, so "[a [b] c](x)" closes at the outer bracket; an escaped
        // character is skipped, and a line break abandons the link.
        qsizetype depth = 0;
        qsizetype close = -1;
        for (qsizetype j = at; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c == QLatin1Char('\\')) {
                ++j;
                continue;
            }
            if (c == QLatin1Char('\n'))
                return at;
            if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']') && --depth == 0) {
                close = j;
                break;
            }
        }
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != QLatin1Char('('))
            return at;
        qsizetype parens = 0;
        qsizetype end = -1;
        // Parentheses are balanced from the "(" after the label, so "(a(b))" ends at the last ")";
        // a line break abandons the link.
        for (qsizetype j = close + 1; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c == QLatin1Char('\n'))
                return at;
            if (c == QLatin1Char('('))
                ++parens;
            else if (c == QLatin1Char(')') && --parens == 0) {
                end = j;
                break;
            }
        }
        if (end < 0)
            return at;
        QString target = text.mid(close + 2, end - close - 2).trimmed().toString();
        // A title after the address is dropped.
        if (const qsizetype blank = target.indexOf(QLatin1Char(' ')); blank >= 0)
            target.truncate(blank);
        if (target.startsWith(QLatin1Char('<')) && target.endsWith(QLatin1Char('>')))
            target = target.mid(1, target.size() - 2);
        const QString label = write(text.mid(at + 1, close - at - 1), false);
        // Citation-scheme targets become links too; any other target leaves only the label, and
        // the whole "[label](target)" is consumed either way.
        if (AnswerMarkdown::citationNumber(target) || AnswerMarkdown::isOpenableLink(target))
            out += webLink(target, label);
        else
            out += label;
        return end + 1;
    }

    qsizetype autolink(QStringView text, qsizetype at, QString& out) const
    {
        // The first ">" closes. A target holding a blank or a line break, or one not openable,
        // leaves the "<" to be copied as text.
        const qsizetype close = text.indexOf(QLatin1Char('>'), at + 1);
        if (close < 0)
            return at;
        const QString target = text.mid(at + 1, close - at - 1).toString();
        if (target.contains(QLatin1Char(' ')) || target.contains(QLatin1Char('\n')) ||
            !AnswerMarkdown::isOpenableLink(target))
            return at;
        out += webLink(target, escaped(target));
        return close + 1;
    }

    QString webLink(const QString& target, const QString& label) const
    {
        // The target is escaped for the attribute; the label arrives already written.
        return QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
            .arg(escaped(target), style_.linkColor, label);
    }

    // A run of "*", "_" or "~" that opens emphasis, when a closing run follows.
    qsizetype emphasis(QStringView text, qsizetype at, bool allowLinks, QString& out) const
    {
        const QChar marker = text[at];
        qsizetype run = at;
        while (run < text.size() && text[run] == marker)
            ++run;
        const qsizetype length = run - at;
        // A run followed by a blank, or ending the text, opens nothing.
        if (run >= text.size() || isBlank(text[run]))
            return at;
        // Underscores inside a word (snake_case) are letters, not emphasis.
        if (marker == QLatin1Char('_') && at > 0 && text[at - 1].isLetterOrNumber())
            return at;
        struct Form {
            qsizetype width;
            const char* open;
            const char* close;
        };
        QList<Form> forms;
        // Strikethrough takes exactly two tildes; other tilde runs stay text.
        if (marker == QLatin1Char('~')) {
            if (length != 2)
                return at;
            forms = {{2, "<s>", "</s>"}};
        } else if (length >= 3) {
            // A run of three or more tries bold-italic first, then bold, then italic, each form
            // with its own width.
            forms = {{3, "<b><i>", "</i></b>"}, {2, "<b>", "</b>"}, {1, "<i>", "</i>"}};
        } else if (length == 2) {
            forms = {{2, "<b>", "</b>"}};
        } else {
            forms = {{1, "<i>", "</i>"}};
        }
        for (const Form& form : forms) {
            const qsizetype start = at + form.width;
            // The closer is looked for at least one character past the content's start, and a
            // blank line ends the search.
            for (qsizetype j = start + 1; j + form.width <= text.size(); ++j) {
                if (text[j] == QLatin1Char('\n') && j + 1 < text.size() && text[j + 1] == QLatin1Char('\n'))
                    break;
                // A closer must directly follow a non-blank character.
                if (text[j] != marker || isBlank(text[j - 1]))
                    continue;
                qsizetype closing = j;
                while (closing < text.size() && text[closing] == marker)
                    ++closing;
                // A run too short for this form is skipped whole.
                if (closing - j < form.width) {
                    j = closing - 1;
                    continue;
                }
                // A longer closing run keeps its extra markers for an outer span.
                const qsizetype closeAt = closing - form.width;
                // An underscore closer followed by a letter or digit sits inside a word.
                if (marker == QLatin1Char('_') && closing < text.size() && text[closing].isLetterOrNumber())
                    continue;
                if (closeAt <= start)
                    continue;
                // Contents are written by the same writer, so "**a *b* c**" nests bold around
                // italic.
                out += QLatin1String(form.open) + write(text.mid(start, closeAt - start), allowLinks) +
                       QLatin1String(form.close);
                return closing;
            }
        }
        // No form found a closer; the caller copies the run as text.
        return at;
    }

    const AnswerMarkdown::Style& style_;
    // The numbers of the citation links written, each once, in order.
    QList<int>* cited_;
};

// Lines of answer text stand a little apart (about three points at body size).
const QString kParagraph = QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px; line-height:120%\">");
} // namespace

QString AnswerMarkdown::toRichText(const QString& markdown, const Style& style)
{
    // Inline syntax only: a line starting with "#", "-" or "1." is text as
    // written, and every line break and blank line stays where it was.
    QString source = markdown;
    // Carriage returns are dropped so "\r\n" breaks behave as "\n".
    source.remove(QLatin1Char('\r'));
    // Text of blanks only gives an empty string rather than an empty paragraph.
    if (source.trimmed().isEmpty())
        return {};
    return kParagraph + InlineWriter(style).write(source, true) + QLatin1String("</p>");
}

QList<int> AnswerMarkdown::citedNumbers(const QString& answer)
{
    // Read as the text is drawn, so that a marker drawn as plain text (in a
    // code span, or escaped) gets no chip either.
    QString source = answer;
    source.remove(QLatin1Char('\r'));
    QList<int> numbers;
    // A default Style does because the rich text is thrown away; only the numbers are kept.
    const Style style;
    InlineWriter(style, &numbers).write(source, true);
    return numbers;
}

std::optional<int> AnswerMarkdown::citationNumber(const QString& link)
{
    const qsizetype colon = link.indexOf(QLatin1String("://"));
    if (colon < 0 || link.left(colon).compare(kCiteScheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QStringView host = QStringView(link).mid(colon + 3);
    for (qsizetype j = 0; j < host.size(); ++j) {
        if (host[j] == QLatin1Char('/') || host[j] == QLatin1Char('?') || host[j] == QLatin1Char('#')) {
            host = host.left(j);
            break;
        }
    }
    QStringView digits = host;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // More digits than an int holds fail toInt and give none.
    const int number = host.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool AnswerMarkdown::isOpenableLink(const QString& link)
{
    // Parsed strictly; mailto needs a non-empty address, http and https need a host, and every
    // other scheme is refused.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
