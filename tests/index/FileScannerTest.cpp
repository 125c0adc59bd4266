/*
 * Exercises FileScanner on real temporary trees. walk() hands records to a callback in batches,
 * and record() builds one record for a single path. Most tests share the scanner from scanning().
 * Tests that count helper requests or need their own recently-used list build a FileScanner from
 * an IsolatedExtractor and a RecentlyUsedCache. A walk types files by name without reading their
 * content, reads movie and sound headers, and takes download sources from extended attributes.
 * Pictures, PDFs and files whose names are ambiguous are left to a later extraction pass.
 */
#include "index/FileScanner.h"
#include "platform/DesktopEntry.h"
#include "index/ContentExtractor.h"
#include "index/ContentTypes.h"
#include "index/IsolatedExtractor.h"
#include "platform/ExtendedAttributes.h"
#include "platform/NativePath.h"
#include "platform/UserError.h"
#include "support/ByteNames.h"
#include "support/SharedScanning.h"
#include "support/TempDir.h"

#include "platform/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {
// Holds everything one walk produced: its result, the size of each batch in hand-over order, and
// every record handed over.
struct Walked {
    ScanResult result;
    QList<qsizetype> batchSizes;
    QMap<QString, FileRecord> records; // by path relative to the root
};

// Wraps the shared scanner's walk. The callback runs once per batch, so batchSizes shows exactly
// how the records were split, and keys relative to the root let expectations name files as they
// were written.
Walked walk(const QString& root, int batchSize = 400, const CancellationToken& token = CancellationToken())
{
    Walked walked;
    walked.result = scanning().scanner.walk(
        root, batchSize,
        [&](const QList<FileRecord>& batch) {
            walked.batchSizes.append(batch.size());
            for (const FileRecord& record : batch)
                walked.records.insert(QDir(root).relativeFilePath(record.path), record);
        },
        token);
    return walked;
}

// Writes the origin attribute, and the referrer attribute when one is given, using the setfattr
// tool. A fatal ASSERT inside this void helper only returns from the helper, so the calling test
// carries on after a failed write.
void setOrigin(const QString& path, const QString& origin, const QString& referrer = {})
{
    ASSERT_EQ(Fixtures::run(QStringLiteral("setfattr"),
                            {QStringLiteral("-n"), QStringLiteral("user.xdg.origin.url"),
                             QStringLiteral("-v"), origin, path}),
              0);
    if (!referrer.isEmpty()) {
        ASSERT_EQ(Fixtures::run(QStringLiteral("setfattr"),
                                {QStringLiteral("-n"), QStringLiteral("user.xdg.referrer.url"),
                                 QStringLiteral("-v"), referrer, path}),
                  0);
    }
}
} // namespace

TEST(FileScanner, HandsRecordsOverInBatches)
{
    TempDir dir;
    // 401 files force a second batch of one. Exactly 400 files must give a single batch, with no
    // empty batch after it.
    for (int i = 0; i < 401; ++i)
        dir.write(QStringLiteral("many/f%1.txt").arg(i), "x");
    for (int i = 0; i < 400; ++i)
        dir.write(QStringLiteral("exact/f%1.txt").arg(i), "x");
    dir.mkdir(QStringLiteral("empty"));

    const Walked many = walk(dir.file(QStringLiteral("many")));
    EXPECT_EQ(many.batchSizes, (QList<qsizetype>{400, 1}));
    EXPECT_EQ(many.result.count, 401);
    EXPECT_TRUE(many.result.complete);
    EXPECT_EQ(walk(dir.file(QStringLiteral("exact"))).batchSizes, QList<qsizetype>{400});
    const Walked empty = walk(dir.file(QStringLiteral("empty")));
    // An empty folder produces no batch at all, not a batch of zero.
    EXPECT_TRUE(empty.batchSizes.isEmpty());
    EXPECT_EQ(empty.result, (ScanResult{0, true, false, {}}));
    // A root that is gone walks empty and complete.
    EXPECT_EQ(walk(dir.file(QStringLiteral("gone"))).result, (ScanResult{0, true, false, {}}));
}

