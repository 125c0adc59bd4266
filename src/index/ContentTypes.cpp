/*
 * Names file types with the MIME database's type names plus a few own types, judged by file name,
 * by a file's first bytes, and by lineage (a type followed by every type it inherits). Each
 * category test (picture, sound, movie, archive, document, text, PDF, application) walks a lineage
 * against one of the fixed lists below. Lineages come from a single shared database and are kept
 * in a bounded cache, so repeated questions about the same type cost one computation. forData
 * weighs a plain text test against the database's magic and, when the name is ambiguous, picks
 * among the candidates that rivalsForFileName lists.
 */
#include "ContentTypes.h"

#include "FileRecord.h"
#include "platform/BoundedCache.h"
#include "platform/RegularFile.h"
#include "platform/Utf8.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>

#include <array>
#include <mutex>

namespace {

// `extension` is compared case-insensitively. `parent` is followed by computeLineage, so an own
// type takes on the whole ancestry of a database type: wordML inherits everything application/xml
// does.
struct OwnType {
    QLatin1String name;
    QLatin1String extension;
    QLatin1String parent; // empty when the type inherits nothing
};

// Apple formats shared-mime-info has no entry for, known by extension.
const auto kOwnTypes = std::to_array<OwnType>({
    {ContentTypes::rtfd, QLatin1String("rtfd"), QLatin1String()},
    {ContentTypes::webArchive, QLatin1String("webarchive"), QLatin1String()},
    {ContentTypes::wordML, QLatin1String("wordml"), QLatin1String("application/xml")},
    {ContentTypes::installerMetaPackage, QLatin1String("mpkg"), QLatin1String()},
});

// These two are document roots, the ancestors tested by isPDF and isText, and (plain text)
// forData's answer for bytes that read as text and that the magic names no better.
const QLatin1String kPDF("application/pdf");
const QLatin1String kPlainText("text/plain");

// Desktop entries and AppImages (both the type-2 and the older ISO 9660 kind).
const auto kApplicationTypes = std::to_array<QLatin1String>({
    QLatin1String("application/x-desktop"),
    QLatin1String("application/vnd.appimage"),
    QLatin1String("application/x-iso9660-appimage"),
});

// Containers of movies that live outside video/.
const auto kMovieContainers = std::to_array<QLatin1String>({
    QLatin1String("application/vnd.ms-asf"),
    QLatin1String("application/vnd.rn-realmedia"),
    QLatin1String("application/x-matroska"),
    QLatin1String("application/mxf"),
});

// Archive types that count only as themselves: everything else that inherits
// ZIP is a document, a drawing or some other container.
const auto kExactArchives = std::to_array<QLatin1String>({
    QLatin1String("application/zip"),
    QLatin1String("application/x-java-archive"),
    QLatin1String("application/vnd.android.package-archive"),
});

// Archive, compression, disk-image and package types whose descendants are
// archives too (a gzipped tar, a compressed PDF, a source RPM, an ISO image).
const auto kArchiveRoots = std::to_array<QLatin1String>({
    // compressors
    QLatin1String("application/gzip"),
    QLatin1String("application/x-bzip"),
    QLatin1String("application/x-xz"),
    QLatin1String("application/zstd"),
    QLatin1String("application/x-lzma"),
    QLatin1String("application/x-lzip"),
    QLatin1String("application/x-lz4"),
    QLatin1String("application/x-lzop"),
    QLatin1String("application/x-lrzip"),
    QLatin1String("application/x-compress"),
    // archives
    QLatin1String("application/x-tar"),
    QLatin1String("application/x-7z-compressed"),
    QLatin1String("application/vnd.rar"),
    QLatin1String("application/x-cpio"),
    QLatin1String("application/x-archive"),
    QLatin1String("application/x-stuffit"),
    QLatin1String("application/x-ace"),
    QLatin1String("application/x-arj"),
    QLatin1String("application/x-lha"),
    QLatin1String("application/x-zoo"),
    QLatin1String("application/x-alz"),
    QLatin1String("application/vnd.ms-cab-compressed"),
    // disk images
    QLatin1String("application/x-apple-diskimage"),
    QLatin1String("application/x-raw-disk-image"),
    QLatin1String("application/x-cd-image"),
    QLatin1String("application/x-compressed-iso"),
    QLatin1String("application/x-vhd-disk"),
    QLatin1String("application/x-vhdx-disk"),
    QLatin1String("application/x-vdi-disk"),
    QLatin1String("application/x-vmdk-disk"),
    QLatin1String("application/x-qemu-disk"),
    QLatin1String("application/x-qed-disk"),
    QLatin1String("application/vnd.squashfs"),
    // installer packages (a macOS .pkg is a xar archive)
    QLatin1String("application/x-xar"),
    QLatin1String("application/vnd.debian.binary-package"),
    QLatin1String("application/x-rpm"),
    QLatin1String("application/x-msi"),
    QLatin1String("application/vnd.snap"),
    QLatin1String("application/vnd.flatpak"),
    QLatin1String("application/x-xpinstall"),
    QLatin1String("application/vnd.openofficeorg.extension"),
    ContentTypes::installerMetaPackage,
});

// Documents: PDF, everything textual, and the office, OpenDocument, e-book,
// page-layout and iWork formats (with their templates and macro-enabled
// variants, which inherit them).
const auto kDocumentRoots = std::to_array<QLatin1String>({
    kPDF,
    kPlainText,
    QLatin1String("application/msword"),
    QLatin1String("application/vnd.ms-excel"),
    QLatin1String("application/vnd.ms-powerpoint"),
    QLatin1String("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
    QLatin1String("application/vnd.openxmlformats-officedocument.wordprocessingml.template"),
    QLatin1String("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
    QLatin1String("application/vnd.openxmlformats-officedocument.spreadsheetml.template"),
    QLatin1String("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
    QLatin1String("application/vnd.openxmlformats-officedocument.presentationml.slideshow"),
    QLatin1String("application/vnd.openxmlformats-officedocument.presentationml.template"),
    QLatin1String("application/vnd.openxmlformats-officedocument.presentationml.slide"),
    QLatin1String("application/vnd.oasis.opendocument.text"),
    QLatin1String("application/vnd.oasis.opendocument.text-template"),
    QLatin1String("application/vnd.oasis.opendocument.text-master"),
    QLatin1String("application/vnd.oasis.opendocument.text-web"),
    QLatin1String("application/vnd.oasis.opendocument.spreadsheet"),
    QLatin1String("application/vnd.oasis.opendocument.spreadsheet-template"),
    QLatin1String("application/vnd.oasis.opendocument.presentation"),
    QLatin1String("application/vnd.oasis.opendocument.presentation-template"),
    QLatin1String("application/vnd.sun.xml.writer"),
    QLatin1String("application/vnd.sun.xml.writer.template"),
    QLatin1String("application/vnd.sun.xml.writer.global"),
    QLatin1String("application/vnd.sun.xml.calc"),
    QLatin1String("application/vnd.sun.xml.calc.template"),
    QLatin1String("application/vnd.sun.xml.impress"),
    QLatin1String("application/vnd.sun.xml.impress.template"),
    QLatin1String("application/epub+zip"),
    QLatin1String("application/x-mobipocket-ebook"),
    QLatin1String("application/vnd.ms-xpsdocument"),
    QLatin1String("application/oxps"),
    QLatin1String("application/vnd.apple.pages"),
    QLatin1String("application/vnd.apple.numbers"),
    QLatin1String("application/vnd.apple.keynote"),
    ContentTypes::rtfd,
    ContentTypes::webArchive,
    ContentTypes::wordML,
    QLatin1String("application/rtf"),
    QLatin1String("application/json"),
});

// Built on first use and shared by every call; the C++ standard makes that first initialisation
// happen once, even across threads.
const QMimeDatabase& database()
{
    static const QMimeDatabase db;
    return db;
}

// Exact, case-sensitive match on the type name; nullptr for any type the table does not hold.
const OwnType* ownTypeNamed(const QString& name)
{
    for (const auto& own : kOwnTypes)
        if (name == own.name)
            return &own;
    return nullptr;
}

// Case-insensitive, so "RTFD" and "rtfd" find the same entry.
const OwnType* ownTypeForExtension(const QString& ext)
{
    for (const auto& own : kOwnTypes)
        if (ext.compare(own.extension, Qt::CaseInsensitive) == 0)
            return &own;
    return nullptr;
}

// The first entry is the type itself. For a database type it is the database's canonical name,
// which for an alias differs from the name asked, and conformsTo relies on that. An unknown name
// gives an empty list, which isKnown and conformsTo read as unknown.
QStringList computeLineage(const QString& type)
{
    if (const OwnType* own = ownTypeNamed(type)) {
        QStringList result{QString(own->name)};
        if (!own->parent.isEmpty())
            result.append(computeLineage(QString(own->parent)));
        return result;
    }
    const QMimeType mime = database().mimeTypeForName(type);
    if (!mime.isValid())
        return {};
    QStringList result{mime.name()};
    result.append(mime.allAncestors());
    return result;
}

// Lineages are asked for several times per file while scanning; the set of
// types seen is small, so they are kept. A stored value can be any text, so
// the cache is bounded.
QStringList cachedLineage(const QString& type)
{
    // Holds at most 4096 lineages; a miss computes one through computeLineage.
    static BoundedCache<QString, QStringList> cache(4096);
    return cache.get(type, [&] { return computeLineage(type); });
}

// Order does not matter: true as soon as any entry of the lineage equals any listed name.
template <size_t N> bool containsAny(const QStringList& lineage, const std::array<QLatin1String, N>& names)
{
    for (const QString& entry : lineage)
        for (const QLatin1String& name : names)
            if (entry == name)
                return true;
    return false;
}

template <size_t N> bool isOneOf(const QString& entry, const std::array<QLatin1String, N>& names)
{
    for (const QLatin1String& name : names)
        if (entry == name)
            return true;
    return false;
}

enum class Media { None, Image, Audio, Video };

// The first entry in lineage order that is a picture, a sound or a movie decides, so the type
// itself outranks its ancestors. A type under application/ that inherits an image/ type is a
// picture. Because one answer comes back, at most one of isImage, isAudio and isVideo holds for a
// type.
Media nearestMedia(const QString& type)
{
    for (const QString& entry : cachedLineage(type)) {
        if (entry.startsWith(QLatin1String("image/")))
            return Media::Image;
        if (entry.startsWith(QLatin1String("audio/")))
            return Media::Audio;
        if (entry.startsWith(QLatin1String("video/")) || isOneOf(entry, kMovieContainers))
            return Media::Video;
    }
    return Media::None;
}

} // namespace

// Trailing slashes go first, so a package folder given as "Report.rtfd/" is judged as
// "Report.rtfd"; then only the last path component counts.
std::optional<QString> ContentTypes::forFileName(const QString& fileName)
{
    QString name = fileName;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // No file name holds a NUL, and Qt's matcher reads past one.
    if (name.isEmpty() || name.contains(QChar(0)))
        return std::nullopt;

    // A dot at position 0 marks a hidden file, not an extension, so ".rtfd" alone is no RTFD. Own
    // types come before the database, which has no entry for them.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        if (const OwnType* own = ownTypeForExtension(name.mid(dot + 1)))
            return QString(own->name);

    // MatchExtension judges the name only and reads no file. The database's default type and
    // unknownContent both mean "no answer" here.
    const QMimeType mime = database().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault() || mime.name() == ContentTypes::unknownContent)
        return std::nullopt;
    return mime.name();
}

// Normalises the name as forFileName does. Returns an empty list whenever there is nothing to
// choose between.
QStringList ContentTypes::rivalsForFileName(const QString& fileName)
{
    QString name = fileName;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name.contains(QChar(0)))
        return {};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // An own extension always stands for a single type.
    if (dot > 0 && ownTypeForExtension(name.mid(dot + 1)))
        return {};
    QStringList rivals;
    // The database may list several types for a name that matches more than one pattern; each is
    // kept once.
    for (const QMimeType& type : database().mimeTypesForFileName(name))
        if (!rivals.contains(type.name()))
            rivals.append(type.name());
    // One type or none leaves no choice to make.
    if (rivals.size() < 2)
        return {};
    // The one the name alone stands for first.
    if (const std::optional<QString> named = forFileName(name); named && rivals.contains(*named))
        rivals.move(rivals.indexOf(*named), 0);
    return rivals;
}

// None when the file cannot be opened; an empty array for an empty file, so a caller can tell the
// two apart; otherwise at most sniffedBytes from the start.
std::optional<QByteArray> ContentTypes::headOf(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    if (file->size() <= 0)
        return QByteArray();
    return file->read(0, sniffedBytes);
}

bool ContentTypes::awaitsContent(const FileRecord& record)
{
    // A record waits for its bytes to be read only when it is of kind Other, carries no uti, and
    // judgedByContent accepts its size.
    return record.kind == FileKind::Other && !record.uti && judgedByContent(record.size);
}

namespace {
bool beginsAsPictureOrPDF(const QByteArray& head)
{
    static const QList<QByteArray> starts{
        QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3), QByteArray("GIF8", 4),
        QByteArray("RIFF", 4),     QByteArray("II*\0", 4),         QByteArray("MM\0*", 4),
        QByteArray("BM", 2),       QByteArray("%PDF", 4),           QByteArray("\0\0\0\x0CjP", 6),
    };
    // A plain prefix comparison: a head shorter than a signature never matches that signature.
    for (const QByteArray& start : starts)
        if (head.startsWith(start))
            return true;
    // ISO media: HEIF and AVIF pictures (and movies, which the magic tells apart).
    return head.mid(4, 4) == "ftyp";
}

// Decides text or binary from the bytes alone, without the database.
bool readsAsText(const QByteArray& head)
{
    // A UTF-16 byte-order mark makes it text, even though such text is full of zero bytes.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    // An empty head is not text; otherwise a single zero byte marks it as binary.
    if (head.isEmpty() || head.contains('\0'))
        return false;
    // A window cut inside a character is still UTF-8 up to it.
    const qsizetype whole = head.size() == ContentTypes::sniffedBytes ? Utf8::boundaryAtOrBefore(head, head.size())
                                                                      : head.size();
    // When the head fills the sniffing window, only the bytes up to the last whole character are
    // checked. A head ending in the first two bytes of a three-byte character is thus checked
    // without them.
    if (Utf8::isValid(head.constData(), std::size_t(whole)))
        return true;
    // A single-byte encoding: text holds no control characters but white space.
    for (const char c : head) {
        // The whole head is scanned. Every byte from 0x80 up passes, since a single-byte code page
        // may use any of them.
        const auto byte = static_cast<unsigned char>(c);
        // Tab, line feed, carriage return, form feed and escape are the only control bytes
        // allowed; DEL is never allowed.
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != 0x1B) ||
            byte == 0x7F)
            return false;
    }
    return true;
}
} // namespace

