#pragma once

#include <QList>
#include <QString>

#include <optional>

// Claude's answers, written in Markdown, as the rich text the Ask screen
// shows: inline syntax only (emphasis, code spans, links), with line breaks
// and spacing as written, every other character escaped (a heading's "#"
// or a list's "-" stays text), and each source marker "[S12]" turned into
// a citation link "ondrel-cite://12". Only citation links and http, https and
// mailto links become links; any other link shows its text alone. Pure and
// thread-safe; never fails.
namespace AnswerMarkdown {

// How citation links look.
struct Style {
    // A colour name Qt's rich text reads ("#a36500").
    QString citationColor = QStringLiteral("#a36500");
    // The colour of web and mail links.
    QString linkColor = QStringLiteral("#3b6fd8");
    // The size of a citation's number before it is raised (which shrinks it), in pixels.
    int citationPixelSize = 14;
};

// The answer as rich text (an HTML fragment Qt's text items read).
QString toRichText(const QString& markdown, const Style& style = {});

// The source numbers an answer cites with "[S<n>]", each once, in the order
// of first appearance: exactly those drawn as citation links (not one in a
// code span or escaped); a number too large for an int is skipped.
QList<int> citedNumbers(const QString& answer);

// The number of a citation link "ondrel-cite://<n>" (read as text, with an
// optional sign); none for another link or a number that doesn't read.
std::optional<int> citationNumber(const QString& link);

// Whether a link of an answer may be handed to the desktop: http, https and mailto only.
bool isOpenableLink(const QString& link);

} // namespace AnswerMarkdown