TEST(FileScanner, LeavesOutWhatMustNotBeIndexed)
{
    TempDir dir;
    dir.write(QStringLiteral("keep.txt"), "k");
    // Excluded folder names match case-sensitively: build is left out, while Build is walked.
    // node_modules is left out too.
    dir.write(QStringLiteral("a/build/skipped.txt"), "s");
    dir.write(QStringLiteral("a/Build/kept.txt"), "k");
    dir.write(QStringLiteral("node_modules/x.js"), "x");
    dir.write(QStringLiteral("a/sibling.txt"), "s");
    // Both a hidden folder with its contents and a lone dotfile are left out.
    dir.write(QStringLiteral(".hidden/inside.txt"), "h");
    dir.write(QStringLiteral(".dotfile"), "d");
    dir.write(QStringLiteral("odd ?*[name].txt"), "o");
    // Links, a loop of two links that point at each other, and a named pipe must all be absent
    // from the records. The loop must also not keep the walk going round.
    QFile::link(dir.file(QStringLiteral("keep.txt")), dir.file(QStringLiteral("link.txt")));
    QFile::link(dir.file(QStringLiteral("loop2")), dir.file(QStringLiteral("loop1")));
    QFile::link(dir.file(QStringLiteral("loop1")), dir.file(QStringLiteral("loop2")));
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("pipe.txt")).toUtf8().constData(), 0600), 0);
    // The name contains a byte that is not valid UTF-8, so the file is created from raw bytes.
    const QByteArray badName = dir.path().toUtf8() + "/caf\xE9.txt";
    std::fclose(std::fopen(badName.constData(), "w"));
    // A package of no known kind: neither it nor anything inside.
    dir.write(QStringLiteral("Tool.app/Contents/Info.plist"), "<plist/>");
    // A document package: one record, its contents' allocated size.
    dir.write(QStringLiteral("Notes.rtfd/TXT.rtf"), Fixtures::rtf(QStringLiteral("package")));
    dir.write(QStringLiteral("Notes.rtfd/image.bin"), QByteArray(10000, 'i'));

    // The file with the raw name is removed straight after the walk, before any failed assertion
    // could end the test.
    const Walked walked = walk(dir.path());
    ::unlink(badName.constData());
    // A name that is no UTF-8 is a name all the same, kept by its bytes.
    const QString badKey = NativePath::fromNative(QByteArray("caf\xE9.txt"));
    // QMap orders its keys by QString comparison, upper case first, so Notes.rtfd leads. Neither
    // Tool.app nor its Info.plist appears, and the package's inner files add no record.
    EXPECT_EQ(walked.records.keys(), (QStringList{"Notes.rtfd", "a/Build/kept.txt", "a/sibling.txt", badKey,
                                                  "keep.txt", "odd ?*[name].txt"}));
    // The key keeps the original bytes, while the display name shows a replacement character where
    // the bad byte was.
    EXPECT_EQ(walked.records[badKey].name, QStringLiteral("caf\uFFFD.txt"));
    const FileRecord& package = walked.records[QStringLiteral("Notes.rtfd")];
    EXPECT_EQ(package.kind, FileKind::Document);
    EXPECT_EQ(package.ext, QStringLiteral("rtfd"));
    // The package's size is the allocated size of its contents, so it is at least the 10000 bytes
    // of image.bin.
    EXPECT_EQ(package.size, FileScanner::bundleAllocatedSize(dir.file(QStringLiteral("Notes.rtfd"))));
    EXPECT_GE(package.size, 10000);
}

TEST(FileScanner, RecordsWhatTheFileSystemSays)
{
    TempDir dir;
    // 'twelve bytes' is 12 characters long. The extension is taken after the last dot and
    // lower-cased, so TXT becomes txt while the name keeps its case.
    const QString path = dir.write(QStringLiteral("Report.Final.TXT"), "twelve bytes");
    struct stat st;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    const std::optional<FileRecord> record = scanning().scanner.record(path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, 0);
    EXPECT_EQ(record->path, path);
    EXPECT_EQ(record->name, QStringLiteral("Report.Final.TXT"));
    EXPECT_EQ(record->ext, QStringLiteral("txt"));
    EXPECT_EQ(record->uti, QStringLiteral("text/plain"));
    EXPECT_EQ(record->kind, FileKind::Document);
    EXPECT_EQ(record->size, 12);
    // modified comes from the inode's mtime and added from its ctime, both compared to the second.
    EXPECT_EQ(record->modified->toSecsSinceEpoch(), st.st_mtim.tv_sec);
    EXPECT_EQ(record->added->toSecsSinceEpoch(), st.st_ctim.tv_sec);
    // A birth time is optional because the file system may not report one. When it is present, it
    // is no later than the mtime.
    if (record->created) {
        EXPECT_LE(record->created->toSecsSinceEpoch(), st.st_mtim.tv_sec);
    }
    EXPECT_FALSE(record->sourceID);
    EXPECT_FALSE(record->opened);
    EXPECT_FALSE(record->width);
    EXPECT_FALSE(record->isScreenshot);
}