// Returns the type the bytes tell. When `rivals` is given, the answer is always one of them;
// otherwise it is the magic's answer, then plain text, then none.
std::optional<QString> ContentTypes::forData(const QByteArray& head, const QStringList& rivals)
{
    const bool text = readsAsText(head);
    // The magic is asked only where it can tell more than the text test: of
    // text that may be markup, RTF or a PDF, of binary content that begins as a
    // picture or a PDF does, and between rival types. Asking it costs several
    // times the rest of a record, and a library holds thousands of binary files
    // without a name for their type (compiled terminal descriptions, zones).
    std::optional<QString> magic;
    // Text that begins with '<', '%' or "{\rtf" may be more than plain text; binary is worth
    // asking about only when it begins like a picture or a PDF.
    const bool mayBeMore = text ? head.startsWith('<') || head.startsWith('%') || head.startsWith("{\\rtf")
                                : beginsAsPictureOrPDF(head);
    // An empty head is never shown to the magic.
    if (!head.isEmpty() && (!rivals.isEmpty() || mayBeMore)) {
        const QMimeType found = database().mimeTypeForData(head);
        // The database calls text what merely begins like text, and has no
        // answer for the rest: both are decided here.
        if (found.isValid() && !found.isDefault() && found.name() != ContentTypes::unknownContent &&
            found.name() != kPlainText)
            magic = found.name();
    }
    // Rivals are tried in their order. Suppose the rivals are [A, B] and the magic names a type
    // that conforms to B but not to A: the answer is B. Failing that, the first textual rival is
    // taken if the bytes read as text, and failing that the name's own type.
    if (!rivals.isEmpty()) {
        if (magic)
            for (const QString& rival : rivals)
                if (conformsTo(*magic, rival))
                    return rival;
        if (text)
            for (const QString& rival : rivals)
                if (isText(rival))
                    return rival;
        return rivals.front();
    }
    if (magic)
        return magic;
    // Text with no more specific magic is plain text.
    if (text)
        return QString(kPlainText);
    return std::nullopt;
}

