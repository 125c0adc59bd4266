/*
 * Extracts plain text from RTF, RTF packages, Word 97, OpenDocument text and WordML files. RTF and
 * Word 97 go to the external converters unrtf and antiword through BoundedProcess, and the
 * already-open file is handed over as descriptor 3. OpenDocument and WordML are parsed here with
 * QXmlStreamReader, after unzipping content.xml or reading the file's bytes. unrtf needs an output
 * description, which is written once per process into a temporary folder named with the process
 * id; removeLeftovers deletes such folders whose process is gone.
 */
#include "RichTextImport.h"

#include "RegularFile.h"
#include "UniqueFd.h"
#include "Unzip.h"
#include "Utf8.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr char kUnrtf[] = "/usr/bin/unrtf";
constexpr char kAntiword[] = "/usr/bin/antiword";

// unrtf's plain-text output writes characters beyond ASCII in the source's
// own code page. This output description makes it write every one of them
// as "&#N;" and "&" as "&amp;", so the text decodes exactly; "&#0;" can
// therefore only come from the markers around comments and the body.
// unrtf refuses a document that sets a font size (as every word processor's
// does) unless the description says how to write one: here, as nothing.
constexpr char kUnrtfConfiguration[] =
    "comment_begin\n\t&#0;C&#0;\ncomment_end\n\t&#0;c&#0;\n"
    "body_begin\n\t&#0;B&#0;\nbody_end\n"
    "paragraph_begin\nparagraph_end\n\t\n\t\n"
    "forced_space\n\t \nline_break\n\t\n\t\npage_break\n\t\n\t\n"
    "table_begin\n\t\n\t\ntable_end\n\t\n\t\ntable_row_begin\ntable_row_end\n\t\n\t\n"
    "table_cell_begin\n\t\t\ntable_cell_end\n"
    "pointlist_item_begin\n\t\npointlist_item_end\n\t\n\t\n"
    "numericlist_item_begin\n\t\nnumericlist_item_end\n\t\n\t\n"
    "unisymbol_print\n\t&#%;\nutf8_encoding\n\t\n"
    "fontsize_begin\n\t\nfontsize_end\n\t\n"
    "chars.amp\n\t&amp;\n38\n\t&amp;\n";

// The folder holding the output description is made once per process and
// named after it ("ondrel-unrtf-<pid>-XXXXXX"), so that the folder of a
// process killed before it could remove its own is known as a leftover.
const QString kFolderPrefix = QStringLiteral("ondrel-unrtf-");