TEST(FileScanner, FilesWhoseNamesSayNothingAreJudgedByTheirFirstBytes)
{
    TempDir dir;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        QByteArray contents;
        FileKind kind;
        std::optional<QString> type;
        // The case's kind and type are what the file must have once its first bytes have been
        // looked at.
        const char* text; // a word of the text read from it, or nullptr for none
    };
    const std::optional<QString> plain = QStringLiteral("text/plain");
    const Case cases[] = {
        {"README", "how to build the kettle", FileKind::Document, QStringLiteral("text/x-readme"), "kettle"},
        {"Makefile", "all:\n\tcc kettle.c\n", FileKind::Document, QStringLiteral("text/x-makefile"), "kettle"},
        {"LICENSE", "permission is hereby granted", FileKind::Document, plain, "hereby"},
        {"TODO", "- water the ferns\n", FileKind::Document, plain, "ferns"},
        {"copyright", "Files: *\nCopyright: 2024 Ana\n", FileKind::Document, plain, "Ana"},
        {"settings.conf", "[main]\nvolume = 11\n", FileKind::Document, plain, "volume"},
        // *.pm names a Perl module and a PageMaker document alike.
        {"Helper.pm", "package Helper;\nsub greet { print \"hello\" }\n1;\n", FileKind::Document,
         QStringLiteral("application/x-perl"), "greet"},
        {"desktop.ini", "[Shell]\nIconIndex=3\n", FileKind::Document, plain, "IconIndex"},
        {"run.output", "step one passed\nstep two passed\n", FileKind::Document, plain, "passed"},
        {"latin", "caf\xe9 cr\xe8me br\xfbl\xe9" "e\n", FileKind::Document, plain, "crème"},
        {"script", "#!/bin/sh\necho lanterns\n", FileKind::Document, plain, "lanterns"},
        // Text that begins like markup or a PDF is what the magic says it is.
        {"drawing", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>\n", FileKind::Image,
         QStringLiteral("image/svg+xml"), nullptr},
        {"paper", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", FileKind::Document,
         QStringLiteral("application/pdf"), nullptr},
        {"photo", png, FileKind::Image, QStringLiteral("image/png"), nullptr},
        {"blob", QByteArray("ab\0cd\x01\x02\x03", 8), FileKind::Other, std::nullopt, nullptr},
        {"controls", "ab\x01\x02\x03\x04 cd\xff", FileKind::Other, std::nullopt, nullptr},
        {"EMPTY", "", FileKind::Other, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QString::fromUtf8(c.name), c.contents);
        const std::optional<FileRecord> record = scanning().scanner.record(path);
        ASSERT_TRUE(record) << c.name;
        // rivalsForFileName lists the types a name could stand for, as *.pm does. A name with one
        // type and no rivals is trusted as it is.
        const QStringList rivals = ContentTypes::rivalsForFileName(QString::fromUtf8(c.name));
        // told is the record as the extraction pass would complete it. For a trusted name it stays
        // exactly as scanned.
        FileRecord told = *record;
        if (ContentTypes::forFileName(QString::fromUtf8(c.name)) && rivals.isEmpty()) {
            // The name says what the file is: believed without a look inside.
            EXPECT_EQ(record->kind, c.kind) << c.name;
            EXPECT_EQ(record->uti, c.type) << c.name;
        } else {
            // Recorded unread, of no type; the extraction pass looks at its
            // first bytes (unless there are none).
            EXPECT_EQ(record->kind, FileKind::Other) << c.name;
            EXPECT_EQ(record->uti, std::nullopt) << c.name;
            // Any non-empty file left untyped is marked as awaiting content. An empty file is not.
            EXPECT_EQ(ContentTypes::awaitsContent(*record), !c.contents.isEmpty()) << c.name;
            const std::optional<QByteArray> head = ContentTypes::headOf(path);
            ASSERT_TRUE(head.has_value()) << c.name;
            // forData judges the head together with the name's rivals, as the extraction pass
            // would, and the kind is then derived from the chosen type.
            told.uti = ContentTypes::forData(*head, rivals);
            told.kind = FileKinds::fromContentType(told.uti);
            EXPECT_EQ(told.kind, c.kind) << c.name;
            EXPECT_EQ(told.uti, c.type) << c.name;
        }
        // Text is extracted from the completed record, so the type chosen from the bytes decides
        // how the file is read.
        const std::optional<ExtractedText> text = ContentExtractor::extract(told);
        if (c.text) {
            ASSERT_TRUE(text) << c.name;
            EXPECT_TRUE(text->text.contains(QString::fromUtf8(c.text))) << c.name;
        } else if (c.kind != FileKind::Image) {
            EXPECT_FALSE(text) << c.name;
        }
    }
    // An empty file is never looked at: one whose name gives rival types
    // keeps the first of them, as a look at no bytes would tell.
    const std::optional<FileRecord> empty =
        scanning().scanner.record(dir.write(QStringLiteral("Empty.pm"), QByteArray()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->uti.has_value());
    // An empty file with an ambiguous name takes the type forData gives for no bytes and the same
    // rivals, and it awaits no later look.
    EXPECT_EQ(empty->uti, ContentTypes::forData(QByteArray(),
                                                ContentTypes::rivalsForFileName(QStringLiteral("Empty.pm"))));
    EXPECT_FALSE(ContentTypes::awaitsContent(*empty));
    // A walk records them as a single record does, reading none.
    dir.write(QStringLiteral("notes.txt"), QByteArray("\0\0\0", 3));
    const Walked walked = walk(dir.path());
    EXPECT_EQ(walked.records.value(QStringLiteral("README")).kind, FileKind::Document);
    // A walk reads no content, so these names stay untyped and of kind Other, even the file that
    // holds PNG bytes.
    for (const char* name : {"LICENSE", "Helper.pm", "photo", "blob"}) {
        EXPECT_EQ(walked.records.value(QString::fromUtf8(name)).kind, FileKind::Other) << name;
        EXPECT_EQ(walked.records.value(QString::fromUtf8(name)).uti, std::nullopt) << name;
    }
    EXPECT_EQ(walked.records.value(QStringLiteral("notes.txt")).uti, plain);
}

