/*
 * Builds the texts of a search-result row. snippetRuns cuts a marked snippet into plain and
 * emphasised runs, snippetText turns those runs into escaped styled text, and subtitle joins the
 * file's folder (home written as a tilde), its size and a relative date.
 */
#include "FileResultRow.h"

#include "Formatters.h"
#include "Theme.h"
#include "platform/NativePath.h"
#include "platform/StandardLocations.h"

namespace {
const QChar kOpen(0x27E6);
const QChar kClose(0x27E7);

// Turns the pending text into one run with the current flag, then empties the buffer. An empty
// buffer adds nothing, so two markers side by side never give an empty run.
void flush(QString& buffer, bool emphasized, QList<SnippetRun>& runs)
{
    if (buffer.isEmpty())
        return;
    buffer.replace(QLatin1Char('\n'), QLatin1Char(' '));
    runs.append(SnippetRun{buffer, emphasized});
    buffer.clear();
}
} // namespace

QList<SnippetRun> FileResultRow::snippetRuns(const QString& snippet)
{
    QList<SnippetRun> runs;
    QString buffer;
    bool emphasized = false;
    for (const QChar character : snippet) {
        if (character != kOpen && character != kClose) {
            buffer.append(character);
            continue;
        }
        flush(buffer, emphasized, runs);
        // Every marker ends the run so far, and only the opening marker turns emphasis on. For
        // example, "x", open, "y", close, "z" gives "x" plain, "y" emphasised and "z" plain.
        emphasized = character == kOpen;
    }
    // Flushes the text after the last marker as its own run.
    flush(buffer, emphasized, runs);
    return runs;
}

QString FileResultRow::snippetText(const QString& snippet, const QColor& primary)
{
    QString text;
    // Writes the colour as "#rrggbb", the form the font tag's color attribute takes.
    const QString color = primary.name(QColor::HexRgb);
    for (const SnippetRun& run : snippetRuns(snippet)) {
        // Escaped: a snippet is the user's own text and may hold markup.
        const QString escaped = run.text.toHtmlEscaped();
        if (run.emphasized)
            text += QStringLiteral("<b><font color=\"") + color + QStringLiteral("\">") + escaped +
                    QStringLiteral("</font></b>");
        else
            text += escaped;
    }
    return text;
}

QString FileResultRow::abbreviatingWithTilde(const QString& path, const QString& home)
{
    // Puts the path in its displayed form before the home prefix is abbreviated.
    return StandardLocations::abbreviatingHome(NativePath::displayed(path), home);
}

QString FileResultRow::subtitle(const FileRecord& file, const QString& home, const QDateTime& now)
{
    const QString separator = QStringLiteral("  \u00B7  ");
    // Shows the file's folder rather than the file itself, with each part set apart by a spaced
    // middle dot.
    return abbreviatingWithTilde(StandardLocations::folderOf(file.path), home) + separator +
           Formatters::fileSize(file.size) + separator + Theme::relativeDate(file.recencyDate(), now);
}