// std::call_once makes the folder and its ondrel.conf once, even with concurrent callers. If
// either step fails, folder stays null and every later call gets an empty string, because the once
// flag is already spent.
QString unrtfConfigurationFolder()
{
    static std::once_flag once;
    static std::unique_ptr<QTemporaryDir> folder;
    std::call_once(once, [] {
        auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix +
                                                    QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        if (!made->isValid())
            return;
        QFile file(made->filePath(QStringLiteral("ondrel.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(kUnrtfConfiguration) < 0)
            return;
        folder = std::move(made);
    });
    return folder ? folder->path() : QString();
}

// A listing of the folder open as `fd`, which stays open; null on failure.
DIR* listingOf(int fd)
{
    // Duplicates the descriptor because closedir closes the one fdopendir took, while the caller's
    // UniqueFd still closes its own.
    const int copy = ::dup(fd);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing && copy >= 0)
        ::close(copy);
    return listing;
}

bool processExists(pid_t pid)
{
    // Signal 0 only checks whether the process exists: success, or EPERM (it exists but belongs to
    // another user), both count as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes a leftover folder and the files in it, following no link; a
// folder holding anything else than files is left alone.
void removeFolder(int parent, const QByteArray& name)
{
    const UniqueFd folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return;
    DIR* listing = listingOf(folder.get());
    if (!listing)
        return;
    // unlinkat without AT_REMOVEDIR fails on a subfolder, so a folder holding one keeps it, and
    // the final rmdir then fails and leaves the folder in place.
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view child(entry->d_name);
        if (child != "." && child != "..")
            ::unlinkat(folder.get(), entry->d_name, 0);
    }
    ::closedir(listing);
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

QString decodeUnrtf(const QByteArray& output)
{
    // Latin-1 decoding loses nothing here because the description makes unrtf write every
    // non-ASCII character as an entity. Everything up to and including the body marker is dropped,
    // which removes what unrtf prints before the body.
    QString text = QString::fromLatin1(output);
    const QString body = QStringLiteral("&#0;B&#0;");
    const qsizetype start = text.indexOf(body);
    if (start >= 0)
        text.remove(0, start + body.size());
    const QString open = QStringLiteral("&#0;C&#0;");
    const QString close = QStringLiteral("&#0;c&#0;");
    // Removes each comment from its opening marker through its closing one; an unclosed comment
    // cuts the text to its end. The search resumes at the same index because the removed span is
    // gone.
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at)) {
        const qsizetype end = text.indexOf(close, at);
        text.remove(at, (end < 0 ? text.size() : end + close.size()) - at);
    }
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            result.append(c);
            continue;
        }
        if (text.mid(i, 5) == QLatin1String("&amp;")) {
            result.append(QLatin1Char('&'));
            i += 4;
            continue;
        }
        if (i + 2 < text.size() && text[i + 1] == QLatin1Char('#')) {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i + 2);
            bool ok = false;
            // Accepts "&#" followed by at most nine characters before a semicolon that parse as a
            // number. For example, "&#233;" gives 233 and appends é, while "&#0;" and surrogates
            // are dropped. "&#x;" fails to parse, so its "&" is kept literally.
            const uint code = end > i + 2 && end - i < 12 ? text.mid(i + 2, end - i - 2).toUInt(&ok) : 0;
            if (ok) {
                if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                    const char32_t point = code;
                    result.append(QString::fromUcs4(&point, 1));
                }
                // Jumps to the semicolon whether or not the code was kept, so a dropped entity
                // leaves nothing behind.
                i = end;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

std::optional<QString> runConverter(const QString& program, QStringList arguments, const RegularFile& file,
                                    const RichTextImport::Limits& limits, const CancellationToken* token)
{
    // The file travels as descriptor 3, so the converter reads the very file that was opened and
    // checked here rather than reopening the path.
    arguments.append(QStringLiteral("/dev/fd/3"));
    const BoundedProcess::Result result =
        BoundedProcess::run(program, arguments, limits.process, {{file.fd(), 3}}, token);
    // A converter stopped by the cap still wrote the document's beginning.
    const bool usable = (result.status == BoundedProcess::Status::Finished && result.exitCode == 0) ||
                        result.status == BoundedProcess::Status::OutputCapped;
    if (!usable)
        return std::nullopt;
    // unrtf output goes through decodeUnrtf. Other output is decoded as UTF-8 after cutting at the
    // last complete character, since a capped output may end mid-sequence.
    return program == QLatin1String(kUnrtf)
               ? decodeUnrtf(result.output)
               : QString::fromUtf8(
                     result.output.left(Utf8::boundaryAtOrBefore(result.output, result.output.size())));
}

std::optional<QString> rtfText(const RegularFile& file, const RichTextImport::Limits& limits,
                               const CancellationToken* token)
{
    const QString folder = unrtfConfigurationFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // unrtf answers a file that is no RTF with nothing but its banner.
    std::optional<QByteArray> head = file.read(0, 5);
    if (!head || !head->startsWith("{\\rtf"))
        return std::nullopt;
    // -P points unrtf at the folder holding ondrel.conf, -t ondrel selects that description, and
    // --nopict leaves pictures out.
    return runConverter(QString::fromLatin1(kUnrtf),
                        {QStringLiteral("--nopict"), QStringLiteral("-P"), folder, QStringLiteral("-t"),
                         QStringLiteral("ondrel")},
                        file, limits, token);
}

// Appends text unless the collected text is already long enough.
struct Collector {
    QString text;
    qsizetype limit;
    // full is checked before appending, so one part may carry the text past limit; callers stop
    // reading once it reports full.
    bool full() const { return text.size() >= limit; }
    void add(QStringView part)
    {
        if (!full())
            text.append(part);
    }
};
} // namespace