std::optional<QString> ContentTypes::forExtension(const QString& ext)
{
    // A slash would move the split between folder and name inside forFileName, so it is refused
    // along with an empty extension.
    if (ext.isEmpty() || ext.contains(QLatin1Char('/')))
        return std::nullopt;
    // Goes through forFileName, so own types and the database are consulted just as for a real
    // name.
    return forFileName(QLatin1String("file.") + ext);
}

std::optional<QString> ContentTypes::extensionFor(const QString& type)
{
    // Own types come first, since the database does not know their names.
    if (const OwnType* own = ownTypeNamed(type))
        return QString(own->extension);
    const QMimeType found = database().mimeTypeForName(type);
    // None for an unknown type and for a type with no preferred suffix. Any suffix returned is
    // lower-cased, matching the lower-case extensions documentText compares against.
    if (!found.isValid() || found.preferredSuffix().isEmpty())
        return std::nullopt;
    return found.preferredSuffix().toLower();
}

bool ContentTypes::isKnown(const QString& type)
{
    // Known means an own type, or a type the database finds valid.
    return !cachedLineage(type).isEmpty();
}

QStringList ContentTypes::lineage(const QString& type)
{
    return cachedLineage(type);
}

bool ContentTypes::conformsTo(const QString& type, const QString& ancestor)
{
    const QStringList ancestry = cachedLineage(ancestor);
    if (ancestry.isEmpty())
        return false;
    // Compares against the ancestor's canonical name, so an alias given as `ancestor` still
    // matches. A type conforms to itself, and any question about an unknown ancestor gives false.
    return cachedLineage(type).contains(ancestry.front());
}