TEST(FileScanner, ContentTypesAgreeWithTheDatabaseWhateverTheOrder)
{
    TempDir dir;
    // Names whose type hangs on more than the text after their first dot.
    const QStringList named{
        "plain.txt", "CMakeLists.txt", "meson_options.txt", "archive.tar.gz", "single.gz",      "README.md",
        "readme",    "Makefile",       "makefile.am",       "notes.txt~",     "lib.so.1",       "lib.so",
        "prog.C",    "prog.c",         "manual.1",          "x.anim1",        "123.vdr",        "a.b.c.txt",
        "core",      "pom.xml",        "other.xml",         "Deck.KEY",       "photo.JPG",      "photo.jpg",
        "v.tar.xz",  "weird.name.",    "noextension",       "x.rtfd",         "page.webarchive",
        "x.animj",   "x.anima",        "lib.so.x1",         "lib.so.12.3",    "ab1.vdr",        "COPYING",
        "file%",     "file,v",         "GNUmakefile",       "Makefile.in",    "notes.10",       "x.[1].md"};
    // Names that match the same patterns and end alike, and some that only nearly match.
    const QStringList alike{"X.ANIM7",    "LIB.SO.3",     "v.anim1.txt", "x.so.",       "manual.10a",
                            "Manual.9",   "README.1",     "readme.2",    "makefile.1",  "notes.2~",
                            "lib.so.1~",  "readme~",      "readme3",     "readme.so.1", "readme.so.2",
                            "Readme.pdf", "readme_1.pdf", "README 2.pdf"};
    const QStringList names = named + alike;
    // Content that says nothing either (a name that says nothing is judged by it).
    for (const QString& name : names)
        dir.write(name, QByteArray(1, '\0'));
    // The first pass runs forward and the second in reverse. Each record must match forFileName
    // for its own name, so no earlier lookup may change a later answer.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = pass == 0 ? names[i] : names[names.size() - 1 - i];
            // Every file holds a single NUL byte, so the content cannot tip the type either way.
            const std::optional<FileRecord> record = scanning().scanner.record(dir.file(name));
            ASSERT_TRUE(record) << name.toStdString();
            const std::optional<QString> expected = ContentTypes::forFileName(name);
            EXPECT_EQ(record->uti, expected) << name.toStdString();
            EXPECT_EQ(record->kind, FileKinds::fromContentType(expected)) << name.toStdString();
        }
    }
}

TEST(FileScanner, RecordsOfSinglePathsFollowNoLink)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("f.txt"), "x");
    QFile::link(file, dir.file(QStringLiteral("link.txt")));
    dir.mkdir(QStringLiteral("plain"));
    dir.write(QStringLiteral("Doc.rtfd/TXT.rtf"), Fixtures::rtf(QStringLiteral("x")));
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("pipe")).toUtf8().constData(), 0600), 0);
    const FileScanner& scanner = scanning().scanner;
    EXPECT_TRUE(scanner.record(file));
    // record() does not follow a link and does not accept a plain folder, a pipe or a missing
    // path; each of these gives no record.
    EXPECT_FALSE(scanner.record(dir.file(QStringLiteral("link.txt"))));
    EXPECT_FALSE(scanner.record(dir.file(QStringLiteral("plain"))));
    EXPECT_FALSE(scanner.record(dir.file(QStringLiteral("pipe"))));
    EXPECT_FALSE(scanner.record(dir.file(QStringLiteral("missing.txt"))));
    // A document package is a folder, yet it still gives a record of kind Document.
    const std::optional<FileRecord> package = scanner.record(dir.file(QStringLiteral("Doc.rtfd")));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->kind, FileKind::Document);
}

TEST(FileScanner, ClassifiesDownloadsFromTheirWhereFroms)
{
    TempDir dir;
    const QString slack = dir.write(QStringLiteral("slack.pdf"), "%PDF-1.4");
    // This origin and referrer together give a named source. The link kept is the referrer,
    // exactly as written, trailing space included.
    setOrigin(slack, QStringLiteral("https://files.slack.com/files-pri/T1/report.pdf"),
              QStringLiteral("https://app.slack.com/client/T1/C2 "));
    const QString site = dir.write(QStringLiteral("site.zip"), "PK");
    setOrigin(site, QStringLiteral("https://WWW.Example.org/download/site.zip"));
    const QString unknown = dir.write(QStringLiteral("ftp.bin"), "x");
    // An ftp address names no source and keeps no link.
    setOrigin(unknown, QStringLiteral("ftp://mirror.invalid/file.bin"));

    const FileScanner& scanner = scanning().scanner;
    const FileRecord slackRecord = *scanner.record(slack);
    EXPECT_EQ(slackRecord.sourceID, QStringLiteral("slack"));
    // The second address, exactly as recorded.
    EXPECT_EQ(slackRecord.sourceURL, QStringLiteral("https://app.slack.com/client/T1/C2 "));
    const FileRecord siteRecord = *scanner.record(site);
    EXPECT_EQ(siteRecord.sourceID, QStringLiteral("web:example.org"));
    EXPECT_EQ(siteRecord.sourceURL, QStringLiteral("https://WWW.Example.org/download/site.zip"));
    const FileRecord unknownRecord = *scanner.record(unknown);
    EXPECT_FALSE(unknownRecord.sourceID);
    EXPECT_FALSE(unknownRecord.sourceURL);

    // Any program can write these attributes: an address that is not a web
    // one names no source and is never kept as the file's link.
    struct Planted {
        const char* origin;
        const char* referrer;
        std::optional<QString> id;
        std::optional<QString> url;
    };
    // In these rows only the https addresses count. A non-web origin gives way to a web referrer,
    // and a non-web referrer leaves the web origin in charge.
    const Planted planted[] = {
        {"file:///etc/passwd", "", std::nullopt, std::nullopt},
        {"smb://github.com/share/tool.zip", "", std::nullopt, std::nullopt},
        {"javascript:alert(1)", "", std::nullopt, std::nullopt},
        {"https://files.example.org/tool.zip", "file:///etc/passwd", QStringLiteral("web:files.example.org"),
         QStringLiteral("https://files.example.org/tool.zip")},
        {"smb://github.com/share/tool.zip", "https://app.slack.com/client/T1", QStringLiteral("slack"),
         QStringLiteral("https://app.slack.com/client/T1")},
    };
    // n gives each case its own file, so one case's attributes never carry over to the next.
    int n = 0;
    for (const Planted& p : planted) {
        const QString path = dir.write(QStringLiteral("planted%1.zip").arg(n++), "PK");
        setOrigin(path, QString::fromUtf8(p.origin), QString::fromUtf8(p.referrer));
        const FileRecord record = *scanner.record(path);
        EXPECT_EQ(record.sourceID, p.id) << p.origin << " " << p.referrer;
        EXPECT_EQ(record.sourceURL, p.url) << p.origin << " " << p.referrer;
    }
}

