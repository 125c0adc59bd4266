/*
 * Derives the save dialog's file name from a meeting title, keeping it within 255 UTF-8 bytes, and
 * writes Markdown through QSaveFile so the target changes only when the write is committed.
 */
#include "MeetingExport.h"

#include "MeetingTexts.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextBoundaryFinder>

namespace {
constexpr qsizetype maxNameBytes = 255;

// `text` cut at a character boundary so that it takes at most `bytes` bytes in UTF-8.
QString cutToBytes(const QString& text, qsizetype bytes)
{
    // A name that already fits is returned unchanged, without walking its characters.
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Steps through grapheme boundaries and keeps the longest prefix that fits, so a letter with
    // combining marks is never split; a first grapheme that is too long gives an empty name.
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        if (text.left(next).toUtf8().size() > bytes)
            break;
        end = next;
    }
    return text.left(end);
}
} // namespace

QString MeetingExport::suggestedFileName(const QString& title)
{
    QString name = title.isEmpty() ? MeetingTexts::untitled : title;
    for (QChar& c : name) {
        if (c == QLatin1Char('/'))
            c = QLatin1Char('-');
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    const QString extension = QStringLiteral(".md");
    // The extension is ASCII, so 255 - 3 = 252 bytes are left for the name; a 300-letter ASCII
    // title is cut to 252 letters followed by ".md".
    return cutToBytes(name, maxNameBytes - extension.size()) + extension;
}

void MeetingExport::save(const QString& markdown, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    // A file that cannot be opened for writing, such as one in a read-only folder, fails with the
    // name and Qt's reason.
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("Couldn't save \u201c%1\u201d: %2").arg(name, file.errorString()));
    const QByteArray utf8 = markdown.toUtf8();
    // A short write or a failed commit throws; the uncommitted QSaveFile discards its temporary
    // file, so the file at `path` is left as it was.
    if (file.write(utf8) != utf8.size() || !file.commit())
        throw ExportError(QStringLiteral("Couldn't save \u201c%1\u201d: %2").arg(name, file.errorString()));
}