bool ContentTypes::isApplication(const QString& type)
{
    // True when the type is, or inherits, a desktop entry or an AppImage type.
    return containsAny(cachedLineage(type), kApplicationTypes);
}

bool ContentTypes::isImage(const QString& type)
{
    return nearestMedia(type) == Media::Image;
}

bool ContentTypes::isAudio(const QString& type)
{
    return nearestMedia(type) == Media::Audio;
}

bool ContentTypes::isVideo(const QString& type)
{
    return nearestMedia(type) == Media::Video;
}

bool ContentTypes::isArchive(const QString& type)
{
    const QStringList ancestry = cachedLineage(type);
    if (ancestry.isEmpty())
        return false;
    // Exact archives count only as the type itself, so a format that merely inherits ZIP is no
    // archive. Archive roots count anywhere in the lineage, so a gzipped tar is one.
    return isOneOf(ancestry.front(), kExactArchives) || containsAny(ancestry, kArchiveRoots);
}

bool ContentTypes::isDocument(const QString& type)
{
    // Any document root anywhere in the lineage counts, so every type that inherits plain text
    // (source code, for one) is a document.
    return containsAny(cachedLineage(type), kDocumentRoots);
}

bool ContentTypes::isPDF(const QString& type)
{
    // True for PDF itself and for every type that inherits it.
    return conformsTo(type, kPDF);
}

bool ContentTypes::isText(const QString& type)
{
    // True for text/plain itself and for every type that inherits it.
    return conformsTo(type, kPlainText);
}

QStringList ContentTypes::namedTypes()
{
    QStringList names;
    // Own type names are skipped, and so is any name already added, so the result is a set kept in
    // list order.
    const auto add = [&](const auto& list) {
        for (const QLatin1String& name : list)
            if (!ownTypeNamed(QString(name)) && !names.contains(QString(name)))
                names.append(QString(name));
    };
    // Lists are added in this order, which sets the order of the result; a name that is in more
    // than one list keeps its first place.
    add(kApplicationTypes);
    add(kMovieContainers);
    add(kExactArchives);
    add(kArchiveRoots);
    add(kDocumentRoots);
    return names;
}