// A walk reads each file's attributes from its folder, open already, not by
// a second walk of the file's whole path: downloads are found as a single
// record finds them, names that are no text and packages included.
TEST(FileScanner, AWalkReadsWhereFromsFromEachFolderAndNeverAlongAWholePath)
{
    // The test is skipped rather than failed where attributes cannot be read relative to a folder.
    if (!ExtendedAttributes::readsFromFolders())
        GTEST_SKIP() << "this computer's system cannot read attributes from a folder";
    TempDir dir;
    const QString slack = dir.write(QStringLiteral("a/slack.pdf"), "%PDF-1.4");
    setOrigin(slack, QStringLiteral("https://files.slack.com/files-pri/T1/report.pdf"),
              QStringLiteral("https://app.slack.com/client/T1/C2 "));
    const QString site = dir.write(QStringLiteral("a/b/c/site.zip"), "PK");
    setOrigin(site, QStringLiteral("https://WWW.Example.org/download/site.zip"));
    const QString unknown = dir.write(QStringLiteral("a/b/ftp.bin"), "x");
    setOrigin(unknown, QStringLiteral("ftp://mirror.invalid/file.bin"));
    QDir().mkpath(dir.file(QStringLiteral("a/Notes.rtfd")));
    dir.write(QStringLiteral("a/Notes.rtfd/TXT.rtf"), "{\\rtf1 x}");
    // The attribute is set on the package folder itself, not on a file inside it.
    setOrigin(dir.file(QStringLiteral("a/Notes.rtfd")), QStringLiteral("https://example.net/notes"));
    QDir().mkpath(dir.file(QStringLiteral("raw")));
    // This name is not valid UTF-8, so the file is written by its bytes, and its attribute is set
    // with setxattr on the native bytes of its path.
    const QString raw = ByteNames::write(dir.file(QStringLiteral("raw")), "caf\xE9.zip", "PK");
    const QByteArray rawOrigin = "https://example.com/caf";
    ASSERT_EQ(::setxattr(NativePath::toNative(raw).constData(), "user.xdg.origin.url", rawOrigin.constData(),
                         std::size_t(rawOrigin.size()), 0),
              0);
    // Plenty of files without any, over several batches and folders.
    for (int i = 0; i < 900; ++i)
        dir.write(QStringLiteral("plain%1/f%2.txt").arg(i % 7).arg(i), "x");

    // pathLookups counts attribute reads that go through a whole path. The walk must make none.
    const int64_t before = ExtendedAttributes::pathLookups();
    const Walked walked = walk(dir.path(), 100);
    EXPECT_EQ(ExtendedAttributes::pathLookups() - before, 0);
    // 905 is the 900 plain files plus the five given origins; the package's inner file adds no
    // record.
    ASSERT_EQ(walked.records.size(), 905);
    // Each walked record's source and link must agree with a single record() of the same path.
    for (const QString& path : {slack, site, unknown, dir.file(QStringLiteral("a/Notes.rtfd")), raw}) {
        const FileRecord single = *scanning().scanner.record(path);
        const FileRecord& walkedRecord = walked.records[QDir(dir.path()).relativeFilePath(path)];
        EXPECT_EQ(walkedRecord.sourceID, single.sourceID) << path.toStdString();
        EXPECT_EQ(walkedRecord.sourceURL, single.sourceURL) << path.toStdString();
    }
    EXPECT_EQ(walked.records["a/slack.pdf"].sourceID, QStringLiteral("slack"));
    EXPECT_EQ(walked.records["a/slack.pdf"].sourceURL, QStringLiteral("https://app.slack.com/client/T1/C2 "));
    EXPECT_EQ(walked.records["a/b/c/site.zip"].sourceID, QStringLiteral("web:example.org"));
    EXPECT_FALSE(walked.records["a/b/ftp.bin"].sourceID);
    EXPECT_EQ(walked.records["a/Notes.rtfd"].sourceID, QStringLiteral("web:example.net"));
    EXPECT_EQ(walked.records[QDir(dir.path()).relativeFilePath(raw)].sourceURL,
              QStringLiteral("https://example.com/caf"));
    // plain3/f3.txt exists because 3 % 7 is 3, and it carries no attributes.
    EXPECT_FALSE(walked.records["plain3/f3.txt"].sourceID);
}

