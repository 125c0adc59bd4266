/*
 * Checks how file kinds are named and how a content type becomes a kind. The stored names of all
 * seven kinds must round-trip. A table of common file names pins both the content type
 * ContentTypes gives for each name and the kind FileKinds derives from that type. A last set of
 * edge cases shows which relations between content types decide a kind and which are ignored.
 */
#include "index/FileKind.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"
#include "index/ContentTypes.h"

#include <gtest/gtest.h>

TEST(FileKind, StoredNamesRoundTripAndOthersGiveNone)
{
    // all() lists the kinds in a fixed order, with Other last.
    EXPECT_EQ(FileKinds::all(),
              (QList<FileKind>{FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Document,
                               FileKind::Archive, FileKind::App, FileKind::Other}));
    for (FileKind kind : FileKinds::all())
        EXPECT_EQ(FileKinds::fromString(FileKinds::toString(kind)), kind);
    // Parsing is case-sensitive, and an empty name gives no kind.
    EXPECT_EQ(FileKinds::fromString(q("Image")), std::nullopt);
    EXPECT_EQ(FileKinds::fromString(q("")), std::nullopt);
}

// The real answers of the installed shared-mime-info for common file names,
// and the kind each one gets.
TEST(FileKind, KindOfTheContentTypeOfCommonFileNames)
{
    // Each row holds a file name, the content type its name alone should give, and the expected
    // kind. A null type means the name yields no content type, and the kind then falls to Other.
    struct Case {
        const char* name;
        const char* type; // nullptr: no content type
        FileKind kind;
    };
    // The top-level media type does not decide the kind by itself. The ASF type under application/
    // is Video, many application/ types are Documents or Archives, and an executable, a font, a
    // drawing and a map bundle stay Other. Upper-case extensions such as JPG match like lower-case
    // ones, and a file name with no dot, such as Makefile, can still have a type.
    const Case cases[] = {
        {"photo.JPG", "image/jpeg", FileKind::Image},
        {"Screenshot 2024-05-01 at 10.00.00.png", "image/png", FileKind::Image},
        {"vector.svg", "image/svg+xml", FileKind::Image},
        {"scan.heic", "image/heif", FileKind::Image},
        {"raw.cr2", "image/x-canon-cr2", FileKind::Image},
        {"song.mp3", "audio/mpeg", FileKind::Audio},
        {"voice.m4a", "audio/mp4", FileKind::Audio},
        {"track.flac", "audio/flac", FileKind::Audio},
        {"sound.ogg", "audio/ogg", FileKind::Audio},
        {"music.mka", "audio/x-matroska", FileKind::Audio},
        {"clip.mp4", "video/mp4", FileKind::Video},
        {"movie.mov", "video/quicktime", FileKind::Video},
        {"film.mkv", "video/x-matroska", FileKind::Video},
        {"old.wmv", "video/x-ms-wmv", FileKind::Video},
        {"stream.asf", "application/vnd.ms-asf", FileKind::Video},
        {"phone.3gp", "video/3gpp", FileKind::Video},
        {"camera.mjpeg", "video/x-mjpeg", FileKind::Video},
        {"report.pdf", "application/pdf", FileKind::Document},
        {"notes.txt", "text/plain", FileKind::Document},
        {"README.md", "text/markdown", FileKind::Document},
        {"data.json", "application/json", FileKind::Document},
        {"build.sh", "application/x-shellscript", FileKind::Document},
        {"main.cpp", "text/x-c++src", FileKind::Document},
        {"page.html", "text/html", FileKind::Document},
        {"table.csv", "text/csv", FileKind::Document},
        {"letter.rtf", "application/rtf", FileKind::Document},
        {"letter.doc", "application/msword", FileKind::Document},
        {"letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         FileKind::Document},
        {"macros.docm", "application/vnd.ms-word.document.macroEnabled.12", FileKind::Document},
        {"sheet.xls", "application/vnd.ms-excel", FileKind::Document},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         FileKind::Document},
        {"slides.ppt", "application/vnd.ms-powerpoint", FileKind::Document},
        {"slides.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation",
         FileKind::Document},
        {"essay.odt", "application/vnd.oasis.opendocument.text", FileKind::Document},
        {"budget.ods", "application/vnd.oasis.opendocument.spreadsheet", FileKind::Document},
        {"book.epub", "application/epub+zip", FileKind::Document},
        {"essay.pages", "application/vnd.apple.pages", FileKind::Document},
        {"budget.numbers", "application/vnd.apple.numbers", FileKind::Document},
        {"talk.key", "application/vnd.apple.keynote", FileKind::Document},
        {"notes.rtfd", "application/x-rtfd", FileKind::Document},
        {"saved.webarchive", "application/x-webarchive", FileKind::Document},
        {"old.wordml", "application/x-wordml", FileKind::Document},
        {"bundle.zip", "application/zip", FileKind::Archive},
        {"source.tar.gz", "application/x-compressed-tar", FileKind::Archive},
        {"backup.7z", "application/x-7z-compressed", FileKind::Archive},
        {"files.rar", "application/vnd.rar", FileKind::Archive},
        {"Installer.dmg", "application/x-apple-diskimage", FileKind::Archive},
        {"Installer.pkg", "application/x-xar", FileKind::Archive},
        {"Suite.mpkg", "application/x-apple-installer-meta-package", FileKind::Archive},
        {"disc.iso", "application/x-cd-image", FileKind::Archive},
        {"tool.deb", "application/vnd.debian.binary-package", FileKind::Archive},
        {"lib.jar", "application/x-java-archive", FileKind::Archive},
        {"firefox.desktop", "application/x-desktop", FileKind::App},
        {"Tool-x86_64.AppImage", "application/vnd.appimage", FileKind::App},
        {"places.kmz", "application/vnd.google-earth.kmz", FileKind::Other},
        {"diagram.vsdx", "application/vnd.ms-visio.drawing.main+xml", FileKind::Other},
        {"setup.exe", "application/x-ms-dos-executable", FileKind::Other},
        {"font.ttf", "font/ttf", FileKind::Other},
        {"mystery.bin", nullptr, FileKind::Other},
        {"strange.unknownext", nullptr, FileKind::Other},
        {"Makefile", "text/x-makefile", FileKind::Document},
        {"noextension", nullptr, FileKind::Other},
    };
    for (const Case& c : cases) {
        // Only the name is consulted here; no file is created.
        const std::optional<QString> type = ContentTypes::forFileName(q(c.name));
        // A null type in the table becomes nullopt, so a name that yields no type is compared with
        // an empty optional.
        const std::optional<QString> expected = c.type ? std::optional<QString>(q(c.type)) : std::nullopt;
        EXPECT_EQ(type, expected) << c.name;
        // The two kinds are compared as their stored names, and each failure is tagged with the
        // file name.
        EXPECT_EQ(FileKinds::toString(FileKinds::fromContentType(type)), FileKinds::toString(c.kind))
            << c.name;
    }
}

