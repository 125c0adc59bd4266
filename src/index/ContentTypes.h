#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct FileRecord;

// Content types of files. A content type is a MIME type name from the
// shared-mime-info database (through QMimeDatabase), or one of a few names of
// our own for Apple formats the database does not know (RTFD, web archives,
// WordML, installer meta-packages). It is what FileRecord::uti stores.
//
// Conformance is the database's inheritance: a type conforms to itself and to
// every type it inherits from (its ancestors). Debian's database makes many
// office formats inherit application/zip and JSON and scripts inherit
// application/x-executable, so the kind questions below never follow those
// two parents.
//
// Every function is safe to call from any thread.
namespace ContentTypes {

// Our own type names.
inline constexpr QLatin1String rtfd{"application/x-rtfd"};
inline constexpr QLatin1String webArchive{"application/x-webarchive"};
inline constexpr QLatin1String wordML{"application/x-wordml"};
inline constexpr QLatin1String installerMetaPackage{"application/x-apple-installer-meta-package"};

// The content type of a file judged by its name alone (no content is read and
// the file system is not touched); `fileName` may be a whole path. None when
// the name says nothing (the database's fallback application/octet-stream).
std::optional<QString> forFileName(const QString& fileName);

// Every content type the name gives, when it gives several of equal standing
// (*.pm is a Perl module or a PageMaker document): the content decides
// between them. Empty when it gives one or none.
QStringList rivalsForFileName(const QString& fileName);

// The first sniffedBytes of a file (empty for an empty file), or none when it
// is no regular file or cannot be opened or read (opening never blocks).
std::optional<QByteArray> headOf(const QString& path);
// The type of a file that begins with `head`: among `rivals`, the first that
// the database's magic finds there, or else the first textual one when the
// bytes are text, or else the first; without rivals, what the magic finds,
// or else plain text when the bytes are text. Text is bytes with no NUL
// that are UTF-8 (a character cut off at the end of `head` aside), UTF-16
// with its byte-order mark, or a single-byte text without control characters;
// the magic is asked of text only when it begins like markup, RTF or a PDF, and
// of binary content only when it begins as a picture or a PDF does.
std::optional<QString> forData(const QByteArray& head, const QStringList& rivals = {});
// How many bytes headOf() reads.
inline constexpr qsizetype sniffedBytes = 4096;

// A file whose name gives no type, or rival ones, is recorded by a walk
// unread, of kind Other and no content type: a walk meets thousands of them,
// and reading each would slow it several times over. Those of 1 byte up to
// this size wait for the extraction pass to read their first bytes (forData);
// a larger one is no text worth the look.
inline constexpr int64_t largestJudgedByContent = 64LL * 1024 * 1024;
// Whether a file of `size` bytes is one the extraction pass looks at: an
// empty one has nothing to tell, and its name's type stands.
inline bool judgedByContent(int64_t size)
{
    return size > 0 && size <= largestJudgedByContent;
}
// Whether `record` is such a file, not yet judged by its content.
bool awaitsContent(const FileRecord& record);
// The type stored for a file judged by its content and found to be of no
// known type: it tells the file was looked at (application/octet-stream).
inline constexpr QLatin1String unknownContent{"application/octet-stream"};

// The content type that an extension (without the dot, any case) stands for, or none.
std::optional<QString> forExtension(const QString& ext);

// The extension a file of `type` usually has (lower case, without the dot), or none.
std::optional<QString> extensionFor(const QString& type);

// Whether `type` names a known type; aliases count.
bool isKnown(const QString& type);

// The type's own name (an alias resolved) and then its ancestors, nearest
// first; empty for an unknown type.
QStringList lineage(const QString& type);

// Whether `type` is `ancestor` or inherits from it (aliases resolved on both sides).
bool conformsTo(const QString& type, const QString& ancestor);

// The questions of the kind rule, asked in this order by FileKinds::fromContentType.
// Desktop entries and AppImages.
bool isApplication(const QString& type);
// Pictures, sound and movies: decided by the nearest image/, audio/ or video/
// type in the lineage, so a Motion-JPEG movie that inherits image/jpeg is a
// movie; a few containers outside video/ (ASF, RealMedia, Matroska, MXF) are movies too.
bool isImage(const QString& type);
bool isAudio(const QString& type);
bool isVideo(const QString& type);
// Archives, compressed files, disk images and installer packages. ZIP counts
// only as itself and for Java and Android packages: the many office and
// drawing formats that inherit it are not archives.
bool isArchive(const QString& type);
// PDF, text (source code, JSON, markup, RTF included), and the word-processing,
// spreadsheet, presentation, e-book and page-layout formats of Microsoft
// Office, OpenDocument, EPUB and iWork, RTFD, web archives and WordML.
bool isDocument(const QString& type);

// Questions of text extraction.
bool isPDF(const QString& type);
// Conforms to text/plain: plain text, source code, JSON, markup.
bool isText(const QString& type);

// Every type name the questions above test by name (for a check that the
// installed database still knows them all).
QStringList namedTypes();

} // namespace ContentTypes