// A picture's size and a PDF's pages are read with their text by the
// extraction pass (IndexerTest): a walk waits on no helper for them.
TEST(FileScanner, ReadsMovieAndSoundHeadersAndLeavesPicturesAndPdfsToExtraction)
{
    TempDir dir;
    Fixtures::writePicture(dir.file(QStringLiteral("Screenshot 2024-05-01 at 10.00.00.png")),
                           Fixtures::textPicture(QStringLiteral("x"), QSize(320, 200)), "PNG");
    Fixtures::writePicture(dir.file(QStringLiteral("Screenshot.png")),
                           Fixtures::textPicture(QStringLiteral("x"), QSize(30, 20)), "PNG");
    Fixtures::writeAvi(dir.file(QStringLiteral("Screen Recording 1.avi")), 64, 48, 50, 25);
    dir.write(QStringLiteral("tone.wav"), Fixtures::wav(1.5));
    Fixtures::writeTextPdf(dir.file(QStringLiteral("three.pdf")),
                           {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // This PNG's header claims 60000 by 60000, and the walk must not read its size either.
    dir.write(QStringLiteral("big.png"), Fixtures::pngClaiming(60000, 60000));

    const Walked walked = walk(dir.path());
    const FileRecord& shot = walked.records[QStringLiteral("Screenshot 2024-05-01 at 10.00.00.png")];
    EXPECT_EQ(shot.kind, FileKind::Image);
    EXPECT_TRUE(shot.isScreenshot);
    // The walk leaves a picture's width and height unset, and a PDF's page count too. The
    // screenshot flag comes from the name alone.
    EXPECT_FALSE(shot.width);
    EXPECT_FALSE(shot.height);
    EXPECT_FALSE(walked.records[QStringLiteral("Screenshot.png")].isScreenshot);
    const FileRecord& movie = walked.records[QStringLiteral("Screen Recording 1.avi")];
    EXPECT_EQ(movie.kind, FileKind::Video);
    // Even under a screen-recording name, the video is not flagged as a screenshot.
    EXPECT_FALSE(movie.isScreenshot);
    // Movie and sound headers are read in the walk itself: width, height and duration for the
    // video, and duration alone for the sound.
    EXPECT_EQ(movie.width, 64);
    EXPECT_EQ(movie.height, 48);
    EXPECT_NEAR(movie.duration.value_or(0), 2.0, 0.05);
    const FileRecord& sound = walked.records[QStringLiteral("tone.wav")];
    EXPECT_EQ(sound.kind, FileKind::Audio);
    EXPECT_NEAR(sound.duration.value_or(0), 1.5, 0.01);
    EXPECT_FALSE(sound.width);
    const FileRecord& pdf = walked.records[QStringLiteral("three.pdf")];
    EXPECT_EQ(pdf.kind, FileKind::Document);
    EXPECT_FALSE(pdf.pages);
    EXPECT_FALSE(pdf.width);
    const FileRecord& big = walked.records[QStringLiteral("big.png")];
    EXPECT_FALSE(big.width);
}

TEST(FileScanner, AMovieFileThatHoldsSoundAloneIsASound)
{
    // As a browser records them: WebM written as it went, with no length in
    // its header, one of a screen and one of a voice.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg is not installed (scripts/setup installs it)";
    TempDir dir;
    // -live 1 writes the WebM as a stream, leaving no length in its header, so the duration must
    // be found without one.
    const QStringList live{"-live", "1", "-f", "webm"};
    ASSERT_EQ(Fixtures::run(QStringLiteral("ffmpeg"),
                            QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=size=160x120:rate=15:duration=4", "-c:v", "libvpx"} +
                                live + QStringList{dir.file(QStringLiteral("screen.webm"))}),
              0);
    ASSERT_EQ(Fixtures::run(QStringLiteral("ffmpeg"),
                            QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=3", "-c:a", "libopus"} +
                                live + QStringList{dir.file(QStringLiteral("voice.webm"))}),
              0);
    const Walked walked = walk(dir.path());
    const FileRecord& screen = walked.records[QStringLiteral("screen.webm")];
    // The WebM with pictures stays Video with its 160-pixel width. The one holding only sound is
    // classed Audio and has no width.
    EXPECT_EQ(screen.kind, FileKind::Video);
    EXPECT_EQ(screen.width, 160);
    EXPECT_NEAR(screen.duration.value_or(0), 4.0, 0.1);
    const FileRecord& voice = walked.records[QStringLiteral("voice.webm")];
    EXPECT_EQ(voice.kind, FileKind::Audio);
    EXPECT_FALSE(voice.width);
    EXPECT_NEAR(voice.duration.value_or(0), 3.0, 0.1);
}

TEST(FileScanner, AWalkReadsHeadersInFewRequestsAndKeepsThoseOfUnchangedFiles)
{
    TempDir dir;
    const QByteArray sound = Fixtures::wav(1.5);
    for (int i = 0; i < 60; ++i)
        dir.write(QStringLiteral("p%1.wav").arg(i), sound);
    // Pictures ask for nothing: their size is read with their text.
    const QImage picture = Fixtures::textPicture(QStringLiteral("x"), QSize(40, 30));
    for (int i = 0; i < 40; ++i)
        Fixtures::writePicture(dir.file(QStringLiteral("picture%1.png").arg(i)), picture, "PNG");
    // A scanner of its own, to count its requests.
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed(dir.file(QStringLiteral("none.xbel")));
    FileScanner scanner(extractor, recentlyUsed);
    QMap<QString, FileRecord> first;
    scanner.walk(dir.path(), 400, [&](const QList<FileRecord>& batch) {
        for (const FileRecord& record : batch)
            first.insert(record.name, record);
    });
    ASSERT_EQ(first.size(), 100);
    for (int i = 0; i < 60; ++i)
        EXPECT_NEAR(first[QStringLiteral("p%1.wav").arg(i)].duration.value_or(0), 1.5, 0.01) << i;
    // The bound allows the 60 headers grouped kHeadersPerRead to a request, plus one request per
    // lane. The 40 pictures add no request.
    EXPECT_LE(extractor.requestCount(), 60 / FileScanner::kHeadersPerRead + FileScanner::kLanes);

    // Recorded with headers no reader would give, so a record that has them did not read them.
    const auto seconds = [](const std::optional<QDateTime>& date) {
        return double(date->toMSecsSinceEpoch()) / 1000.0;
    };
    // Each path's size and its modified and added times, in seconds to the millisecond, are what
    // the second walk compares against. The 7.0 in the facts is a duration that no 1.5-second file
    // would give, so any record carrying it did not read its header.
    QHash<QString, RecordedHeaders> recorded;
    for (const FileRecord& record : first)
        recorded.insert(record.path,
                        RecordedHeaders{record.size, seconds(record.modified), seconds(record.added),
                                        HeaderFacts{std::nullopt, std::nullopt, 7.0, std::nullopt}});
    // One file written anew, one whose inode changed (its mode), one that is mostly holes.
    dir.write(QStringLiteral("p1.wav"), Fixtures::wav(3.0));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file(QStringLiteral("p2.wav"))).constData(), 0600), 0);
    const QString sparse = dir.write(QStringLiteral("holes.wav"), sound);
    // Truncating to 1 << 30 bytes, one GiB, leaves the file mostly holes.
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), 1LL << 30), 0);
    const int64_t before = extractor.requestCount();
    QStringList asked;
    QMap<QString, FileRecord> second;
    // The fifth argument gives the walk the recorded headers for the paths it asks about. Recorded
    // headers are kept only while size, modified and added still match, so p1's rewrite and p2's
    // new ctime both force a read.
    scanner.walk(
        dir.path(), 400,
        [&](const QList<FileRecord>& batch) {
            for (const FileRecord& record : batch)
                second.insert(record.name, record);
        },
        CancellationToken(),
        [&](const QStringList& paths) {
            asked += paths;
            QHash<QString, RecordedHeaders> found;
            for (const QString& path : paths)
                if (recorded.contains(path))
                    found.insert(path, recorded[path]);
            return found;
        });
    // The two reads share one request. The sparse file is neither asked about nor read, so it ends
    // up with no duration.
    EXPECT_EQ(extractor.requestCount() - before, 1);
    EXPECT_NEAR(second[QStringLiteral("p1.wav")].duration.value_or(0), 3.0, 0.01);
    EXPECT_NEAR(second[QStringLiteral("p2.wav")].duration.value_or(0), 1.5, 0.01);
    EXPECT_FALSE(second[QStringLiteral("holes.wav")].duration);
    EXPECT_FALSE(asked.contains(sparse));
    // Every unchanged file from p3 on keeps the planted 7.0, which shows its header was taken from
    // the record and not read again.
    for (int i = 3; i < 60; ++i)
        EXPECT_EQ(second[QStringLiteral("p%1.wav").arg(i)].duration, 7.0) << i;
}