TEST(FileKind, KindRuleEdges)
{
    // No content type, or one nobody knows.
    EXPECT_EQ(FileKinds::fromContentType(std::nullopt), FileKind::Other);
    // An empty string counts as no type at all.
    EXPECT_EQ(FileKinds::fromContentType(q("")), FileKind::Other);
    EXPECT_EQ(FileKinds::fromContentType(q("vendor/thing")), FileKind::Other);
    // The generic binary type maps to no kind of its own.
    EXPECT_EQ(FileKinds::fromContentType(q("application/octet-stream")), FileKind::Other);
    // Aliases resolve: the older iWork names are still documents.
    EXPECT_EQ(FileKinds::fromContentType(q("application/x-iwork-pages-sffpages")), FileKind::Document);
    // audio/mp3 is resolved as an alias and ends up as Audio.
    EXPECT_EQ(FileKinds::fromContentType(q("audio/mp3")), FileKind::Audio);
    // Debian's inheritance does not leak into kinds: JSON inherits an executable
    // type and a Word file inherits ZIP, yet neither is an app or an archive.
    EXPECT_TRUE(ContentTypes::conformsTo(q("application/json"), q("application/x-executable")));
    // Even though conformsTo reports the executable parent, the kind stays Document.
    EXPECT_EQ(FileKinds::fromContentType(q("application/json")), FileKind::Document);
    EXPECT_TRUE(ContentTypes::conformsTo(
        q("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), q("application/zip")));
    // This checks isArchive itself, not only the kind derived from it.
    EXPECT_FALSE(ContentTypes::isArchive(
        q("application/vnd.openxmlformats-officedocument.wordprocessingml.document")));
    // A desktop entry inherits text/plain but is an application.
    EXPECT_EQ(FileKinds::fromContentType(q("application/x-desktop")), FileKind::App);
    // Audio before video: a Matroska sound file inherits the movie container.
    EXPECT_TRUE(ContentTypes::conformsTo(q("audio/x-matroska"), q("application/x-matroska")));
    // The audio rule must be tried first, because this type also conforms to the container that
    // Matroska video shares.
    EXPECT_EQ(FileKinds::fromContentType(q("audio/x-matroska")), FileKind::Audio);
    // A compressed PDF is an archive; a compressed SVG is still a picture.
    EXPECT_EQ(FileKinds::fromContentType(q("application/x-gzpdf")), FileKind::Archive);
    // The compressed SVG keeps the image kind, while the gzip-wrapped PDF type counts as an
    // archive.
    EXPECT_EQ(FileKinds::fromContentType(q("image/svg+xml-compressed")), FileKind::Image);
}