void RichTextImport::removeLeftovers()
{
    // Matches only names this code makes: the prefix, a pid of 1 to 10 digits, a dash, and six
    // letters or digits where XXXXXX stood.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kFolderPrefix) + QStringLiteral("([0-9]{1,10})-[A-Za-z0-9]{6}")));
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    const UniqueFd parent(::open(temporary.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return;
    DIR* listing = listingOf(parent.get());
    if (!listing)
        return;
    std::vector<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        const QRegularExpressionMatch match = pattern.match(QFile::decodeName(entry->d_name));
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // Another user's folder, or a link, is never ours to remove.
        struct stat status {};
        // Skipped: an out-of-range pid, this process's own folder, anything that is not a real
        // directory owned by the effective user, and a folder whose process still runs.
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid() ||
            ::fstatat(parent.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || processExists(pid_t(pid)))
            continue;
        leftovers.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    // Names are collected first and removed after closedir, so no entry is unlinked while the
    // listing is still being read.
    for (const QByteArray& name : leftovers)
        removeFolder(parent.get(), name);
}

QString RichTextImport::openDocumentText(const QByteArray& contentXml, qsizetype maxCharacters)
{
    static const QString textNS = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    static const QString officeNS = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    Collector out{{}, maxCharacters};
    QXmlStreamReader xml(contentXml);
    int paragraphDepth = 0;
    int skipDepth = 0;
    // Reading stops once the Collector is full, so a huge document is not parsed past
    // maxCharacters.
    while (!xml.atEnd() && !out.full()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            const QStringView ns = xml.namespaceUri();
            // skipDepth counts the elements nested inside a skipped tracked-changes or annotation,
            // so everything up to its matching end is ignored, paragraphs included.
            if (skipDepth > 0 || (ns == textNS && name == QLatin1String("tracked-changes")) ||
                (ns == officeNS && name == QLatin1String("annotation"))) {
                // Deleted text and comments are not the document's text.
                ++skipDepth;
            } else if (ns == textNS && (name == QLatin1String("p") || name == QLatin1String("h"))) {
                ++paragraphDepth;
            } else if (ns == textNS && paragraphDepth > 0) {
                if (name == QLatin1String("s")) {
                    // text:s stands for a run of spaces given by its c attribute. A missing or bad
                    // count reads as 0 and is clamped to 1, and a huge count stops at 1000.
                    const int count = xml.attributes().value(textNS, QLatin1String("c")).toInt();
                    out.add(QString(std::clamp(count, 1, 1000), QLatin1Char(' ')));
                } else if (name == QLatin1String("tab")) {
                    out.add(u"\t");
                } else if (name == QLatin1String("line-break")) {
                    out.add(u"\n");
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipDepth > 0) {
                --skipDepth;
            } else if (xml.namespaceUri() == textNS &&
                       (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h"))) {
                --paragraphDepth;
                // A paragraph inside another (a note, a frame) ends its own line.
                out.add(u"\n");
            }
            break;
        case QXmlStreamReader::Characters:
            if (skipDepth == 0 && paragraphDepth > 0)
                out.add(xml.text());
            break;
        default:
            break;
        }
    }
    return out.text;
}

QString RichTextImport::wordMLText(const QByteArray& document, qsizetype maxCharacters)
{
    static const QString wordNS = QStringLiteral("http://schemas.microsoft.com/office/word/2003/wordml");
    Collector out{{}, maxCharacters};
    QXmlStreamReader xml(document);
    int textDepth = 0;
    while (!xml.atEnd() && !out.full()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.namespaceUri() != wordNS)
                break;
            // textDepth counts open w:t elements, so only their character data is kept.
            if (xml.name() == QLatin1String("t"))
                ++textDepth;
            else if (xml.name() == QLatin1String("tab"))
                out.add(u"\t");
            else if (xml.name() == QLatin1String("br") || xml.name() == QLatin1String("cr"))
                out.add(u"\n");
            break;
        case QXmlStreamReader::EndElement:
            if (xml.namespaceUri() != wordNS)
                break;
            if (xml.name() == QLatin1String("t"))
                textDepth = std::max(0, textDepth - 1);
            else if (xml.name() == QLatin1String("p"))
                out.add(u"\n");
            break;
        case QXmlStreamReader::Characters:
            if (textDepth > 0)
                out.add(xml.text());
            break;
        default:
            break;
        }
    }
    return out.text;
}

std::optional<QString> RichTextImport::plainText(const QString& path, Format format, const Limits& limits,
                                                 const CancellationToken* token)
{
    switch (format) {
    case Format::RTF: {
        const std::optional<RegularFile> file = RegularFile::open(path);
        if (!file)
            return std::nullopt;
        return rtfText(*file, limits, token);
    }
    case Format::RTFD: {
        // An RTF package is a folder; its text is the RTF file inside.
        const std::optional<RegularFile> file = RegularFile::openInside(path, QStringLiteral("TXT.rtf"));
        if (!file)
            return std::nullopt;
        return rtfText(*file, limits, token);
    }
    case Format::Word97: {
        const std::optional<RegularFile> file = RegularFile::open(path);
        if (!file)
            return std::nullopt;
        // No wrapping: a paragraph stays one line.
        return runConverter(
            QString::fromLatin1(kAntiword),
            {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"), QStringLiteral("0")},
            *file, limits, token);
    }
    case Format::OpenDocumentText: {
        // The unzip output is capped by both the process limit and maxDocumentBytes, so the
        // content.xml read stays within the document size budget.
        BoundedProcess::Limits unzipLimits = limits.process;
        unzipLimits.maxOutputBytes = std::min(unzipLimits.maxOutputBytes, limits.maxDocumentBytes);
        const std::optional<Unzip::Output> content =
            Unzip::read(path, {QStringLiteral("content.xml")}, unzipLimits, token);
        if (!content)
            return std::nullopt;
        return openDocumentText(content->bytes, limits.maxCharacters);
    }
    case Format::WordML: {
        const std::optional<RegularFile> file = RegularFile::open(path);
        if (!file)
            return std::nullopt;
        // WordML is read whole, up to maxDocumentBytes; a longer file is cut there, and the XML
        // parse then stops at the cut with the text collected so far.
        const std::optional<QByteArray> bytes = file->read(0, limits.maxDocumentBytes);
        if (!bytes)
            return std::nullopt;
        // Scans tokens until the first start element; a parse error, or reaching the end without
        // one, rejects the file before wordMLText runs.
        QXmlStreamReader probe(*bytes);
        // Anything that is not XML is no WordML document.
        while (!probe.atEnd() && probe.readNext() != QXmlStreamReader::StartElement) {
        }
        if (probe.hasError() || probe.tokenType() != QXmlStreamReader::StartElement)
            return std::nullopt;
        return wordMLText(*bytes, limits.maxCharacters);
    }
    }
    // Reached only for a Format value outside the listed cases.
    return std::nullopt;
}