TEST(FileScanner, RecordsDesktopEntriesAsApplications)
{
    TempDir dir;
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n";
    const QString loose = dir.write(QStringLiteral("editor.desktop"), entry);
    const std::optional<FileRecord> record = scanning().scanner.record(loose);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, FileKind::App);
    // A loose entry's id is its file name.
    EXPECT_EQ(record->bundleID, QStringLiteral("editor.desktop"));

    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME pointing into the temporary folder, an entry under applications/kde gets
    // an id with the subfolder joined by a dash, as the desktop entry specification forms ids.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString nested = dir.write(QStringLiteral("applications/kde/viewer.desktop"), entry);
    EXPECT_EQ(DesktopEntry::idOf(nested), QStringLiteral("kde-viewer.desktop"));
    qputenv("XDG_DATA_HOME", saved);
}

TEST(FileScanner, TakesTheLastUsedDateFromTheRecentlyUsedList)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("opened.txt"), "x");
    IsolatedExtractor& extractor = scanning().extractor;
    // The recently-used list holds one bookmark for the file, and its visited and modified times
    // are the same.
    RecentlyUsedCache cache(
        dir.write(QStringLiteral("recently-used.xbel"),
                  "<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=\"" +
                      QUrl::fromLocalFile(path).toEncoded() +
                      "\" added=\"2024-01-01T00:00:00Z\" modified=\"2024-02-03T04:05:06Z\" "
                      "visited=\"2024-02-03T04:05:06Z\"/></xbel>"));
    FileScanner scanner(extractor, cache);
    EXPECT_EQ(scanner.record(path)->opened, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
    // A file with no bookmark, here the list itself, has no opened date.
    EXPECT_FALSE(scanner.record(dir.file(QStringLiteral("recently-used.xbel")))->opened);
}

TEST(FileScanner, CancellationAndBatchErrorsEndTheWalk)
{
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        dir.write(QStringLiteral("f%1.txt").arg(i), "x");
    CancellationToken token;
    int batches = 0;
    const ScanResult cancelled = scanning().scanner.walk(
        dir.path(), 10,
        [&](const QList<FileRecord>&) {
            // Cancelling during the second hand-over stops the walk before a third, so 2 batches
            // of 10 give a count of 20.
            if (++batches == 2)
                token.cancel();
        },
        token);
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(cancelled.count, 20);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.complete);

    batches = 0;
    // An exception thrown by the callback propagates out of walk unchanged and stops it after the
    // first batch.
    EXPECT_THROW(scanning().scanner.walk(dir.path(), 10,
                                         [&](const QList<FileRecord>&) {
                                             ++batches;
                                             throw UserError(QStringLiteral("store failed"));
                                         }),
                 UserError);
    EXPECT_EQ(batches, 1);
}

TEST(FileScanner, CancellingDuringAHeaderReadIsNoError)
{
    TempDir dir;
    const QByteArray sound = Fixtures::wav(1.5);
    for (int i = 0; i < 100; ++i)
        dir.write(QStringLiteral("p%1.wav").arg(i), sound);
    // A scanner of its own, whose helpers are not yet running.
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed(dir.file(QStringLiteral("none.xbel")));
    FileScanner scanner(extractor, recentlyUsed);
    CancellationToken token;
    // Cancels after 30 ms, while the fresh helpers are likely still starting or reading headers.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        token.cancel();
    });
    QList<FileRecord> handed;
    ScanResult result;
    // Cancellation must end the walk without an exception, and every record already handed over
    // must still carry its full 1.5-second duration.
    EXPECT_NO_THROW(result = scanner.walk(
                        dir.path(), 10, [&](const QList<FileRecord>& batch) { handed += batch; }, token));
    canceller.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.complete);
    // count equals exactly what reached the callback, with no record counted but withheld.
    EXPECT_EQ(result.count, handed.size());
    for (const FileRecord& record : handed)
        EXPECT_NEAR(record.duration.value_or(0), 1.5, 0.01) << record.name.toStdString();
}

TEST(FileScanner, UnreadableFoldersMakeTheWalkIncompleteAndAnUnreadableRootFails)
{
    TempDir dir;
    dir.write(QStringLiteral("open/a.txt"), "a");
    dir.write(QStringLiteral("closed/b.txt"), "b");
    // The root and open can be listed, while closed gets no permissions at all and cannot be
    // listed.
    ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0755), 0);
    ::chmod(dir.file(QStringLiteral("open")).toUtf8().constData(), 0755);
    ::chmod(dir.file(QStringLiteral("closed")).toUtf8().constData(), 0000);
    Walked walked;
    bool rootFailed = false;
    // Root ignores permissions: look as an unprivileged user, on a thread
    // of its own (the file-system identity is per thread).
    std::thread thread([&] {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        // A walk from the root records what it can and reports closed as unread. A walk whose root
        // is closed throws FileSystemError instead.
        walked = walk(dir.path());
        try {
            walk(dir.file(QStringLiteral("closed")));
        } catch (const FileSystemError&) {
            rootFailed = true;
        }
    });
    // After the thread ends, closed is made readable again so that the temporary folder can be
    // removed.
    thread.join();
    ::chmod(dir.file(QStringLiteral("closed")).toUtf8().constData(), 0755);
    EXPECT_TRUE(walked.records.contains(QStringLiteral("open/a.txt")));
    EXPECT_FALSE(walked.result.complete);
    EXPECT_EQ(walked.result.unreadPaths, QStringList{dir.file(QStringLiteral("closed"))});
    EXPECT_TRUE(rootFailed);
}

TEST(FileScanner, LongNamesDeepTreesAndVanishingFiles)
{
    TempDir dir;
    // 251 characters plus '.txt' make a 255-byte name, the usual Linux limit for a single name.
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    dir.write(longName, "long");
    QString deep;
    // 120 levels of 'level/' make a 720-character relative path above bottom.txt.
    for (int i = 0; i < 120; ++i)
        deep += QStringLiteral("level/");
    dir.write(deep + QStringLiteral("bottom.txt"), "deep");
    for (int i = 0; i < 30; ++i)
        dir.write(QStringLiteral("vanish/v%1.txt").arg(i), "v");

    QMap<QString, FileRecord> seen;
    // Batches of one hand each record over on its own, so the folder is removed on the first
    // vanish record the callback sees.
    const ScanResult result = scanning().scanner.walk(dir.path(), 1, [&](const QList<FileRecord>& batch) {
        for (const FileRecord& record : batch) {
            seen.insert(QDir(dir.path()).relativeFilePath(record.path), record);
            // The first file of the folder takes the rest with it.
            if (record.path.contains(QStringLiteral("/vanish/")))
                QDir(dir.file(QStringLiteral("vanish"))).removeRecursively();
        }
    });
    // Files vanishing in the middle of the walk still leave it complete.
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(seen.contains(longName));
    EXPECT_TRUE(seen.contains(deep + QStringLiteral("bottom.txt")));
    // Records are built a few batches ahead of their hand-over, so some of the
    // others may have been read before the folder went: vanishing is no
    // failure, and what went is never made up (the walker's own tests show an
    // item gone when looked at passed over).
    int vanished = 0;
    for (const QString& key : seen.keys())
        vanished += key.startsWith(QStringLiteral("vanish/"));
    // At least the first vanish record was seen, and never more than the 30 files written.
    EXPECT_GE(vanished, 1);
    EXPECT_LE(vanished, 30);
}
